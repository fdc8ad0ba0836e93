#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
  /// How one whole argument is filed before it would be searched for switch characters.
  struct TWholeArgument {
    enum class TFiling {
      Searched,  ///< searched for switch characters, as every argument
      File,      ///< Text is filed as a file argument
      Switch,    ///< Text is filed as a switch, as it stands
    };
    TFiling Filing = TFiling::Searched;
    std::u16string Text;  ///< what is filed: never empty, never blank at either end
  };
  /// Decides for a whole argument (trimmed, not empty) how it is filed.
  using TWholeArgumentRule = std::function<TWholeArgument(const std::u16string&)>;

  /// Parameters empty: the process arguments (ProcessArgumentFields: the fields of
  /// the argument line, but a process argument that the system takes as one file
  /// argument as given is filed as it stands, untrimmed).
  /// ParameterInGbS: the character after the switch character is upper-cased.
  /// WholeArgument, when given, is asked first for every argument; an argument that
  /// it files is not searched for switch characters.
  TParamClass(const std::vector<std::u16string>& Parameters, const TCharSet& Parameterzeichen,
              bool ParameterInGbS, const TWholeArgumentRule& WholeArgument = {});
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
                          const TWholeArgumentRule& WholeArgument);

  std::vector<std::u16string> FDateien;
  std::vector<std::u16string> FParameter;
};

}  // namespace params

using params::TCharSet;
using params::TParamClass;
