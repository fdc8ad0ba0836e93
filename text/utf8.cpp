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
    if (IsHighSurrogate(Unit) && i + 1 < Text.size() && IsLowSurrogate(Text[i + 1])) {
      const char32_t Cp = 0x10000 + ((static_cast<char32_t>(Unit) - 0xD800) << 10) +
                          (static_cast<char32_t>(Text[i + 1]) - 0xDC00);
      AppendUtf8(Out, Cp);
      ++i;
    } else if (KeepEscapedBytes && Unit >= 0xDC80 && Unit <= 0xDCFF) {
      Out += static_cast<char>(Unit - 0xDC00);
    } else if (IsHighSurrogate(Unit) || IsLowSurrogate(Unit)) {
      AppendUtf8(Out, 0xFFFD);
    } else {
      AppendUtf8(Out, Unit);
    }
  }
  return Out;
}

}  // namespace

TUtf8Sequence DecodeUtf8(const std::uint8_t* Bytes, std::size_t Size) {
  const std::uint8_t Lead = Bytes[0];
  if (Lead < 0x80) return {TUtf8Status::Valid, 1, Lead};
  const std::size_t Length = Utf8SequenceLength(Lead);
  if (Length == 1) return {};
  // The second byte's range depends on the lead: it rules out overlong forms,
  // surrogates and code points above U+10FFFF. Every later byte is 80..BF.
  std::uint8_t Low = 0x80;
  std::uint8_t High = 0xBF;
  if (Lead == 0xE0) Low = 0xA0;
  if (Lead == 0xED) High = 0x9F;
  if (Lead == 0xF0) Low = 0x90;
  if (Lead == 0xF4) High = 0x8F;
  char32_t Code = Lead & (0x7F >> Length);
  for (std::size_t k = 1; k < Length; ++k) {
    if (k == Size) return {TUtf8Status::Incomplete, k, 0xFFFD};
    const std::uint8_t Byte = Bytes[k];
    if (Byte < Low || Byte > High) return {TUtf8Status::IllFormed, k, 0xFFFD};
    Code = (Code << 6) | (Byte & 0x3F);
    Low = 0x80;
    High = 0xBF;
  }
  return {TUtf8Status::Valid, Length, Code};
}

void AppendUtf16(std::u16string& Out, char32_t Code) {
  if (Code >= 0x10000) {
    Out += static_cast<char16_t>(0xD800 + ((Code - 0x10000) >> 10));
    Out += static_cast<char16_t>(0xDC00 + ((Code - 0x10000) & 0x3FF));
  } else {
    Out += static_cast<char16_t>(Code);
  }
}

std::u16string Utf8ToUtf16Lossless(std::string_view Bytes) {
  std::u16string Out;
  Out.reserve(Bytes.size());
  const auto* Data = reinterpret_cast<const std::uint8_t*>(Bytes.data());
  std::size_t i = 0;
  while (i < Bytes.size()) {
    const TUtf8Sequence Sequence = DecodeUtf8(Data + i, Bytes.size() - i);
    if (Sequence.Status != TUtf8Status::Valid) {
      // Only the first byte is kept here; the next one may start a sequence.
      Out += static_cast<char16_t>(0xDC00 + Data[i]);
      ++i;
      continue;
    }
    AppendUtf16(Out, Sequence.Code);
    i += Sequence.Length;
  }
  return Out;
}

std::string Utf16ToUtf8Lossless(std::u16string_view Text) { return ToUtf8(Text, true); }

std::string Utf16ToUtf8(std::u16string_view Text) { return ToUtf8(Text, false); }

}  // namespace text
