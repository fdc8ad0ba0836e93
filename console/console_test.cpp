#include "console/console.h"

#include <gtest/gtest.h>

#include "console/banner.h"
#include "runtime/exceptions.h"
#include "runtime/output_channel.h"
#include "tests/support/fake_platform.h"

namespace console::test {

using platform::test::TFakePlatform;
using platform::test::TFakeConsole;

using platform::kKeyEvent;

class ConsoleTest : public ::testing::Test {
 protected:
  TFakePlatform Fake;
  TFakeConsole& Console = Fake.Console;
};

TEST_F(ConsoleTest, StartUpSwitchesBothProcessedModesOnAndKeepsOtherBits) {
  Console.InputMode = 0x1F6;
  Console.OutputMode = 0x6;
  KonsoleStartUp();
  EXPECT_EQ(Console.HandleTakes, 1);
  EXPECT_EQ(Console.InputMode, 0x1F7u);
  EXPECT_EQ(Console.OutputMode, 0x7u);
}

TEST_F(ConsoleTest, ModeSwitchesHaveOppositeSenses) {
  Console.InputMode = 0x7;
  Console.OutputMode = 0x7;
  SetRawOutput(true);
  SetProcessedInput(false);
  EXPECT_EQ(Console.OutputMode, 0x6u);
  EXPECT_EQ(Console.InputMode, 0x6u);
  SetRawOutput(false);
  SetProcessedInput(true);
  EXPECT_EQ(Console.OutputMode, 0x7u);
  EXPECT_EQ(Console.InputMode, 0x7u);
}

TEST_F(ConsoleTest, RedirectedHandlesKeepTheirState) {
  Console.InputIsConsole = false;
  Console.OutputIsConsole = false;
  Console.InputMode = 0x6;
  Console.OutputMode = 0x6;
  KonsoleStartUp();
  EXPECT_EQ(Console.InputMode, 0x6u);
  EXPECT_EQ(Console.OutputMode, 0x6u);
}

TEST_F(ConsoleTest, ReadKeyCharPassesOverEventsWithoutACharacter) {
  Console.Records = {
      {2, true, u'x'},          // mouse event
      {kKeyEvent, true, 0},     // Shift
      {kKeyEvent, false, u'q'}, // a release, even with a character
      {kKeyEvent, true, u'A'},
      {kKeyEvent, false, u'A'},
  };
  EXPECT_EQ(ReadKeyChar(), u'A');
  // The release of the accepted key stays in the input buffer.
  ASSERT_EQ(Console.Records.size(), 1u);
  EXPECT_FALSE(Console.Records.front().KeyDown);
}

TEST_F(ConsoleTest, ReadKeyCharReturnsControlCharacters) {
  for (const char16_t Key : {u'\r', u'\x1b', u'\b', u'\t', u'\u20ac'}) {
    Console.PressKey(Key);
    EXPECT_EQ(ReadKeyChar(), Key);
  }
}

TEST_F(ConsoleTest, ReadKeyCharReadsAStreamWhenInputIsNoConsole) {
  Console.InputIsConsole = false;
  Console.StreamInput = u"x";
  EXPECT_EQ(ReadKeyChar(), u'x');
  try {
    ReadKeyChar();
    FAIL() << "end of input must fail";
  } catch (const EInOutError& Failure) {
    EXPECT_EQ(Failure.ErrorCode(), 100);
  }
}

TEST_F(ConsoleTest, WriteLineEndsWithCrLf) {
  WriteText(u"");
  WriteLine(u"");
  WriteLine(u"a");
  EXPECT_EQ(Console.Output, "\r\na\r\n");
}

TEST_F(ConsoleTest, FailedWriteRaisesInOutErrorOnce) {
  Console.WriteResult = platform::TIoResult::Failed(5);
  Console.LastFailingWrite = 1;
  try {
    WriteText(u"x");
    FAIL() << "the write must fail";
  } catch (const EInOutError& Failure) {
    EXPECT_EQ(Failure.ErrorCode(), 5);
    EXPECT_EQ(Failure.Message(), u"Dateizugriff verweigert");
  }
  WriteText(u"y");
  EXPECT_EQ(Console.Output, "y");
}

TEST_F(ConsoleTest, BannerShowsProgramNameVersionAndYears) {
  // Not the release's own: the banner shows what it is given.
  Fake.System.ProgramName = u"zw.exe";
  ShowBanner(u"1990-1999", u"V0.9");
  EXPECT_EQ(Console.OutputText(),
            u"zw.exe V0.9 (K7.1)\r\n"
            u"zeichenwert-Projekt, Freie Software 1990-1999\r\n"
            u"    E-Mail: zeichenwert@example.org, Internet: https://zeichenwert.example.org\r\n");
}

TEST_F(ConsoleTest, WhatOutputHoldsIsWrittenOutBeforeTheKeyRead) {
  // Standard output a pipe: without the write-out the prompt would wait in the buffer.
  Console.Kind = platform::TOutputKind::Other;
  for (const bool InputIsConsole : {true, false}) {
    SCOPED_TRACE(InputIsConsole);
    Console.InputIsConsole = InputIsConsole;
    Console.PressKey(u'a');
    Console.StreamInput = u"a";
    const std::string Before = Console.Output;
    WriteText(u"Zeichen: ");
    EXPECT_EQ(Console.Output, Before);
    EXPECT_EQ(ReadKeyChar(), u'a');
    EXPECT_EQ(Console.OutputAtRead, Before + "Zeichen: ");
    Console.Records.clear();
  }
  // No byte changes: the rest follows at the end as before.
  WriteLine(u"ä");
  runtime::StdOut().Close();
  EXPECT_EQ(Console.Output, "Zeichen: Zeichen: \xe4\r\n");
}

TEST_F(ConsoleTest, FailedWriteOutIsRaisedByTheNextWrite) {
  Console.Kind = platform::TOutputKind::Other;
  Console.WriteResult = platform::TIoResult::Failed(112);
  WriteText(u"Zeichen: ");
  Console.PressKey(u'a');
  EXPECT_EQ(ReadKeyChar(), u'a');
  try {
    WriteText(u"a");
    FAIL() << "the write must fail";
  } catch (const EInOutError& Failure) {
    EXPECT_EQ(Failure.ErrorCode(), 112);
  }
}

}  // namespace console::test
