/*
 * Sorts each argument in one pass over its characters, collecting a token and filing it whenever a
 * switch character or the end of the argument is reached. The constructor does all the sorting, so
 * the two lists stay fixed afterwards and the accessors only read them. Arguments come from the
 * caller's list or, when that is empty, from the process, and both kinds share the same splitting
 * code.
 */
#include "params/param_class.h"

#include <utility>

#include "params/param_line.h"
#include "platform/system.h"
#include "text/text.h"

namespace params {

TCharSet::TCharSet(std::initializer_list<char16_t> Chars) {
  for (const char16_t Unit : Chars) {
    // std::bitset::set throws for a position past its size, so units above 255 are dropped here.
    if (Unit <= 0xFF) FBits.set(Unit);
  }
}

TParamClass::TParamClass(const std::vector<std::u16string>& Parameters,
                         const TCharSet& Parameterzeichen, bool ParameterInGbS,
                         const std::optional<std::vector<TOption>>& WholeArgumentOptions) {
  ClassifyParameters(Parameters, Parameterzeichen, ParameterInGbS, WholeArgumentOptions);
}

TParamClass::~TParamClass() { ClearLists(); }

std::int32_t TParamClass::DateienCount() const { return static_cast<std::int32_t>(FDateien.size()); }
std::int32_t TParamClass::ParameterCount() const { return static_cast<std::int32_t>(FParameter.size()); }

std::u16string TParamClass::GetDateien(std::int32_t Index) const {
  return Index >= 1 && Index <= DateienCount() ? FDateien[static_cast<std::size_t>(Index - 1)] : u"";
}

std::u16string TParamClass::GetParameter(std::int32_t Index) const {
  return Index >= 1 && Index <= ParameterCount() ? FParameter[static_cast<std::size_t>(Index - 1)] : u"";
}

void TParamClass::ClearLists() {
  FDateien.clear();
  FParameter.clear();
}

void TParamClass::ClassifyParameters(const std::vector<std::u16string>& Parameters,
                                     const TCharSet& Parameterzeichen, bool ParameterInGbS,
                                     const std::optional<std::vector<TOption>>& WholeArgumentOptions) {
  ClearLists();

  std::u16string Token;
  bool IsSwitch = false;

  // Files the pending token under the current IsSwitch and empties it; a token of blanks alone
  // leaves no entry.
  const auto AddToken = [&]() {
    std::u16string Trimmed = text::Trim(Token);
    Token.clear();
    if (Trimmed.empty()) return;
    if (IsSwitch) {
      // A switch character standing alone has no second character to upper-case.
      if (ParameterInGbS && Trimmed.size() >= 2) {
        Trimmed[1] = platform::System().UpperCase(Trimmed[1]);
      }
      FParameter.push_back(std::move(Trimmed));
    } else {
      FDateien.push_back(std::move(Trimmed));
    }
  };

  const auto Classify = [&](const std::u16string& Argument) {
    Token.clear();
    // Only a new argument clears the flag: everything after the first switch
    // character of an argument belongs to switches.
    IsSwitch = false;
    if (WholeArgumentOptions) {
      if (const std::u16string Whole = text::Trim(Argument); !Whole.empty()) {
        TWholeArgument Decision = ClassifyWholeArgument(Whole, *WholeArgumentOptions, platform::System());
        if (Decision.Filing != TFiling::Searched) {
          auto& List = Decision.Filing == TFiling::File ? FDateien : FParameter;
          // Filed exactly as returned: ParameterInGbS is not applied on this path.
          List.push_back(std::move(Decision.Text));
          return;
        }
      }
    }
    for (const char16_t Unit : Argument) {
      if (Parameterzeichen.Contains(Unit)) {
        // The text before the switch character must be filed before the flag changes. With "/" in
        // the set, "a.txt/s/q" gives the file "a.txt" and the switches "/s" and "/q".
        AddToken();
        IsSwitch = true;
      }
      Token += Unit;
    }
    AddToken();
  };

  if (!Parameters.empty()) {
    for (const std::u16string& Argument : Parameters) Classify(Argument);
    return;
  }
  // An empty list stands for the process arguments: one that names a file as given
  // is filed as it stands, the others come split at "|".
  for (const TArgumentField& Field : ProcessArgumentFields()) {
    if (Field.AsGiven) {
      // This path bypasses WholeArgumentOptions as well as the splitting, so a switch character
      // inside the name stays part of it.
      FDateien.push_back(Field.Text);
    } else {
      Classify(Field.Text);
    }
  }
}

}  // namespace params
