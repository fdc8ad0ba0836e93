#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
  /// Tells whether a whole argument (trimmed) is a file argument as it stands.
  using TWholeFileTest = std::function<bool(const std::u16string&)>;

  /// Parameters empty: the process arguments (SplitParamLine of an empty line).
  /// ParameterInGbS: the character after the switch character is upper-cased.
  /// IsWholeFile, when given: an argument for which it holds is filed as a file
  /// argument without being searched for switch characters.
  TParamClass(const std::vector<std::u16string>& Parameters, const TCharSet& Parameterzeichen,
              bool ParameterInGbS, const TWholeFileTest& IsWholeFile = {});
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
                          const TWholeFileTest& IsWholeFile);

  std::vector<std::u16string> FDateien;
  std::vector<std::u16string> FParameter;
};
