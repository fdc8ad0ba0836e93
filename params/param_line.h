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

/// One entry of the list that the classifier takes from the process.
struct TArgumentField {
  std::u16string Text;
  /// A process argument that is one file argument exactly as given: not trimmed,
  /// not split, not searched for switch characters.
  bool AsGiven = false;
};

/// The process arguments as the classifier takes them: each that is one file
/// argument as given (ProcessArgumentNamesEntry, by the system's facts) as it
/// stands, marked AsGiven; every other trimmed and split at "|" as the argument
/// line is, so that without such arguments the texts are SplitParamLine of an
/// empty line.
std::vector<TArgumentField> ProcessArgumentFields();

}  // namespace params

using params::GetParamLine;
using params::SplitParamLine;
