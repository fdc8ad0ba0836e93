#pragma once

#include <string>
#include <vector>

namespace platform {
class TPathFacts;
}  // namespace platform

// The rules that take an argument whole, before it would be searched for switch
// characters: where "/" separates directories it is also the switch character, and
// a path is a file argument as it stands. Target-independent: the file system's
// facts come from a platform::TPathFacts, the services in use (platform::System())
// or a test's.
namespace params {

/// How one whole argument is filed.
enum class TFiling {
  Searched,  ///< searched for switch characters, as every argument
  File,      ///< Text is filed as a file argument
  Switch,    ///< Text is filed as a switch, as it stands
};

struct TWholeArgument {
  TFiling Filing = TFiling::Searched;
  std::u16string Text;  ///< what is filed: never empty, never blank at either end
};

/// A whole argument that is a switch of its own: exactly Name is filed as Switch.
struct TOption {
  std::u16string Name;
  std::u16string Switch;
};

/// How Argument (trimmed, not empty) is filed as a whole. Where the separator of
/// directories is not "/", it is searched. Where it is, in this order:
/// 1. an argument that names an existing entry (a directory and a link to nothing
///    included) is a file argument, unless it is made of "/" characters only;
/// 2. exactly the Name of one of Options is that option's Switch;
/// 3. an argument with a "/" after its first character is a file argument when the
///    part before its last "/", not made of "/" characters only, is a directory;
/// 4. an argument that the system refuses for its length, or whose part before its
///    last "/" (as in 3) it refuses so, is a file argument, unless it is made of "/"
///    characters only: it names no entry, but it is meant as a name, and its
///    message says that no such file exists;
/// 5. anything else is searched for switch characters.
TWholeArgument ClassifyWholeArgument(const std::u16string& Argument, const std::vector<TOption>& Options,
                                     const platform::TPathFacts& Paths);

/// Whether a process argument exactly as given, before trimming and the split at
/// "|", is one file argument as it stands: only where "/" separates directories,
/// when it names an existing entry (a directory and a link to nothing included),
/// and it is neither blank (made of U+0000 to U+0020 only) nor made of "/"
/// characters only, which keep their meaning ("/" and "//" are switches).
bool ProcessArgumentNamesEntry(const std::u16string& Argument, const platform::TPathFacts& Paths);

}  // namespace params
