/*
 * Checks the UTF-8 and UTF-16 conversions from the bottom up. Tables first pin the results of
 * DecodeUtf8 and EncodeUtf16 on single sequences and code points. Further tests run whole strings
 * through the lossless pair, with chosen and with random bytes, and compare the result with the
 * input. The last test covers the display conversion, which gives up the original bytes.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace text::test {

// Maximal subparts as Unicode's recommended practice counts them: each ill-formed
// part is the longest start of a well-formed sequence, at least one byte.
TEST(DecodeUtf8, SequencesAndMaximalSubparts) {
  struct Case {
    // The vector's size is the run length given to DecodeUtf8, so C3 alone is Incomplete while C3
    // 41 is IllFormed.
    std::vector<std::uint8_t> Bytes;
    TUtf8Status Status;
    std::size_t Length;
    char32_t Code;
  };
  const TUtf8Status V = TUtf8Status::Valid;
  const TUtf8Status X = TUtf8Status::IllFormed;
  const TUtf8Status I = TUtf8Status::Incomplete;
  // Length is the index of the byte that fails. In F0 9F 41, 9F lies within the 90..BF that F0
  // allows and 41 fails at index 2, so Length is 2. In ED A0 80, A0 already exceeds the limit 9F,
  // so Length is 1.
  const Case Cases[] = {
      {{0x41, 0x42}, V, 1, 0x41},
      {{0x00}, V, 1, 0},
      {{0xC3, 0xA4}, V, 2, 0xE4},
      {{0xE2, 0x82, 0xAC}, V, 3, 0x20AC},
      {{0xF0, 0x9F, 0x98, 0x80}, V, 4, 0x1F600},
      {{0xF4, 0x8F, 0xBF, 0xBF}, V, 4, 0x10FFFF},
      {{0xEF, 0xBF, 0xBD}, V, 3, 0xFFFD},
      {{0x80}, X, 1, 0xFFFD},              // a continuation byte alone
      {{0xC0, 0x80}, X, 1, 0xFFFD},        // overlong lead
      {{0xC1, 0xBF}, X, 1, 0xFFFD},
      {{0xF5, 0x80}, X, 1, 0xFFFD},        // beyond U+10FFFF by its lead
      {{0xFF}, X, 1, 0xFFFD},
      {{0xC3, 0x41}, X, 1, 0xFFFD},        // the "A" starts the next character
      {{0xE0, 0x80, 0x80}, X, 1, 0xFFFD},  // overlong three-byte form
      {{0xED, 0xA0, 0x80}, X, 1, 0xFFFD},  // a surrogate
      {{0xF4, 0x90, 0x80, 0x80}, X, 1, 0xFFFD},
      {{0xF0, 0x9F, 0x41}, X, 2, 0xFFFD},
      {{0xE2, 0x82, 0x41}, X, 2, 0xFFFD},
      {{0xF0, 0x9F, 0x98, 0x41}, X, 3, 0xFFFD},
      {{0xC3}, I, 1, 0xFFFD},
      {{0xE2, 0x82}, I, 2, 0xFFFD},
      {{0xF0, 0x9F, 0x98}, I, 3, 0xFFFD},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C.Bytes));
    const TUtf8Sequence Got = DecodeUtf8(C.Bytes.data(), C.Bytes.size());
    EXPECT_EQ(Got.Status, C.Status);
    EXPECT_EQ(Got.Length, C.Length);
    EXPECT_EQ(Got.Code, C.Code);
  }
}

// The edges of the one and the two code units: U+FFFF, U+10000, U+10FFFF.
TEST(EncodeUtf16, OneUnitUpToFfffAndASurrogatePairAbove) {
  const struct {
    char32_t Code;
    std::u16string Units;
  } Cases[] = {
      {0x41, u"A"}, {0xFFFF, u"\xFFFF"}, {0x10000, u"\xD800\xDC00"},
      {0x1F600, u"\xD83D\xDE00"}, {0x10FFFF, u"\xDBFF\xDFFF"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(Case.Code));
    const TUtf16Units Got = EncodeUtf16(Case.Code);
    // Count bounds the string, so the unused zero in Units[1] is not compared for a single unit.
    // For U+10FFFF the offset 0xFFFFF splits into 0x3FF and 0x3FF, giving DBFF DFFF.
    EXPECT_EQ(std::u16string(Got.Units, Got.Count), Case.Units);
  }
}

TEST(Utf8, DecodesWellFormedAndKeepsEveryOtherByte) {
  // Ill-formed input yields one unit for each byte, not one for each maximal subpart: after ED is
  // refused, A0 and 80 are decoded afresh and fail as lone continuation bytes.
  const struct {
    std::string In;
    std::u16string Out;
  } Cases[] = {
      {"A\xc3\x84", u"A\u00c4"},
      {"\xe2\x82\xac", u"\u20ac"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {"\xff", u"\xdcff"},
      {"a\xc3", u"a\xdcc3"},                          // truncated sequence
      {"\xc0\x80", u"\xdcc0\xdc80"},                  // overlong
      {"\xed\xa0\x80", u"\xdced\xdca0\xdc80"},        // encoded surrogate
      {"\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},  // above U+10FFFF
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.In);
    EXPECT_EQ(Utf8ToUtf16Lossless(Case.In), Case.Out);
    EXPECT_EQ(Utf16ToUtf8Lossless(Utf8ToUtf16Lossless(Case.In)), Case.In);
  }
}

TEST(Utf8, AnyBytesSurviveTheRoundTrip) {
  std::mt19937 Random(7);
  std::uniform_int_distribution<int> Byte(0, 255);
  for (int Round = 0; Round < 2000; ++Round) {
    // Lengths run from 0 to 12, so the empty string and sequences cut off at the end are reached.
    std::string Bytes(static_cast<std::size_t>(Round % 13), '\0');
    for (char& B : Bytes) B = static_cast<char>(Byte(Random));
    ASSERT_EQ(Utf16ToUtf8Lossless(Utf8ToUtf16Lossless(Bytes)), Bytes);
  }
}

TEST(Utf8, DisplayReplacesLoneSurrogates) {
  // The same U+DCFF would become byte FF in Utf16ToUtf8Lossless; here it turns into EF BF BD like
  // the lone high surrogate.
  EXPECT_EQ(Utf16ToUtf8(u"\xd800x\xdcff"), "\xef\xbf\xbdx\xef\xbf\xbd");
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xf0\x9f\x98\x80");
}

}  // namespace text::test
