#include "text/upper_case.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace text::test {


namespace {
struct TCase {
  char16_t Unit;
  char16_t Expected;
};
}  // namespace

TEST(SimpleUpperCase, Samples) {
  static constexpr TCase kCases[] = {
      // ASCII, with the neighbours of the letter ranges.
      {u'a', u'A'}, {u'z', u'Z'}, {u'A', u'A'}, {u'`', u'`'}, {u'{', u'{'}, {u'@', u'@'},
      {0x0000, 0x0000},
      // Latin-1: the German letters, the division sign amid the letters, ÿ leaving the block.
      {u'ä', u'Ä'}, {u'ö', u'Ö'}, {u'ü', u'Ü'}, {u'à', u'À'}, {u'þ', u'Þ'}, {u'÷', u'÷'},
      {u'Ä', u'Ä'}, {u'ÿ', 0x0178}, {u'µ', 0x039C},
      // ß upper-cases to two letters: no single unit, so unchanged.
      {u'ß', u'ß'}, {0x1E9E, 0x1E9E},
      // Alternating pairs: the lower letter moves, the upper one stays.
      {0x0101, 0x0100}, {0x0100, 0x0100}, {0x012F, 0x012E}, {0x0142, 0x0141}, {0x017E, 0x017D},
      // Dotless i, long s, dotted capital I.
      {0x0131, u'I'}, {0x017F, u'S'}, {0x0130, 0x0130}, {u'i', u'I'},
      // Digraphs: lower and title case both go to the capital.
      {0x01C6, 0x01C4}, {0x01C5, 0x01C4}, {0x01C4, 0x01C4},
      // Greek, final sigma, accented letters, one whose upper case has three letters.
      {0x03B1, 0x0391}, {0x03C9, 0x03A9}, {0x03C2, 0x03A3}, {0x03AC, 0x0386}, {0x0390, 0x0390},
      // Greek with ypogegrammeni: the simple mapping goes to the title-case letter.
      {0x1F80, 0x1F88}, {0x1F88, 0x1F88}, {0x1FB3, 0x1FBC},
      // Cyrillic.
      {0x0430, 0x0410}, {0x044F, 0x042F}, {0x0451, 0x0401}, {0x04CF, 0x04C0}, {0x0410, 0x0410},
      // Far-away upper cases (deltas beyond the signed 16-bit range).
      {0x0250, 0x2C6F}, {0x1D79, 0xA77D}, {0xAB70, 0x13A0},
      // Letter-like symbols, full-width forms, ligatures without a single-unit capital.
      {0x24D0, 0x24B6}, {0x2170, 0x2160}, {0xFF41, 0xFF21}, {0xFF5A, 0xFF3A}, {0xFB00, 0xFB00},
      // Surrogates and the last unit stay.
      {0xD800, 0xD800}, {0xDBFF, 0xDBFF}, {0xDC00, 0xDC00}, {0xDFFF, 0xDFFF}, {0xFFFF, 0xFFFF},
  };
  for (const TCase& Case : kCases) {
    SCOPED_TRACE(::testing::PrintToString(Case.Unit));
    EXPECT_EQ(SimpleUpperCase(Case.Unit), Case.Expected);
  }
}

// A run of the table applied to the wrong units (a step or a bound off by one)
// moves an upper-case letter again, which shows here.
TEST(SimpleUpperCase, UpperCaseIsStableForEveryUnit) {
  for (std::uint32_t Code = 0; Code <= 0xFFFF; ++Code) {
    const char16_t Upper = SimpleUpperCase(static_cast<char16_t>(Code));
    ASSERT_EQ(SimpleUpperCase(Upper), Upper) << "from " << ::testing::PrintToString(static_cast<char16_t>(Code));
  }
}

}  // namespace text::test
