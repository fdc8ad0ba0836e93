#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "params/whole_argument.h"

namespace params {

/// A set of 8-bit characters; a UTF-16 unit is a member only if it is at most 255
/// and the set holds it.
class TCharSet {
 public:
  TCharSet() = default;
  TCharSet(std::initializer_list<char16_t> Chars);
  bool Contains(char16_t Unit) const { return Unit <= 0xFF && FBits.test(Unit); }

 private:
  std::bitset<256> FBits;
};

/// Sorts arguments into file arguments (Dateien) and switches (Parameter); a
/// switch runs from a switch character to the next one or to the end of its argument.
class TParamClass {
 public:
  /// Parameters empty: the process arguments (ProcessArgumentFields: the fields of
  /// the argument line, but a process argument that names an existing entry as
  /// given is filed as it stands, untrimmed).
  /// ParameterInGbS: the character after the switch character is upper-cased.
  /// WholeArgumentOptions, when given: every argument (trimmed, not empty) is first
  /// filed as a whole by ClassifyWholeArgument with these options and the system's
  /// facts; an argument filed so is not searched for switch characters.
  TParamClass(const std::vector<std::u16string>& Parameters, const TCharSet& Parameterzeichen,
              bool ParameterInGbS, const std::optional<std::vector<TOption>>& WholeArgumentOptions = {});
  ~TParamClass();
  TParamClass(const TParamClass&) = delete;
  TParamClass& operator=(const TParamClass&) = delete;

  std::int32_t DateienCount() const;
  std::int32_t ParameterCount() const;
  /// 1-based; outside 1..DateienCount an empty text.
  std::u16string GetDateien(std::int32_t Index) const;
  /// 1-based; outside 1..ParameterCount an empty text.
  std::u16string GetParameter(std::int32_t Index) const;

 private:
  void ClearLists();
  void ClassifyParameters(const std::vector<std::u16string>& Parameters,
                          const TCharSet& Parameterzeichen, bool ParameterInGbS,
                          const std::optional<std::vector<TOption>>& WholeArgumentOptions);

  std::vector<std::u16string> FDateien;
  std::vector<std::u16string> FParameter;
};

}  // namespace params

using params::TCharSet;
using params::TParamClass;
