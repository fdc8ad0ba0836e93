#include "params/param_class.h"

TCharSet::TCharSet(std::initializer_list<char16_t> Chars) {
  for (const char16_t Unit : Chars) {
    if (Unit <= 0xFF) FBits.set(Unit);
  }
}

TParamClass::TParamClass(const std::vector<std::u16string>& Parameters,
                         const TCharSet& Parameterzeichen, bool ParameterInGbS) {
  ClassifyParameters(Parameters, Parameterzeichen, ParameterInGbS);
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
                                     const TCharSet& Parameterzeichen, bool ParameterInGbS) {
  ClearLists();
  (void)Parameters; (void)Parameterzeichen; (void)ParameterInGbS;  // not yet built
}
