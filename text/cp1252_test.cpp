/*
 * Checks the Windows-1252 conversion both ways: a few decoded bytes against fixed characters, all
 * 256 bytes by a round trip, and encoding against the table kCp1252Cases.
 */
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

}  // namespace text::test
