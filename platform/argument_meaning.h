#pragma once

#include <functional>
#include <string>

#include "platform/system.h"

namespace platform {

/// The file system as the argument rules see it: whether a name is an entry of its
/// own (links not followed: a link counts even when its target is missing), whether
/// a name leads to a directory (links followed), and whether the system refuses a
/// name for its length (the whole name, or one of its parts, too long).
struct TPathLookup {
  std::function<bool(const std::u16string&)> EntryExists;
  std::function<bool(const std::u16string&)> IsDirectory;
  std::function<bool(const std::u16string&)> NameTooLong;
};

/// What a whole argument means where "/" separates directories. In this order:
/// 1. an argument that names an existing entry (a directory and a link to nothing
///    included) is a file argument, unless it is made of "/" characters only;
/// 2. exactly "--help" is the help switch, exactly "--version" the version switch;
/// 3. an argument with a "/" after its first character is a file argument when the
///    part before its last "/", not made of "/" characters only, is a directory;
/// 4. an argument that the system refuses for its length, or whose part before its
///    last "/" (as in 3) it refuses so, is a file argument, unless it is made of "/"
///    characters only: it names no entry, but it is meant as a name, and its
///    message says that no such file exists;
/// 5. anything else is searched for switch characters.
/// Target-independent: the POSIX services and the fake use the same rules.
TArgumentMeaning ArgumentMeaningWithSlashPaths(const std::u16string& Argument, const TPathLookup& Paths);

/// Whether a process argument exactly as given, before trimming and the split at
/// "|", is one file argument as it stands where "/" separates directories: it names
/// an existing entry (a directory and a link to nothing included), and it is
/// neither blank (made of U+0000 to U+0020 only) nor made of "/" characters only,
/// which keep their meaning ("/" and "//" are switches). Target-independent.
bool ProcessArgumentNamesEntry(const std::u16string& Argument, const TPathLookup& Paths);

}  // namespace platform
