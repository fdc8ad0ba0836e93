#include "program/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/run_state.h"
#include "program/test_support.h"

namespace program::test {

TEST(MapCode, ReportsTheSevenGermanLettersWithTheirDosCodes) {
  const struct {
    int In, Out;
  } Cases[] = {
      {0xC4, 142}, {0xD6, 153}, {0xDC, 154}, {0xDF, 225}, {0xE4, 132}, {0xF6, 148}, {0xFC, 129},
      // Everything else, the DOS codes themselves included, stays.
      {132, 132}, {142, 142}, {0, 0}, {97, 97}, {0xC5, 0xC5}, {255, 255},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.In);
    EXPECT_EQ(MapCode(static_cast<std::uint8_t>(Case.In)), Case.Out);
  }
  // Counts the changed codes over the whole byte range. Together with the seven pairs above, a
  // total of 7 proves that no other code is mapped.
  int Changed = 0;
  for (int Code = 0; Code < 256; ++Code) Changed += MapCode(static_cast<std::uint8_t>(Code)) != Code;
  EXPECT_EQ(Changed, 7);
}

TEST(GroupThousands, PutsADotBetweenGroupsOfThree) {
  // The cases sit on both sides of a new group: 999 gets no dot, 1000 gets one, and six digits get
  // no leading dot. For 1234567 the dots go in from the right, first giving "1234.567" and then
  // "1.234.567". The last case is the largest 32-bit value.
  const struct {
    std::int32_t In;
    std::u16string Out;
  } Cases[] = {
      {1, u"1"},           {7, u"7"},           {999, u"999"},
      {1000, u"1.000"},    {12345, u"12.345"},  {123456, u"123.456"},
      {1234567, u"1.234.567"}, {2147483647, u"2.147.483.647"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.In);
    EXPECT_EQ(GroupThousands(Case.In), Case.Out);
  }
}

using ReportTest = TConsoleStepTest;

TEST_F(ReportTest, ReportShowsTheCharacterOfTheReportedCode) {
  Fake.Console.Kind = platform::TOutputKind::CharDevice;
  Indatei.clear();
  const struct {
    int Zeichen;
    std::u16string Line;
  } Cases[] = {
      {97, u"Das Zeichen \"a\" hat den ASCII-Wert 97."},
      {0xE4, u"Das Zeichen \"\u0084\" hat den ASCII-Wert 132."},
      {0xDF, u"Das Zeichen \"\u00e1\" hat den ASCII-Wert 225."},
      {0xC4, u"Das Zeichen \"\u008e\" hat den ASCII-Wert 142."},
      {132, u"Das Zeichen \"\u0084\" hat den ASCII-Wert 132."},
      {0, u"Das Zeichen \"\" hat den ASCII-Wert 0."},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Zeichen);
    Fake.Console.Output.clear();
    Zeichen = static_cast<std::uint8_t>(Case.Zeichen);
    ReportCharacter();
    EXPECT_EQ(Fake.Console.OutputText(), Case.Line + u"\r\n");
  }
}

TEST_F(ReportTest, ReportNamesTheGroupedPositionForAFile) {
  Fake.Console.Kind = platform::TOutputKind::CharDevice;
  Position = 1234567;
  Zeichen = 0xFC;
  ReportCharacter();
  EXPECT_EQ(Fake.Console.OutputText(),
            u"Das Zeichen \"\u0081\" an Position 1.234.567 hat den ASCII-Wert 129.\r\n");
  // The mapped code is stored back into Zeichen. A second report would leave it alone, since none
  // of the seven results is itself a mapped input.
  EXPECT_EQ(Zeichen, 129);
}

TEST_F(ReportTest, ReportOnAConsoleShowsTheSymbolOfTheReportedCode) {
  // The line in raw output, its line end processed: the console is given the
  // symbols of code page 850 for the control codes, whatever its own code page.
  Indatei.clear();
  const struct {
    int Zeichen;
    std::u16string Line;
  } Cases[] = {
      {0xE4, u"Das Zeichen \"\u00e4\" hat den ASCII-Wert 132."},
      {0xDC, u"Das Zeichen \"\u00dc\" hat den ASCII-Wert 154."},
      {0xDF, u"Das Zeichen \"\u00e1\" hat den ASCII-Wert 225."},
      {13, u"Das Zeichen \"\u266a\" hat den ASCII-Wert 13."},
      {27, u"Das Zeichen \"\u2190\" hat den ASCII-Wert 27."},
      {1, u"Das Zeichen \"\u263a\" hat den ASCII-Wert 1."},
      {127, u"Das Zeichen \"\u2302\" hat den ASCII-Wert 127."},
      {0, u"Das Zeichen \"\" hat den ASCII-Wert 0."},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Zeichen);
    Fake.Console.ConsoleWrites.clear();
    Zeichen = static_cast<std::uint8_t>(Case.Zeichen);
    ReportCharacter();
    // Exactly two writes are expected, because the line end must be separate from the raw text to
    // be processed.
    EXPECT_EQ(Fake.Console.ConsoleWrites, (std::vector<std::u16string>{Case.Line, u"\r\n"}));
    EXPECT_EQ(Fake.Console.WriteModes.back(), 1u) << "line end processed";
    EXPECT_EQ(Fake.Console.OutputMode, 1u);
  }
}

}  // namespace program::test
