#include "text/str_to_int.h"

#include <cstddef>

namespace text {

namespace {

// Value of a hexadecimal digit, or -1.
int HexDigit(char16_t Unit) {
  if (Unit >= u'0' && Unit <= u'9') return Unit - u'0';
  if (Unit >= u'A' && Unit <= u'F') return Unit - u'A' + 10;
  if (Unit >= u'a' && Unit <= u'f') return Unit - u'a' + 10;
  return -1;
}

}  // namespace

std::int32_t StrToIntDef(std::u16string_view Text, std::int32_t Default) {
  const std::size_t Size = Text.size();
  std::size_t Pos = 0;
  while (Pos < Size && Text[Pos] == u' ') ++Pos;

  bool Negative = false;
  if (Pos < Size && (Text[Pos] == u'+' || Text[Pos] == u'-')) {
    Negative = Text[Pos] == u'-';
    ++Pos;
  }

  bool Hexadecimal = false;
  if (Pos < Size && (Text[Pos] == u'$' || Text[Pos] == u'x' || Text[Pos] == u'X')) {
    Hexadecimal = true;
    Pos += 1;
  } else if (Pos + 1 < Size && Text[Pos] == u'0' && (Text[Pos + 1] == u'x' || Text[Pos + 1] == u'X')) {
    Hexadecimal = true;
    Pos += 2;
  }
  if (Pos == Size) return Default;

  if (Hexadecimal) {
    std::uint32_t Value = 0;
    int Significant = 0;
    for (; Pos < Size; ++Pos) {
      const int Digit = HexDigit(Text[Pos]);
      if (Digit < 0) return Default;
      if (Significant == 0 && Digit == 0) continue;  // leading zeros are free
      if (++Significant > 8) return Default;
      Value = (Value << 4) | static_cast<std::uint32_t>(Digit);
    }
    // Unsigned arithmetic wraps; the conversion to the signed type is modular.
    if (Negative) Value = 0u - Value;
    return static_cast<std::int32_t>(Value);
  }

  // Decimal: accumulate the magnitude, stopping as soon as it leaves the range of
  // either sign, so it never overflows.
  constexpr std::uint64_t kMaxMagnitude = 2147483648u;
  std::uint64_t Magnitude = 0;
  for (; Pos < Size; ++Pos) {
    const char16_t Unit = Text[Pos];
    if (Unit < u'0' || Unit > u'9') return Default;
    Magnitude = Magnitude * 10 + static_cast<std::uint64_t>(Unit - u'0');
    if (Magnitude > kMaxMagnitude) return Default;
  }
  if (Negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(Magnitude));
  if (Magnitude == kMaxMagnitude) return Default;
  return static_cast<std::int32_t>(Magnitude);
}

}  // namespace text
