#pragma once

#include <string>
#include <vector>

namespace params {

/// A non-empty Line unchanged; an empty one replaced by the argument line of the
/// process: its trimmed, non-blank arguments joined by "|".
std::u16string GetParamLine(const std::u16string& Line);

/// The fields of Line (the process's argument line when Line is empty): the
/// maximal runs without "|", in order, untrimmed; empty runs give no field.
std::vector<std::u16string> SplitParamLine(const std::u16string& Line);

}  // namespace params

using params::GetParamLine;
using params::SplitParamLine;
