#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The Windows rule for names that the file functions refuse for their length.
namespace text {

/// Full paths of this many units or more reach the file functions only with the
/// prefix \\?\ (MAX_PATH counts the terminating zero).
inline constexpr std::size_t kMaxPath = 260;

/// The name under which the file functions reach the file Name, whose full path
/// (GetFullPathNameW) is FullPath: FullPath with the prefix \\?\ (X:\...) or
/// \\?\UNC\ (a share, \\server\share\...) when it has kMaxPath units or more; Name
/// itself when FullPath is shorter or empty (not known), when either begins with
/// \\?\ or \\.\ (either slash; a device such as NUL or COM1 among them), and for a
/// full path of any other form.
std::u16string LongPathName(std::u16string_view Name, std::u16string_view FullPath);

}  // namespace text
