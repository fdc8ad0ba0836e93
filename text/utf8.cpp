/*
 * Converts between UTF-8 and UTF-16 so that ill-formed bytes can survive the round trip. Decoding
 * asks DecodeUtf8 at each position and turns a byte that fits no sequence into a unit U+DC80 to
 * U+DCFF. Both encoding functions share ToUtf8, whose flag decides whether such a lone unit
 * becomes its byte again or U+FFFD.
 */
#include "text/utf8.h"

namespace text {
namespace {

void AppendUtf8(std::string& Out, char32_t Cp) {
  if (Cp < 0x80) {
    Out += static_cast<char>(Cp);
  } else if (Cp < 0x800) {
    Out += static_cast<char>(0xC0 | (Cp >> 6));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    Out += static_cast<char>(0xE0 | (Cp >> 12));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Cp >> 18));
    Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  }
}

std::string ToUtf8(std::u16string_view Text, bool KeepEscapedBytes) {
  std::string Out;
  Out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char16_t Unit = Text[i];
    // Pairs are tested first, since a low half may itself lie in U+DC80 to U+DCFF. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (IsHighSurrogate(Unit) && i + 1 < Text.size() && IsLowSurrogate(Text[i + 1])) {
      const char32_t Cp = 0x10000 + ((static_cast<char32_t>(Unit) - 0xD800) << 10) +
                          (static_cast<char32_t>(Text[i + 1]) - 0xDC00);
      AppendUtf8(Out, Cp);
      ++i;
    } else if (KeepEscapedBytes && IsNameByte(Unit)) {
      Out += static_cast<char>(Unit - kNameByteBase);
    } else if (IsHighSurrogate(Unit) || IsLowSurrogate(Unit)) {
      AppendUtf8(Out, 0xFFFD);
    } else {
      AppendUtf8(Out, Unit);
    }
  }
  return Out;
}

}  // namespace

std::u16string Utf8ToUtf16Lossless(std::string_view Bytes) {
  std::u16string Out;
  Out.reserve(Bytes.size());
  const auto* Data = reinterpret_cast<const std::uint8_t*>(Bytes.data());
  std::size_t i = 0;
  while (i < Bytes.size()) {
    const TUtf8Sequence Sequence = DecodeUtf8(Data + i, Bytes.size() - i);
    // Incomplete lands here too. DecodeUtf8 accepts bytes below 0x80, so Data[i] is at least 0x80
    // and the unit stays within U+DC80 to U+DCFF.
    if (Sequence.Status != TUtf8Status::Valid) {
      // Only the first byte is kept here; the next one may start a sequence.
      Out += static_cast<char16_t>(kNameByteBase + Data[i]);
      ++i;
      continue;
    }
    const TUtf16Units Units = EncodeUtf16(Sequence.Code);
    Out.append(Units.Units, Units.Count);
    i += Sequence.Length;
  }
  return Out;
}

std::string Utf16ToUtf8Lossless(std::u16string_view Text) { return ToUtf8(Text, true); }

std::string Utf16ToUtf8(std::u16string_view Text) { return ToUtf8(Text, false); }

}  // namespace text
