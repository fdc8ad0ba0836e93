/*
 * Computes expected texts and counts for tests by plain decoding of a whole buffer.
 * ReferenceFileText chooses a decoder by the byte-order mark, then cuts the result into lines and
 * joins them again. UTF-8 is decoded in two independent ways: DecodeUtf8 does arithmetic on the
 * bits and throws on ill-formed input, while Utf8AnsiText matches bytes against the rows of
 * kWellFormed and substitutes U+FFFD. ReferenceRunUnits applies the same line-end rules as a
 * count, without building a text.
 */
#include "tests/support/reference_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/exceptions.h"
#include "text/cp1252.h"

namespace filetext::test {

namespace {

bool StartsWith(std::string_view Bytes, std::string_view Mark) { return Bytes.substr(0, Mark.size()) == Mark; }

// The cast keeps bytes from 0x80 up positive where char is signed; 0xE2 would otherwise widen to
// 0xFFFFFFE2.
std::uint32_t ByteAt(std::string_view Bytes, std::size_t i) { return static_cast<unsigned char>(Bytes[i]); }

void Append(std::u16string& Text, std::uint32_t Code) {
  if (Code > 0xFFFF) {
    // Splits the 20 bits above 0x10000 into a surrogate pair: U+1F600 leaves 0xF600, which gives
    // 0xD83D and 0xDE00.
    Text += static_cast<char16_t>(0xD800 + ((Code - 0x10000) >> 10));
    Text += static_cast<char16_t>(0xDC00 + ((Code - 0x10000) & 0x3FF));
  } else {
    Text += static_cast<char16_t>(Code);
  }
}

// Strict UTF-8: every code point in its shortest form, no surrogates, nothing above
// U+10FFFF, no sequence cut off.
std::u16string DecodeUtf8(std::string_view Bytes) {
  std::u16string Text;
  std::size_t i = 0;
  while (i < Bytes.size()) {
    const std::uint32_t Lead = ByteAt(Bytes, i);
    std::size_t Length = 0;
    std::uint32_t Code = 0;
    if (Lead < 0x80) {
      Length = 1;
      Code = Lead;
    } else if ((Lead & 0xE0) == 0xC0) {
      Length = 2;
      Code = Lead & 0x1F;
    } else if ((Lead & 0xF0) == 0xE0) {
      Length = 3;
      Code = Lead & 0x0F;
    } else if ((Lead & 0xF8) == 0xF0) {
      Length = 4;
      Code = Lead & 0x07;
    } else {
      throw runtime::EEncodingError();
    }
    // Must precede the loop below, which reads Length - 1 more bytes without a bounds check.
    if (i + Length > Bytes.size()) throw runtime::EEncodingError();
    for (std::size_t k = 1; k < Length; ++k) {
      const std::uint32_t Next = ByteAt(Bytes, i + k);
      if ((Next & 0xC0) != 0x80) throw runtime::EEncodingError();
      // Each continuation byte adds six bits: E2 82 AC goes from 0x02 through 0x82 to 0x20AC.
      Code = (Code << 6) | (Next & 0x3F);
    }
    // Indexed by Length, the smallest code that needs that many bytes. C0 80 decodes to 0, which
    // is below 0x80, and is refused.
    const std::uint32_t Shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Code < Shortest[Length] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) {
      throw runtime::EEncodingError();
    }
    Append(Text, Code);
    i += Length;
  }
  return Text;
}

// The well-formed byte sequences of UTF-8, as Unicode lists them: each row gives the
// range of every byte of one kind of sequence.
struct TByteRange {
  std::uint32_t Low, High;
};
struct TWellFormedRow {
  std::size_t Length;
  TByteRange Bytes[4];
};
// The lead ranges do not overlap, so at most one row can match. Narrowed second bytes exclude
// overlong forms (E0, F0), surrogates (ED) and codes above U+10FFFF (F4).
constexpr TWellFormedRow kWellFormed[] = {
    {1, {{0x00, 0x7F}}},
    {2, {{0xC2, 0xDF}, {0x80, 0xBF}}},
    {3, {{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}},
    {3, {{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {3, {{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}},
    {3, {{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
};

std::u16string DecodeUtf16(std::string_view Bytes, bool BigEndian) {
  if (Bytes.size() == 1) throw runtime::EEncodingError();
  std::u16string Text;
  // An odd last byte after at least one whole unit is dropped: five bytes give two units.
  // Surrogates are copied without a pairing check.
  for (std::size_t i = 0; i + 1 < Bytes.size(); i += 2) {
    const std::uint32_t First = ByteAt(Bytes, i);
    const std::uint32_t Second = ByteAt(Bytes, i + 1);
    Text += static_cast<char16_t>(BigEndian ? (First << 8) | Second : (Second << 8) | First);
  }
  return Text;
}

}  // namespace

std::u16string ReferenceFileText(std::string_view Bytes, const TAnsiDecode& AnsiDecode) {
  std::u16string Decoded;
  if (StartsWith(Bytes, "\xEF\xBB\xBF")) {
    Decoded = DecodeUtf8(Bytes.substr(3));
  } else if (StartsWith(Bytes, "\xFF\xFE")) {
    Decoded = DecodeUtf16(Bytes.substr(2), false);
  } else if (StartsWith(Bytes, "\xFE\xFF")) {
    Decoded = DecodeUtf16(Bytes.substr(2), true);
  } else {
    Decoded = AnsiDecode(Bytes);
  }

  std::vector<std::u16string> Lines;
  std::size_t i = 0;
  // Reads as U+0000 past the end, so the loops below stop alike at a real zero and at the end of
  // the text.
  const auto At = [&](std::size_t k) { return k < Decoded.size() ? Decoded[k] : char16_t{0}; };
  while (At(i) != 0) {
    const std::size_t Start = i;
    while (At(i) != 0 && At(i) != u'\r' && At(i) != u'\n') ++i;
    Lines.push_back(Decoded.substr(Start, i - Start));
    // Taken in this order, CR LF is one line end, while LF CR is two and yields an empty line
    // between them.
    if (At(i) == u'\r') ++i;
    if (At(i) == u'\n') ++i;
  }

  std::u16string Text;
  // The last line gets a line end even if the file had none: "a" and "a\n" both give "a\r\n". No
  // lines give an empty text.
  for (const std::u16string& Line : Lines) Text += Line + u"\r\n";
  return Text;
}

std::u16string Utf8AnsiText(std::string_view Bytes) {
  std::u16string Text;
  std::size_t i = 0;
  while (i < Bytes.size()) {
    // The longest start of a row's sequence that the bytes at i match.
    std::size_t Matched = 0;
    bool Whole = false;
    for (const TWellFormedRow& Row : kWellFormed) {
      std::size_t k = 0;
      while (k < Row.Length && i + k < Bytes.size() && ByteAt(Bytes, i + k) >= Row.Bytes[k].Low &&
             ByteAt(Bytes, i + k) <= Row.Bytes[k].High) {
        ++k;
      }
      if (k == Row.Length) {
        Matched = k;
        Whole = true;
        break;
      }
      // For E2 82 41 the best row matches two bytes, so E2 82 becomes one U+FFFD and 41 is decoded
      // next.
      Matched = std::max(Matched, k);
    }
    if (!Whole) {
      Text += u'\uFFFD';
      // A byte that starts no row matches nothing; stepping at least one byte keeps the loop
      // moving.
      i += std::max<std::size_t>(Matched, 1);
      continue;
    }
    const std::uint32_t Lead = ByteAt(Bytes, i);
    // The shift strips the length bits of the lead: for three bytes, 0xFF >> 4 leaves 0x0F. A
    // single byte is taken whole, as the mask would cut off its bit 6.
    std::uint32_t Code = Matched == 1 ? Lead : Lead & (0xFFu >> (Matched + 1));
    for (std::size_t k = 1; k < Matched; ++k) Code = (Code << 6) | (ByteAt(Bytes, i + k) & 0x3F);
    Append(Text, Code);
    i += Matched;
  }
  return Text;
}

std::u16string Cp1252Text(std::string_view Bytes) {
  std::u16string Text;
  for (const char Byte : Bytes) Text += text::Cp1252ToUnicode(static_cast<std::uint8_t>(Byte));
  return Text;
}

std::u16string ReferenceFileText(std::string_view Bytes) { return ReferenceFileText(Bytes, Cp1252Text); }

std::optional<std::uint64_t> ReferenceRunUnits(std::u16string_view Units, bool PrevCR) {
  std::uint64_t Count = 0;
  for (const char16_t Unit : Units) {
    if (Unit == 0) return std::nullopt;
    if (Unit == u'\r') {
      Count += 2;
    } else if (Unit == u'\n') {
      Count += PrevCR ? 0 : 2;
    } else {
      Count += 1;
    }
    // Carries the CR to the next unit, as the caller must do between runs: "\r" counts 2, and "\n"
    // in the next run with PrevCR set counts 0, the same total as for "\r\n" in one run.
    PrevCR = Unit == u'\r';
  }
  return Count;
}

}  // namespace filetext::test
