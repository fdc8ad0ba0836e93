#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 and UTF-16: the one decoder of UTF-8 sequences that every reader of UTF-8
// uses, and the conversions built on it.
namespace text {

/// What the bytes at the start of a run hold.
enum class TUtf8Status {
  Valid,       ///< a well-formed sequence of Length bytes giving Code
  IllFormed,   ///< an ill-formed part of Length bytes (the maximal subpart: the longest
               ///< start of a well-formed sequence, at least one byte), to be replaced
               ///< by one U+FFFD
  Incomplete   ///< all Length bytes start a well-formed sequence that the run cuts off;
               ///< with no more bytes to come it is one ill-formed part
};

struct TUtf8Sequence {
  TUtf8Status Status = TUtf8Status::IllFormed;
  std::size_t Length = 1;
  char32_t Code = 0xFFFD;  ///< the code point when Valid, else U+FFFD
};

/// Bytes of the sequence that Lead may start: 2 to 4 for a lead byte that can begin
/// a well-formed sequence, 1 for any other byte.
constexpr std::size_t Utf8SequenceLength(std::uint8_t Lead) {
  if (Lead >= 0xC2 && Lead <= 0xDF) return 2;
  if (Lead >= 0xE0 && Lead <= 0xEF) return 3;
  if (Lead >= 0xF0 && Lead <= 0xF4) return 4;
  return 1;
}

/// Decodes the sequence at the start of Bytes (Size at least 1) by the well-formed
/// byte sequences of Unicode (no overlong forms, no surrogates, nothing above
/// U+10FFFF). Inline: the engine's scalar paths call it once a character.
inline TUtf8Sequence DecodeUtf8(const std::uint8_t* Bytes, std::size_t Size) {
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

constexpr bool IsHighSurrogate(char16_t Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t Unit) { return Unit >= 0xDC00 && Unit <= 0xDFFF; }
/// The UTF-16 code units of a code point.
struct TUtf16Units {
  char16_t Units[2] = {};
  std::size_t Count = 1;  ///< 2 above U+FFFF: the surrogate pair, the high one first
};
/// Encodes a code point (at most U+10FFFF) as UTF-16.
constexpr TUtf16Units EncodeUtf16(char32_t Code) {
  if (Code < 0x10000) return {{static_cast<char16_t>(Code), 0}, 1};
  return {{static_cast<char16_t>(0xD800 + ((Code - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + (Code & 0x3FF))},
          2};
}

/// The unit that stands for a byte of a name that is not UTF-8 is this base plus the
/// byte (0x80 to 0xFF): a lone low surrogate U+DC80 to U+DCFF.
inline constexpr char16_t kNameByteBase = 0xDC00;
/// Whether Unit is one that stands for such a byte, when it is no half of a pair.
constexpr bool IsNameByte(char16_t Unit) { return Unit >= 0xDC80 && Unit <= 0xDCFF; }

/// UTF-8 to UTF-16. Bytes that are not well-formed UTF-8 are kept, each as one
/// code unit U+DC80 to U+DCFF, so that Utf16ToUtf8Lossless gives them back.
std::u16string Utf8ToUtf16Lossless(std::string_view Bytes);
/// Inverse of Utf8ToUtf16Lossless: lone U+DC80 to U+DCFF become their byte again;
/// other lone surrogates become U+FFFD.
std::string Utf16ToUtf8Lossless(std::u16string_view Text);
/// UTF-16 to UTF-8 for display; every lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view Text);

}  // namespace text
