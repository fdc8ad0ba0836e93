#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

/// Splits a Windows command-line text into the process arguments 1 to N: the
/// program's path is skipped, quotes group, "" before an argument is skipped, a
/// backslash is an ordinary character, and N ends at the first empty argument.
std::vector<std::u16string> SplitCommandLine(std::u16string_view CommandLine);

}  // namespace text
