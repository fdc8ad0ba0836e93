// The text encoders: the input as UTF-16 (pairs of bytes) through the code-page,
// UTF-8 and control-glyph conversions, and as raw bytes through the lossless UTF-8
// round trip.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "text/cp1252.h"
#include "text/text.h"
#include "text/utf8.h"

namespace {

bool IsHighSurrogate(char16_t Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t Unit) { return Unit >= 0xDC00 && Unit <= 0xDFFF; }
bool IsEscapedByte(char16_t Unit) { return Unit >= 0xDC80 && Unit <= 0xDCFF; }
bool IsControl(char16_t Unit) { return Unit <= 0x1F || (Unit >= 0x7F && Unit <= 0x9F); }

// The text with every surrogate that is not half of a pair replaced: by U+FFFD,
// or, with KeepEscapedBytes, only those outside U+DC80 to U+DCFF.
std::u16string ReplaceLoneSurrogates(std::u16string_view Text, bool KeepEscapedBytes) {
  std::u16string Result(Text);
  for (std::size_t i = 0; i < Result.size(); ++i) {
    if (IsHighSurrogate(Result[i]) && i + 1 < Result.size() && IsLowSurrogate(Result[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(Result[i]) || IsLowSurrogate(Result[i])) {
      if (!(KeepEscapedBytes && IsEscapedByte(Result[i]))) Result[i] = 0xFFFD;
    }
  }
  return Result;
}

bool HasLoneSurrogate(std::u16string_view Text) { return ReplaceLoneSurrogates(Text, false) != Text; }

// Strict UTF-8 decoding by the table of well-formed byte sequences: the lead byte
// fixes the length and the range of the second byte; later bytes are 80 to BF.
// Nothing for a text that is not well-formed.
std::optional<std::u16string> DecodeUtf8(std::string_view Bytes) {
  std::u16string Text;
  std::size_t i = 0;
  while (i < Bytes.size()) {
    const auto Lead = static_cast<std::uint8_t>(Bytes[i]);
    std::size_t Length = 1;
    std::uint8_t SecondMin = 0x80;
    std::uint8_t SecondMax = 0xBF;
    if (Lead <= 0x7F) {
      Text += static_cast<char16_t>(Lead);
      ++i;
      continue;
    }
    if (Lead >= 0xC2 && Lead <= 0xDF) {
      Length = 2;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
      Length = 3;
      if (Lead == 0xE0) SecondMin = 0xA0;
      if (Lead == 0xED) SecondMax = 0x9F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
      Length = 4;
      if (Lead == 0xF0) SecondMin = 0x90;
      if (Lead == 0xF4) SecondMax = 0x8F;
    } else {
      return std::nullopt;
    }
    if (Bytes.size() - i < Length) return std::nullopt;
    const std::uint32_t LeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    std::uint32_t CodePoint = Lead & LeadBits[Length];
    for (std::size_t k = 1; k < Length; ++k) {
      const auto Byte = static_cast<std::uint8_t>(Bytes[i + k]);
      const std::uint8_t Min = k == 1 ? SecondMin : 0x80;
      const std::uint8_t Max = k == 1 ? SecondMax : 0xBF;
      if (Byte < Min || Byte > Max) return std::nullopt;
      CodePoint = (CodePoint << 6) | (Byte & 0x3Fu);
    }
    if (CodePoint >= 0x10000) {
      Text += static_cast<char16_t>(0xD7C0 + (CodePoint >> 10));
      Text += static_cast<char16_t>(0xDC00 | (CodePoint & 0x3FF));
    } else {
      Text += static_cast<char16_t>(CodePoint);
    }
    i += Length;
  }
  return Text;
}

void CheckCp1252(std::u16string_view Text) {
  // Which byte decodes to a unit, or -1; every byte decodes to a unit of its own.
  static const std::array<int, 0x10000> kByteOf = [] {
    std::array<int, 0x10000> ByteOf;
    ByteOf.fill(-1);
    for (int Byte = 0; Byte <= 0xFF; ++Byte) {
      const char16_t Unit = text::Cp1252ToUnicode(static_cast<std::uint8_t>(Byte));
      FUZZ_CHECK(ByteOf[Unit] < 0);
      ByteOf[Unit] = Byte;
    }
    return ByteOf;
  }();

  // Every unit gives one byte. A unit that a byte decodes to gives that byte (so
  // U+0081, U+008D, U+008F, U+0090 and U+009D keep theirs); the other C1 controls
  // and the surrogates become "?"; a unit above U+00FF without a byte of its own
  // takes a best-fit byte, which is never a control code, or becomes "?".
  const std::string Encoded = text::Utf16ToCp1252(Text);
  FUZZ_CHECK(Encoded.size() == Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char16_t Unit = Text[i];
    const int Byte = static_cast<std::uint8_t>(Encoded[i]);
    if (kByteOf[Unit] >= 0) {
      FUZZ_CHECK(Byte == kByteOf[Unit]);
    } else if (Unit <= 0xFF || (Unit >= 0xD800 && Unit <= 0xDFFF)) {
      FUZZ_CHECK(Byte == '?');
    } else {
      const char16_t Decoded = text::Cp1252ToUnicode(static_cast<std::uint8_t>(Byte));
      FUZZ_CHECK(Decoded >= 0x20 && Decoded != 0x7F && (Decoded < 0x80 || Decoded > 0x9F));
    }
  }
}

void CheckUtf8(std::u16string_view Text) {
  const std::string Encoded = text::Utf16ToUtf8(Text);
  const std::optional<std::u16string> Decoded = DecodeUtf8(Encoded);
  FUZZ_CHECK(Decoded.has_value());
  FUZZ_CHECK(*Decoded == ReplaceLoneSurrogates(Text, false));

  // The lossless form differs only for lone surrogates, and of those it keeps only
  // the escaped bytes.
  const std::string Lossless = text::Utf16ToUtf8Lossless(Text);
  if (!HasLoneSurrogate(Text)) {
    FUZZ_CHECK(Lossless == Encoded);
    FUZZ_CHECK(text::Utf8ToUtf16Lossless(Lossless) == Text);
  }
  FUZZ_CHECK(text::Utf16ToUtf8Lossless(ReplaceLoneSurrogates(Text, true)) == Lossless);
}

void CheckLosslessBytes(std::string_view Bytes) {
  const std::u16string Text = text::Utf8ToUtf16Lossless(Bytes);
  FUZZ_CHECK(text::Utf16ToUtf8Lossless(Text) == Bytes);

  // Lone surrogates in the text are escaped bytes and nothing else; well-formed
  // input has none.
  FUZZ_CHECK(ReplaceLoneSurrogates(Text, true) == Text);
  const std::optional<std::u16string> Decoded = DecodeUtf8(Bytes);
  if (Decoded) {
    FUZZ_CHECK(Text == *Decoded);
  } else {
    FUZZ_CHECK(HasLoneSurrogate(Text));
  }
}

void CheckControlGlyphs(std::u16string_view Text) {
  for (const char16_t Unit : Text) {
    const char16_t Glyph = text::ControlGlyph(Unit);
    FUZZ_CHECK(!IsControl(Glyph));
    if (!IsControl(Unit)) FUZZ_CHECK(Glyph == Unit);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::u16string Text = fuzz::Utf16FromBytes(Data, Size);
  CheckCp1252(Text);
  CheckUtf8(Text);
  CheckControlGlyphs(Text);
  CheckLosslessBytes(std::string_view(reinterpret_cast<const char*>(Data), Size));
  return 0;
}
