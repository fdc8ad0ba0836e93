#include "text/cp1252.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/cp1252_cases.h"
#include "text/utf8.h"

namespace text::test {

TEST(Cp1252, DecodesEveryByteAndEncodesBack) {
  EXPECT_EQ(Cp1252ToUnicode(0x41), u'A');
  EXPECT_EQ(Cp1252ToUnicode(0x80), u'\u20ac');
  EXPECT_EQ(Cp1252ToUnicode(0x84), u'\u201e');
  EXPECT_EQ(Cp1252ToUnicode(0x9f), u'\u0178');
  EXPECT_EQ(Cp1252ToUnicode(0xc4), u'\u00c4');
  for (const int Unassigned : {0x81, 0x8d, 0x8f, 0x90, 0x9d}) {
    EXPECT_EQ(Cp1252ToUnicode(static_cast<std::uint8_t>(Unassigned)), Unassigned);
  }
  // The counter is an int because a std::uint8_t wraps from 255 to 0, so the loop would not end.
  for (int Byte = 0; Byte < 256; ++Byte) {
    SCOPED_TRACE(Byte);
    const std::u16string Unit(1, Cp1252ToUnicode(static_cast<std::uint8_t>(Byte)));
    EXPECT_EQ(Utf16ToCp1252(Unit), std::string(1, static_cast<char>(Byte)));
  }
}

TEST(Cp1252, EncodesAsWindowsDoes) {
  for (const auto& Case : kCp1252Cases) {
    SCOPED_TRACE(Utf16ToUtf8(Case.Text));
    EXPECT_EQ(Utf16ToCp1252(Case.Text), Case.Bytes);
  }
}

// A name's bytes that are not UTF-8 go out as they came in; everything else as Windows
// converts it, a character above U+FFFF whose second half looks like a byte too.
TEST(Cp1252, LosslessGivesANamesBytesBackAndTheRestAsWindowsDoes) {
  const struct {
    std::string Name;    ///< the bytes of a name as the system gives them
    std::string Bytes;   ///< in Windows-1252
  } kCases[] = {
      {"M\xe4rz.txt", "M\xe4rz.txt"},
      {"\x80\x84\x9f\xa0\xff", "\x80\x84\x9f\xa0\xff"},
      {"\xc3\xa4\xe4", "\xe4\xe4"},                  // UTF-8 ä, then the byte 0xE4
      {"\xe2\x82\xac\xc2\x84", "\x80?"},              // €, and U+0084, which 1252 lacks
      {"\xc4\x80", "A"},                                // U+0100, by best fit
      {"\xf0\x9f\x98\x80\xb2", "??\xb2"},              // U+1F600 (its low half U+DE00), a byte
      {"\xed\xb2\x80", "\xed\xb2\x80"},                // a surrogate's UTF-8 form is no UTF-8: bytes
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Utf16ToCp1252Lossless(Utf8ToUtf16Lossless(Case.Name)), Case.Bytes);
  }
  // A low half of a pair in the byte range stays half of its character.
  EXPECT_EQ(Utf16ToCp1252Lossless(u"\xd800\xdc80"), "??");
  EXPECT_EQ(Utf16ToCp1252Lossless(u"\xdc80\xdcff"), "\x80\xff");
}

}  // namespace text::test
