/*
 * Checks the text functions against fixed pairs of input and expected output. The table-driven
 * tests put the current input into a SCOPED_TRACE, so that a failure names its row; text goes
 * through Utf16ToUtf8 for this, single units are shown as numbers. Many rows sit at the borders of
 * a range, where a comparison that is off by one would show.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace text::test {

TEST(Format, FillsPlaceholdersInOrder) {
  EXPECT_EQ(Format(u"Das Zeichen \"%s\" an Position %s hat den ASCII-Wert %d.", {u'a', u"1.234", 97}),
            u"Das Zeichen \"a\" an Position 1.234 hat den ASCII-Wert 97.");
  // The smallest int is written as a difference because 2147483648 does not fit in an int, so the
  // plain literal with a minus sign would have a wider type.
  EXPECT_EQ(Format(u"%d|%d|%d", {0, -2147483647 - 1, 255}), u"0|-2147483648|255");
  // "%%" uses up no argument, so the only one is still there for "%s".
  EXPECT_EQ(Format(u"100%% %s", {u"sicher"}), u"100% sicher");
}

TEST(Format, CharacterZeroInsertsNothing) {
  EXPECT_EQ(Format(u"\"%s\"", {char16_t{0}}), u"\"\"");
  // A string argument keeps its zero unit, unlike a character argument. The expected text needs
  // its length of 3 spelled out, since a plain literal would end at the embedded zero.
  EXPECT_EQ(Format(u"\"%s\"", {std::u16string(1, u'\0')}), std::u16string(u"\"\0\"", 3));
}

TEST(Format, PlaceholderWithoutArgumentStays) {
  EXPECT_EQ(Format(u"%s und %s", {u"eins"}), u"eins und %s");
}

TEST(Trim, RemovesOnlyUnitsUpToBlank) {
  const struct {
    std::u16string In, Out;
  } Cases[] = {
      {u"", u""},
      {u" \t\r\n", u""},
      {u"  a b  ", u"a b"},
      {std::u16string(u"\0x\x1f", 3), u"x"},
      {u"\u00a0x\u00a0", u"\u00a0x\u00a0"},  // no-break space is not trimmed
      {u"!", u"!"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(Case.In));
    EXPECT_EQ(Trim(Case.In), Case.Out);
  }
}

// The rows take the first and last entry of each table (0x00 and 0x1F, 0x80 and 0x9F), and 0xA0 as
// the first unit past the second one.
TEST(ControlGlyph, ShowsControlCodesAsCodePage850Symbols) {
  const struct {
    char16_t In, Out;
  } Cases[] = {
      {0x00, u' '},      {0x01, u'\u263a'}, {0x07, u'\u2022'}, {0x0a, u'\u25d9'},
      {0x0d, u'\u266a'}, {0x1b, u'\u2190'}, {0x1f, u'\u25bc'}, {0x7f, u'\u2302'},
      {0x80, u'\u00c7'}, {0x84, u'\u00e4'}, {0x8e, u'\u00c4'}, {0x9f, u'\u0192'},
      {u'a', u'a'},      {0xa0, 0xa0},      {0xe4, 0xe4},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(static_cast<int>(Case.In));
    EXPECT_EQ(ControlGlyph(Case.In), Case.Out);
  }
}

// U+2190 is itself the symbol for 0x1B; given as input it must pass through unchanged.
TEST(ProcessedGlyph, LeavesTheFiveActingControlsAndShowsTheOthers) {
  const struct {
    char16_t In, Out;
  } Cases[] = {
      {0x07, 0x07},      {0x08, 0x08},      {0x09, 0x09},      {0x0a, 0x0a},
      {0x0d, 0x0d},      {0x00, u' '},      {0x0b, u'\u2642'}, {0x0c, u'\u2640'},
      {0x1b, u'\u2190'}, {0x7f, u'\u2302'}, {0x85, u'\u00e0'}, {0x9b, u'\u00f8'},
      {u'a', u'a'},      {0xa0, 0xa0},      {0x2190, 0x2190},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(static_cast<int>(Case.In));
    EXPECT_EQ(ProcessedGlyph(Case.In), Case.Out);
  }
}

// U+DC7F and U+DD00 lie just outside the byte range U+DC80 to U+DCFF on either side, so they must
// stay as they are.
TEST(ShownNameBytes, ShowsANamesBytesAsWindows1252AndTheC1RangeAsSymbols) {
  const struct {
    std::u16string In, Out;
  } Cases[] = {
      {u"M\xdce4rz", u"M\u00e4rz"},
      {u"\xdca0\xdcff", u"\u00a0\u00ff"},
      {u"\xdc80\xdc84\xdc8e\xdc9f", u"\u00c7\u00e4\u00c4\u0192"},
      // Characters stay as they are, a control code too (the console shows it).
      {u"\u00e4\u0084\x1b", u"\u00e4\u0084\x1b"},
      // A pair whose second half lies in the byte range is one character.
      {u"\xd800\xdc80", u"\xd800\xdc80"},
      {u"\xdc7f\xdd00", u"\xdc7f\xdd00"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(Case.In));
    EXPECT_EQ(ShownNameBytes(Case.In), Case.Out);
  }
}

TEST(ExtractFileName, KeepsWhatFollowsTheLastBackslashOrColon) {
  struct Case {
    std::u16string_view Path;
    std::u16string_view Expected;
  };
  // Whichever separator comes last decides: the backslash in "C:\a:b\name.exe", the colon in
  // "a.b:strom".
  const Case Cases[] = {
      {u"C:\\Programme\\Werkzeuge\\zeichenwert.exe", u"zeichenwert.exe"},
      {u"\\\\server\\freigabe\\zeichenwert.exe", u"zeichenwert.exe"},
      {u"C:zeichenwert.exe", u"zeichenwert.exe"},
      {u"C:\\a:b\\name.exe", u"name.exe"},
      {u"C:\\Programme\\a.b:strom", u"strom"},
      {u"zeichenwert.exe", u"zeichenwert.exe"},
      {u"ordner/zeichenwert.exe", u"ordner/zeichenwert.exe"},
      {u"C:\\Programme\\", u""},
      {u"", u""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(C.Path));
    EXPECT_EQ(ExtractFileName(C.Path), C.Expected);
  }
}

}  // namespace text::test
