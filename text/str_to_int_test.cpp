#include "text/str_to_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace text::test {

namespace {

// A default that no case below converts to.
constexpr std::int32_t kDefault = -999;

struct TConversionCase {
  std::u16string_view Text;
  std::int32_t Expected;
};

TEST(StrToIntDef, ReadsDecimalWithinTheSignedRange) {
  const TConversionCase Cases[] = {
      {u"3", 3},
      {u"+5", 5},
      {u"007", 7},
      {u"0", 0},
      {u"00", 0},
      {u"-0", 0},
      {u"+0", 0},
      {u"-7", -7},
      {u" 12", 12},
      {u"   -12", -12},
      {u"2147483647", 2147483647},
      {u"+2147483647", 2147483647},
      {u"0002147483647", 2147483647},
      {u"00000000000000000000000000007", 7},
      {u"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {u"-0002147483648", std::numeric_limits<std::int32_t>::min()},
      // Out of range, on either side and far beyond.
      {u"2147483648", kDefault},
      {u"-2147483649", kDefault},
      {u"4294967296", kDefault},
      {u"4294967303", kDefault},
      {u"99999999999999999999999999", kDefault},
      {u"-99999999999999999999999999", kDefault},
  };
  for (const TConversionCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(Case.Text)));
    EXPECT_EQ(StrToIntDef(Case.Text, kDefault), Case.Expected);
  }
}

TEST(StrToIntDef, ReadsHexadecimalOfAtMostEightSignificantDigits) {
  const TConversionCase Cases[] = {
      {u"$1F", 31},
      {u"0x1F", 31},
      {u"0X1f", 31},
      {u"x1F", 31},
      {u"X1f", 31},
      {u"$abcdef", 0xABCDEF},
      {u"$0", 0},
      {u"0x0", 0},
      {u"+$10", 16},
      {u" $10", 16},
      // Wraps into the negative range above 7FFFFFFF; the caller floors it.
      {u"$7FFFFFFF", 2147483647},
      {u"$80000000", std::numeric_limits<std::int32_t>::min()},
      {u"$FFFFFFFF", -1},
      {u"0xFFFFFFFE", -2},
      // "-" negates in two's complement.
      {u"-$10", -16},
      {u"-0x1F", -31},
      {u"-$FFFFFFFF", 1},
      {u"-$80000000", std::numeric_limits<std::int32_t>::min()},
      {u"-$0", 0},
      // Leading zeros are free; a ninth significant digit is not.
      {u"$000000000FF", 255},
      {u"x000000000ff", 255},
      {u"0x00000000FFFFFFFF", -1},
      {u"$123456789", kDefault},
      {u"$100000000", kDefault},
      {u"0x0123456789", kDefault},
  };
  for (const TConversionCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(Case.Text)));
    EXPECT_EQ(StrToIntDef(Case.Text, kDefault), Case.Expected);
  }
}

TEST(StrToIntDef, GivesTheDefaultForAnyOtherText) {
  const std::u16string_view Texts[] = {
      u"", u" ", u"+", u"-", u"+-5", u"--5", u"- 5", u"$", u"x", u"0x", u"0X", u"-$", u"$$1",
      u"$-1", u"0x-1", u"0xx1", u"00x1", u"abc", u"5a", u"1.000", u"1,5", u"12 ", u"1 2",
      u"\t12", u"12\t", u"$ 1", u"$1 ", u"0x1g", u"$G", u"h10", u"1e3",
      // Without a prefix the text is decimal, leading zeros or not.
      u"FF", u"000000000FF",
      // Digits of other scripts and full-width forms are no digits.
      u"\u0663", u"\uFF11", u"$\uFF21",
      // A U+0000 inside or after the number.
      std::u16string_view(u"1\0" "2", 3), std::u16string_view(u"12\0", 3),
  };
  for (const std::u16string_view Text : Texts) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(Text)));
    EXPECT_EQ(StrToIntDef(Text, kDefault), kDefault);
    EXPECT_EQ(StrToIntDef(Text, 1), 1);
  }
}

}  // namespace

}  // namespace text::test
