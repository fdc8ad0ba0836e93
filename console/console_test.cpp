/*
 * Drives the console functions against a fake platform and checks the modes, key records, output
 * and error codes they leave. A test first sets up the fake (modes, records, stream text, parent
 * process, write results), then calls the function, then reads the fake's fields. The console
 * functions take no device argument, so the tests rely on the fake constructed last being the one
 * they reach. Tests that run several cases either build a fake for each case or set again every
 * field the case depends on.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/banner.h"
#include "runtime/exceptions.h"
#include "runtime/output_channel.h"
#include "tests/support/fake_platform.h"

namespace console::test {

using platform::test::TFakePlatform;
using platform::test::TFakeConsole;

using platform::kAltKey;
using platform::kKeyEvent;
using platform::TOutputKind;

// Googletest builds a new fixture for each test, so modes, records and output do not carry over
// from one test to the next.
class ConsoleTest : public ::testing::Test {
 protected:
  TFakePlatform Fake;
  // Refers into Fake, so it must stay declared after it: members are initialized in the order of
  // their declaration.
  TFakeConsole& Console = Fake.Console;
};

TEST_F(ConsoleTest, StartUpSwitchesBothProcessedModesOnAndKeepsOtherBits) {
  // Bit 0 is clear in both modes and other bits are set: the start-up may add only that bit, 0x1F6
  // to 0x1F7 and 0x6 to 0x7.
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
  // SetRawOutput negates its flag and SetProcessedInput passes it on, so true here and false there
  // both clear bit 0, 0x7 to 0x6.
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
  Console.Kind = platform::TOutputKind::CharDevice;
  // With bit 0 clear, a mode written in spite of the redirection would show as 0x7.
  Console.InputMode = 0x6;
  Console.OutputMode = 0x6;
  KonsoleStartUp();
  EXPECT_EQ(Console.InputMode, 0x6u);
  EXPECT_EQ(Console.OutputMode, 0x6u);
}

TEST_F(ConsoleTest, ReadKeyCharPassesOverEventsWithoutACharacter) {
  Console.Records = {
      {2, true, u'x'},                    // mouse event
      {kKeyEvent, true, 0, 0x10},         // Shift
      {kKeyEvent, false, u'q', 0x51},     // a release, even with a character
      {kKeyEvent, false, 0, kAltKey},     // Alt released without a character
      {kKeyEvent, true, u'A', 0x41},
      {kKeyEvent, false, u'A', 0x41},
  };
  // The first four records are passed over within one wait. The mouse event and the release of q
  // hold a character too, so a test of the character alone would return x.
  EXPECT_EQ(ReadKeyChar(), u'A');
}

TEST_F(ConsoleTest, TheAltReleaseThatCarriesACharacterIsAKey) {
  // Alt+0196: the digits on the numeric keypad yield no character, the release of
  // Alt carries it. The input behind it is discarded as behind any key.
  Console.Records = {
      {kKeyEvent, true, 0, kAltKey},
      {kKeyEvent, true, 0, 0x60}, {kKeyEvent, false, 0, 0x60},
      {kKeyEvent, true, 0, 0x61}, {kKeyEvent, false, 0, 0x61},
      {kKeyEvent, true, 0, 0x69}, {kKeyEvent, false, 0, 0x69},
      {kKeyEvent, true, 0, 0x66}, {kKeyEvent, false, 0, 0x66},
      {kKeyEvent, false, u'\u00c4', kAltKey},
      {kKeyEvent, true, u'x', 0x58},
  };
  // The nine records before it carry no character. The tenth is a release, which counts only
  // because its key is Alt.
  EXPECT_EQ(ReadKeyChar(), u'\u00c4');
  EXPECT_TRUE(Console.Records.empty());
}

TEST_F(ConsoleTest, VirtualTerminalInputIsOffForTheWaitAndAsFoundOnEveryWayOut) {
  // Another program left virtual-terminal input on: arrows would come as ESC [ A.
  constexpr std::uint32_t Found = 0x2F7;
  const struct {
    const char* Name;
    std::function<void(TFakeConsole&)> Script;
    bool Fails;
  } Cases[] = {
      {"a key", [](TFakeConsole& C) { C.PressKey(u'a'); }, false},
      {"no more records: the input's end", [](TFakeConsole&) {}, true},
      {"memory runs out", [](TFakeConsole& C) { C.ReadThrowsBadAlloc = true; }, true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // A fake for each case, so that the mode and the handler flag seen below come from this wait
    // alone.
    TFakePlatform Run;
    Run.Console.InputMode = Found;
    Case.Script(Run.Console);
    bool Failed = false;
    try {
      ReadKeyChar();
    } catch (...) {
      // Catches everything, since the cases fail differently: the input's end as an EInOutError
      // thrown after the wait, the lack of memory as an exception that passes through the wait
      // itself.
      Failed = true;
    }
    EXPECT_EQ(Failed, Case.Fails);
    // 0x2F7 becomes 0xF7 for the read; the other bits must stay as they were.
    EXPECT_EQ(Run.Console.InputModeAtRead, Found & ~platform::kVirtualTerminalInput);
    // TKeyWaitMode's destructor puts the mode back, on a normal return as well as while an
    // exception unwinds WaitForKey.
    EXPECT_EQ(Run.Console.InputMode, Found);
    // So that Ctrl+C or Ctrl+Break during the wait leaves the mode as found
    // (DriverTest.AnInterruptAtAnyMomentLeavesTheModesAsFound).
    EXPECT_TRUE(Run.Console.HandlerInstalled);
    EXPECT_EQ(Run.Console.LockMisuses, 0);
  }
}

TEST_F(ConsoleTest, InputModeWithoutVirtualTerminalInputIsLeftAlone) {
  Console.InputMode = 0x1F7;
  Console.PressKey(u'a');
  EXPECT_EQ(ReadKeyChar(), u'a');
  EXPECT_EQ(Console.InputModeAtRead, 0x1F7u);
  EXPECT_EQ(Console.InputMode, 0x1F7u);
}

TEST_F(ConsoleTest, ReadKeyCharReturnsControlCharacters) {
  // The wait filters no control characters, so Enter, Escape, Backspace and Tab are answers like
  // any other; the euro sign shows that a unit above 0xFF comes back whole.
  for (const char16_t Key : {u'\r', u'\x1b', u'\b', u'\t', u'\u20ac'}) {
    Console.PressKey(Key);
    EXPECT_EQ(ReadKeyChar(), Key);
  }
}

TEST_F(ConsoleTest, ReadKeyCharReadsAStreamWhenInputIsNoConsole) {
  Console.InputIsConsole = false;
  // One character only: the first call takes it and the second meets the end of the stream, which
  // is raised as code 100.
  Console.StreamInput = u"x";
  EXPECT_EQ(ReadKeyChar(), u'x');
  try {
    ReadKeyChar();
    FAIL() << "end of input must fail";
  } catch (const EInOutError& Failure) {
    EXPECT_EQ(Failure.ErrorCode(), 100);
  }
}

TEST_F(ConsoleTest, TheKeyReadsEndOrFailureIsRaisedWithoutAStreamRead) {
  const struct {
    const char* Name;
    platform::TIoResult End;
    int Code;
  } Cases[] = {
      {"the end of the console's input", platform::TIoResult::EndOfInput(), 100},
      {"a failed read", platform::TIoResult::Failed(31), 31},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TFakePlatform Run;
    // A key without a character, which the wait passes over before it meets the end set in
    // RecordsEnd.
    Run.Console.PressKey(0);
    Run.Console.RecordsEnd = Case.End;
    // Bait: if ReadKeyChar fell back to the stream although the input is a console, it would
    // return this x instead of failing.
    Run.Console.StreamInput = u"x";
    try {
      ReadKeyChar();
      // Not FAIL, which would return from the test and skip the cases that remain.
      ADD_FAILURE() << "the key read must fail";
    } catch (const EInOutError& Failure) {
      EXPECT_EQ(Failure.ErrorCode(), Case.Code);
    }
    EXPECT_EQ(Run.Console.StreamInput, u"x") << "the stream is not read";
  }
}

TEST_F(ConsoleTest, WriteLineEndsWithCrLf) {
  // An empty text adds no byte, so the output starts with the CR LF of the empty line.
  WriteText(u"");
  WriteLine(u"");
  WriteLine(u"a");
  EXPECT_EQ(Console.Output, "\r\na\r\n");
}

TEST_F(ConsoleTest, FailedWriteRaisesInOutErrorOnce) {
  Console.WriteResult = platform::TIoResult::Failed(5);
  // Only the first write fails, so the second shows whether the error was used up.
  Console.LastFailingWrite = 1;
  try {
    WriteText(u"x");
    FAIL() << "the write must fail";
  } catch (const EInOutError& Failure) {
    EXPECT_EQ(Failure.ErrorCode(), 5);
    EXPECT_EQ(Failure.Message(), u"Dateizugriff verweigert");
  }
  // TakeError cleared the code when it was raised; had it stayed, this write would raise 5 again.
  // The x of the failed write does not turn up later.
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
    // Both sources hold the same a, so the turn with console input and the one with stream input
    // expect the same result.
    Console.PressKey(u'a');
    Console.StreamInput = u"a";
    const std::string Before = Console.Output;
    WriteText(u"Zeichen: ");
    // WriteText writes out at once only for a character device; to a pipe the text stays in the
    // channel.
    EXPECT_EQ(Console.Output, Before);
    EXPECT_EQ(ReadKeyChar(), u'a');
    EXPECT_EQ(Console.OutputAtRead, Before + "Zeichen: ");
    // With stream input the key's records are not read; none may be left over for a later read.
    Console.Records.clear();
  }
  // No byte changes: the rest follows at the end as before.
  WriteLine(u"ä");
  // The line is still in the channel, as the output is a pipe. The expected text holds the prompt
  // twice, once for each turn, and ä as the single byte E4.
  runtime::StdOut().WriteOut();
  EXPECT_EQ(Console.Output, "Zeichen: Zeichen: \xe4\r\n");
}

TEST_F(ConsoleTest, FailedWriteOutIsRaisedByTheNextWrite) {
  Console.Kind = platform::TOutputKind::Other;
  Console.WriteResult = platform::TIoResult::Failed(112);
  // Does not throw although the device would fail: the text only goes into the channel's buffer.
  WriteText(u"Zeichen: ");
  Console.PressKey(u'a');
  // The write-out before the wait fails here, but the key is still returned and the error stays
  // pending.
  EXPECT_EQ(ReadKeyChar(), u'a');
  try {
    WriteText(u"a");
    FAIL() << "the write must fail";
  } catch (const EInOutError& Failure) {
    EXPECT_EQ(Failure.ErrorCode(), 112);
  }
}

TEST_F(ConsoleTest, StartedFromExplorerOnlyWhenEveryCheckSaysSo) {
  const platform::TParentProcess Explorer{true, true, u"C:\\Windows\\explorer.exe"};
  // Changes one field of a copy of the accepted parent, so that a case expecting false can fail
  // the check for that reason only.
  const auto With = [&Explorer](auto Change) {
    platform::TParentProcess Parent = Explorer;
    Change(Parent);
    return std::optional<platform::TParentProcess>(Parent);
  };
  // The image's file name is compared by length first, then letter by letter in upper case.
  // "C:\explorer.exe\cmd.exe" yields cmd.exe, 7 characters against 12, and "explorer.exe.old" has
  // 16, so both are refused.
  const struct {
    const char* Name;
    std::optional<platform::TParentProcess> Parent;
    bool InputIsConsole;
    TOutputKind Output;
    bool Expected;
  } Cases[] = {
      {"Explorer", Explorer, true, TOutputKind::Console, true},
      {"any letter case", With([](auto& P) { P.Image = u"C:\\WINDOWS\\EXPLORER.EXE"; }), true, TOutputKind::Console, true},
      {"another folder", With([](auto& P) { P.Image = u"D:\\Starter\\Explorer.Exe"; }), true, TOutputKind::Console, true},
      {"the parent has ended", With([](auto& P) { P.Running = false; }), true, TOutputKind::Console, false},
      {"its id reused", With([](auto& P) { P.CreatedBefore = false; }), true, TOutputKind::Console, false},
      {"cmd", With([](auto& P) { P.Image = u"C:\\Windows\\System32\\cmd.exe"; }), true, TOutputKind::Console, false},
      {"a folder named so", With([](auto& P) { P.Image = u"C:\\explorer.exe\\cmd.exe"; }), true, TOutputKind::Console, false},
      {"a longer name", With([](auto& P) { P.Image = u"C:\\Windows\\explorer.exe.old"; }), true, TOutputKind::Console, false},
      {"cannot be told", std::nullopt, true, TOutputKind::Console, false},
      {"input redirected", Explorer, false, TOutputKind::Console, false},
      {"output to NUL", Explorer, true, TOutputKind::CharDevice, false},
      {"output to a file", Explorer, true, TOutputKind::Other, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The cases share one fake, so each sets all three inputs of the decision.
    Fake.System.Parent = Case.Parent;
    Console.InputIsConsole = Case.InputIsConsole;
    Console.Kind = Case.Output;
    EXPECT_EQ(StartedFromExplorer(), Case.Expected);
  }
}

TEST_F(ConsoleTest, FinalizationPausesForOneKeyTypedAfterItsLine) {
  Fake.System.Parent = platform::TParentProcess{true, true, u"C:\\Windows\\explorer.exe"};
  Console.InputMode = 0x2F7;
  Console.OutputMode = 0x6;  // left in raw output by a failure
  Console.PressKey(u'v');    // typed before the pause: not its key
  // These records arrive only once the input has been discarded, so they stand for keys typed
  // after the pause's line was shown.
  Console.RecordsAfterDiscard = {{kKeyEvent, false, u'\u201e', kAltKey}, {kKeyEvent, true, u'n'}};
  KonsoleFinalization();
  // Two writes: the prompt without a line end, and the CR LF only after the key. Both go to the
  // console because SetRawOutput(false) and the text come before the wait.
  EXPECT_EQ(Console.ConsoleWrites,
            (std::vector<std::u16string>{u"Weiter mit einer beliebigen Taste . . .", u"\r\n"}));
  EXPECT_EQ(Console.InputDiscards, 1);
  EXPECT_EQ(Console.InputModeAtRead, 0xF7u);
  EXPECT_EQ(Console.InputMode, 0x2F7u);
  EXPECT_TRUE(Console.Records.empty()) << "the Alt release was the key, the rest discarded";
}

TEST_F(ConsoleTest, FinalizationPauseEndsWithTheConsolesInput) {
  for (const platform::TIoResult End : {platform::TIoResult::EndOfInput(), platform::TIoResult::Failed(31)}) {
    SCOPED_TRACE(End.Code);
    TFakePlatform Run;
    Run.System.Parent = platform::TParentProcess{true, true, u"C:\\Windows\\explorer.exe"};
    // No records are queued, so the first read already gives End. The pause ignores how the wait
    // ended and still writes its CR LF.
    Run.Console.RecordsEnd = End;
    KonsoleFinalization();
    EXPECT_EQ(Run.Console.ConsoleWrites,
              (std::vector<std::u16string>{u"Weiter mit einer beliebigen Taste . . .", u"\r\n"}));
  }
}

TEST_F(ConsoleTest, FinalizationWithoutExplorerDoesNothing) {
  Console.PressKey(u'v');
  KonsoleFinalization();
  EXPECT_TRUE(Console.ConsoleWrites.empty());
  EXPECT_EQ(Console.InputDiscards, 0);
  // The press and the release that PressKey queued are both still there: nothing was read or
  // discarded.
  EXPECT_EQ(Console.Records.size(), 2u);
}

TEST_F(ConsoleTest, FinalizationNeverFails) {
  Fake.System.Parent = platform::TParentProcess{true, true, u"explorer.exe"};
  Console.WriteResult = platform::TIoResult::Failed(6);
  KonsoleFinalization();
  // The prompt's failed write throws before DiscardInput, and KonsoleFinalization swallows the
  // exception. So there is one write, no discard and no closing CR LF.
  EXPECT_EQ(Console.Writes, 1);
  EXPECT_EQ(Console.InputDiscards, 0);
}

}  // namespace console::test
