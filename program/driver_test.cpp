#include "program/driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "program/run_state.h"
#include "program/version.h"
#include "runtime/exceptions.h"
#include "runtime/output_channel.h"
#include "runtime/process.h"
#include "tests/support/fake_platform.h"
#include "text/utf8.h"

namespace program::test {

using platform::test::TFakePlatform;

namespace {
// The first and last line ends are StartUp's own empty lines. The version comes from
// kProgramVersion, so a new release leaves the tests that use this text unchanged.
const std::u16string kBanner = std::u16string(u"\r\nzeichenwert.exe V")
                                   .append(kProgramVersion)
                                   .append(u" (K7.1)\r\n"
                                           u"zeichenwert-Projekt, Freie Software 2009-2019\r\n"
                                           u"    E-Mail: zeichenwert@example.org, Internet: "
                                           u"https://zeichenwert.example.org\r\n"
                                           u"\r\n");

// Passes the same three callbacks as RunProgram. With only the program name in ArgV, the character
// is taken from the keyboard.
int RunWithFakes() {
  static char Name[] = "zeichenwert";
  static char* ArgV[] = {Name, nullptr};
  return runtime::RunMain(1, ArgV, console::KonsoleStartUp, MainSequence, console::KonsoleFinalization);
}
}  // namespace

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fake.Console.Kind = platform::TOutputKind::CharDevice;
    // Differs from the mode 1 that the program sets, so a restored mode can be told from one left
    // behind.
    Fake.System.ErrorMode = 0x8003;
  }
  TFakePlatform Fake;
};

TEST_F(DriverTest, KeyboardRunPrintsBannerPromptAndReport) {
  Fake.Console.PressKey(u'ä');
  EXPECT_EQ(RunWithFakes(), 0);
  // The key is 0xE4 and is echoed unchanged. The report then maps it to 132, which is 0x84, so a
  // character device receives U+0084 between the quotes.
  EXPECT_EQ(Fake.Console.OutputText(),
            kBanner + u"Zeichen: ä\r\nDas Zeichen \"\u0084\" hat den ASCII-Wert 132.\r\n");
  EXPECT_EQ(Fake.System.Beeps, 0);
  EXPECT_EQ(Fake.Console.ErrorText, u"");
}

TEST_F(DriverTest, ErrorModeIsExactlyFailCriticalErrorsAndRestoredAtTheEnd) {
  Fake.Console.PressKey(u'a');
  RunWithFakes();
  // One call comes from MainSequence and one from RestoreErrorMode; a third would mean that
  // something else touches the mode.
  ASSERT_EQ(Fake.System.ErrorModesSet.size(), 2u);
  EXPECT_EQ(Fake.System.ErrorModesSet[0], 1u);
  EXPECT_EQ(Fake.System.ErrorModesSet[1], 0x8003u);
}

TEST_F(DriverTest, StartUpResetsTheRunState) {
  Indatei = u"alt.txt";
  Position = 5;
  Zeichen = 9;
  StartUp();
  EXPECT_TRUE(Indatei.empty());
  EXPECT_EQ(Position, 0);
  EXPECT_EQ(Zeichen, 0);
  EXPECT_EQ(Fake.Console.OutputText(), kBanner);
}

// The one test that names the release itself: a version set by mistake in project()
// shows here, and a new release changes this text with it.
TEST_F(DriverTest, BannerNamesThisRelease) {
  StartUp();
  EXPECT_EQ(Fake.Console.OutputText(),
            u"\r\n"
            u"zeichenwert.exe V1.11 (K7.1)\r\n"
            u"zeichenwert-Projekt, Freie Software 2009-2019\r\n"
            u"    E-Mail: zeichenwert@example.org, Internet: https://zeichenwert.example.org\r\n"
            u"\r\n");
}

TEST_F(DriverTest, FailureInTheBannerIsOneLineAndStopsTheSequence) {
  Fake.Console.Kind = platform::TOutputKind::CharDevice;
  Fake.Console.WriteResult = platform::TIoResult::Failed(5);
  Fake.Console.FirstFailingWrite = 2;  // the banner's first line
  Fake.Console.LastFailingWrite = 2;
  Fake.Console.PressKey(u'a');
  // The failed write makes the run fail: its report is on standard error.
  EXPECT_EQ(RunWithFakes(), 1);
  EXPECT_EQ(Fake.Console.OutputText(), u"\r\n\r\nEInOutError: Dateizugriff verweigert\r\n");
  EXPECT_NE(Fake.Console.ErrorText.find(u".\r\nDateizugriff verweigert.\r\n\r\n"), std::u16string::npos);
  EXPECT_EQ(Fake.System.Beeps, 1);
  EXPECT_EQ(Fake.Console.Records.size(), 2u) << "no key may be read after the failure";
}

TEST_F(DriverTest, ExhaustedMemoryIsReportedAsEOutOfMemory) {
  // The bad_alloc is thrown while the prompt waits. CallTranslatingBadAlloc turns it into an
  // Exception, which the handler in MainSequence can catch; the line end after the prompt is
  // ReportFailure's.
  Fake.Console.ReadThrowsBadAlloc = true;
  EXPECT_EQ(RunWithFakes(), 0);
  EXPECT_EQ(Fake.Console.OutputText(),
            kBanner + u"Zeichen: \r\nEOutOfMemory: Zu wenig Arbeitsspeicher\r\n");
}

TEST_F(DriverTest, FailureInsideTheHandlerEscapesWithExitCode1) {
  // With this kind, StartUp's first write fails and so does the first write of ReportFailure. The
  // second failure is thrown from the handler, outside the try block, and so reaches RunMain.
  Fake.Console.Kind = platform::TOutputKind::Unknown;
  EXPECT_EQ(RunWithFakes(), 1);
  const std::u16string Report = Fake.Console.ErrorText;
  // A result of 0 from rfind started at index 0 means the report begins with this text; what
  // follows "bei " is left open.
  EXPECT_EQ(Report.rfind(u"Exception EInOutError in Modul zeichenwert.exe bei ", 0), 0u) << text::Utf16ToUtf8(Report);
  EXPECT_NE(Report.find(u".\r\nE/A-Fehler 105.\r\n\r\n"), std::u16string::npos);
  EXPECT_EQ(Fake.Console.Output, "");
  // The exit procedure still runs.
  ASSERT_EQ(Fake.System.ErrorModesSet.size(), 2u);
  EXPECT_EQ(Fake.System.ErrorModesSet[1], 0x8003u);
}

namespace {
/// How many reports of an uncaught failure Text holds.
int ReportCount(const std::u16string& Text) {
  int Count = 0;
  for (std::size_t At = Text.find(u"Exception "); At != std::u16string::npos; At = Text.find(u"Exception ", At + 1)) {
    ++Count;
  }
  return Count;
}
}  // namespace

// A file on a full disk, or a pipe whose reader has gone: the first failed write is
// in the banner, in the report line or in the final write-out, and every write after
// it fails as well. Whatever was written before stays; the run never ends as a success.
TEST_F(DriverTest, AFailedWriteAtAnyPointEndsTheRunWithExitCode1) {
  Fake.Console.Kind = platform::TOutputKind::Other;
  Fake.System.Files[u"brief.txt"] = "Hallo";
  Fake.System.Arguments = {u"brief.txt", u"3"};
  // A long program name moves the report line across the second buffer's end.
  Fake.System.ProgramName = std::u16string(70, u'z') + u".exe";
  ASSERT_EQ(RunWithFakes(), 0);
  const std::string Whole = Fake.Console.Output;
  const std::size_t ReportAt = Whole.find("Das Zeichen");
  ASSERT_EQ(Fake.Console.Writes, 3);
  ASSERT_LT(ReportAt, 2 * runtime::TOutputChannel::kBufferSize);
  ASSERT_GT(Whole.size(), 2 * runtime::TOutputChannel::kBufferSize);

  const struct {
    const char* Where;
    int Write;
    int Beeps;  ///< on a full disk: the driver's handler, the lookup's, or none
  } kPoints[] = {{"the banner", 1, 1}, {"the report", 2, 1}, {"the final write-out", 3, 0}};
  for (const int Code : {112, 232, 233}) {
    for (const auto& Point : kPoints) {
      SCOPED_TRACE(std::string(Point.Where) + ", error " + std::to_string(Code));
      TFakePlatform Run;
      Run.Console.Kind = platform::TOutputKind::Other;
      Run.System.Files = Fake.System.Files;
      Run.System.Arguments = Fake.System.Arguments;
      Run.System.ProgramName = Fake.System.ProgramName;
      Run.Console.WriteResult = platform::TIoResult::Failed(Code);
      Run.Console.FirstFailingWrite = Point.Write;
      EXPECT_EQ(RunWithFakes(), 1);
      EXPECT_EQ(Run.Console.Output, Whole.substr(0, static_cast<std::size_t>(Point.Write - 1) *
                                                       runtime::TOutputChannel::kBufferSize));
      if (runtime::IsReaderGone(Code)) {
        // A pipe whose reader has gone: quietly.
        EXPECT_EQ(Run.Console.ErrorText, u"");
        EXPECT_EQ(Run.System.Beeps, 0);
      } else {
        EXPECT_EQ(ReportCount(Run.Console.ErrorText), 1) << text::Utf16ToUtf8(Run.Console.ErrorText);
        EXPECT_EQ(Run.Console.ErrorText.rfind(u"Exception EInOutError in Modul " + Run.System.ProgramName + u" bei ", 0),
                  0u);
        EXPECT_NE(Run.Console.ErrorText.find(u".\r\nE/A-Fehler 112.\r\n\r\n"), std::u16string::npos);
        EXPECT_EQ(Run.System.Beeps, Point.Beeps);
      }
      // The exit procedure runs all the same.
      EXPECT_EQ(Run.System.ErrorModesSet.size(), 2u);
    }
  }
}

// /dev/full: every write fails at once, the driver's handler's too, so the failure
// escapes; the end of the run tells it no second time.
TEST_F(DriverTest, AFailureThatEscapesTheHandlerIsReportedOnce) {
  for (const auto Kind : {platform::TOutputKind::CharDevice, platform::TOutputKind::Unknown}) {
    SCOPED_TRACE(static_cast<int>(Kind));
    TFakePlatform Run;
    Run.Console.Kind = Kind;
    Run.Console.WriteResult = platform::TIoResult::Failed(112);
    Run.System.Arguments = {u"/?"};
    EXPECT_EQ(RunWithFakes(), 1);
    EXPECT_EQ(ReportCount(Run.Console.ErrorText), 1) << text::Utf16ToUtf8(Run.Console.ErrorText);
    EXPECT_EQ(Run.System.Beeps, 1);
  }
}

TEST_F(DriverTest, BufferedOutputIsWrittenOutAtTheEnd) {
  Fake.Console.Kind = platform::TOutputKind::Other;
  Fake.Console.PressKey(u'a');
  RunWithFakes();
  // The text is read without closing the output first, so it is complete only if the runtime frame
  // has written the buffer out before returning.
  EXPECT_EQ(Fake.Console.OutputText(),
            kBanner + u"Zeichen: a\r\nDas Zeichen \"a\" hat den ASCII-Wert 97.\r\n");
}

TEST_F(DriverTest, VirtualTerminalConsoleShowsTheClassicScreenAndKeepsItsModes) {
  // As Windows Terminal starts a program: processed output, wrap at the line end and
  // virtual-terminal processing on; processed input among the input bits.
  Fake.Console.Kind = platform::TOutputKind::Console;
  Fake.Console.OutputMode = 0x7;
  Fake.Console.InputMode = 0x1F7;
  Fake.Console.PressKey(u'\r');
  EXPECT_EQ(RunWithFakes(), 0);
  // Ctrl+C at the prompt ends the run with the output mode found there.
  EXPECT_EQ(Fake.Console.OutputModeAtRead, 0x7u);
  EXPECT_EQ(Fake.Console.OutputMode, 0x7u);
  EXPECT_EQ(Fake.Console.InputMode, 0x1F7u);
  // Processed output alone is switched; the echo and the report in raw output.
  for (const std::uint32_t Mode : Fake.Console.OutputModesSet) {
    EXPECT_EQ(Mode & platform::kVirtualTerminalOutput, platform::kVirtualTerminalOutput);
  }
  // Adds one for each write made with the processed bit clear. A count above two would mean that a
  // line end was also written raw and no longer ended its line.
  int RawWrites = 0;
  for (const std::uint32_t Mode : Fake.Console.WriteModes) RawWrites += (Mode & platform::kProcessedMode) == 0;
  EXPECT_EQ(RawWrites, 2);
  EXPECT_EQ(Fake.Console.OutputText(),
            kBanner + u"Zeichen: \u266a\r\nDas Zeichen \"\u266a\" hat den ASCII-Wert 13.\r\n");
}

namespace {
constexpr std::u16string_view kPause = u"Weiter mit einer beliebigen Taste . . .\r\n";
const platform::TParentProcess kExplorer{true, true, u"C:\\Windows\\explorer.exe"};
}  // namespace

TEST_F(DriverTest, StartedFromExplorerTheRunEndsWithAPauseAndItsOwnExitCode) {
  Fake.Console.Kind = platform::TOutputKind::Console;
  Fake.System.Parent = kExplorer;
  Fake.Console.PressKey(u'\u00e4');
  // This key becomes available only after the input has been discarded, so a key pressed earlier
  // in the run cannot end the pause.
  Fake.Console.RecordsAfterDiscard = {{platform::kKeyEvent, true, u' '}};
  EXPECT_EQ(RunWithFakes(), 0);
  EXPECT_EQ(Fake.Console.OutputText(),
            kBanner + u"Zeichen: \u00e4\r\nDas Zeichen \"\u00e4\" hat den ASCII-Wert 132.\r\n" +
                std::u16string(kPause));
  EXPECT_EQ(Fake.Console.InputDiscards, 1);
  EXPECT_TRUE(Fake.Console.Records.empty()) << "the pause waits for a key";
}

TEST_F(DriverTest, ThePauseComesAfterTheReportOfAnUncaughtFailure) {
  // The banner's first line and the failure line fail: the failure escapes.
  Fake.Console.Kind = platform::TOutputKind::Console;
  Fake.System.Parent = kExplorer;
  Fake.Console.WriteResult = platform::TIoResult::Failed(5);
  // The failures stop after write 2, so the pause text can still be written and is the only
  // output. The second failure hits ReportFailure itself, hence exit code 1.
  Fake.Console.LastFailingWrite = 2;
  Fake.Console.RecordsAfterDiscard = {{platform::kKeyEvent, true, u' '}};
  EXPECT_EQ(RunWithFakes(), 1);
  EXPECT_EQ(Fake.Console.OutputText(), kPause);
  // ErrorTextAtRead holds the error text as it stood when the key was read, which proves the order
  // and not just the presence of the report.
  EXPECT_NE(Fake.Console.ErrorTextAtRead.find(u"Exception EInOutError"), std::u16string::npos)
      << "the report is shown before the pause waits";
}

TEST_F(DriverTest, AnInterruptAtAnyMomentLeavesTheModesAsFound) {
  // Ctrl+C just before each call that the run makes of the console: around and inside
  // each change of a mode, in the wait, the echo, the report and the pause. The
  // handler runs on a thread of its own while the program goes on, and the process
  // may end at any moment after it: at each of them the modes are as found. Found:
  // virtual-terminal input on, as another program left it; processed output and
  // virtual-terminal processing on, as Windows Terminal starts a program.
  const platform::test::TModes Found{0x2F7, 0x7};
  const struct {
    const char* Name;
    std::vector<std::u16string> Arguments;
    std::u16string Report;
  } Runs[] = {
      {"a key, started from Explorer", {}, u"Zeichen: \u00e4\r\nDas Zeichen \"\u00e4\" hat den ASCII-Wert 132.\r\n"},
      {"a file", {u"brief.txt", u"2"}, u"Das Zeichen \"a\" an Position 2 hat den ASCII-Wert 97.\r\n"},
  };
  for (const auto& Run : Runs) {
    SCOPED_TRACE(Run.Name);
    int Calls = 0;  // of the run without an interrupt
    bool HandlerRan = false;
    for (int At = 0; At <= Calls; ++At) {
      SCOPED_TRACE(At);
      TFakePlatform Fakes;
      platform::test::TFakeConsole& Console = Fakes.Console;
      Console.InputMode = Found.Input;
      Console.OutputMode = Found.Output;
      Console.PressKey(u'\u00e4');
      Console.RecordsAfterDiscard = {{platform::kKeyEvent, true, u' '}};
      Fakes.System.Parent = kExplorer;
      Fakes.System.Arguments = Run.Arguments;
      Fakes.System.Files[u"brief.txt"] = "Hallo";
      Console.InterruptAtCall = At;
      RunWithFakes();
      if (At == 0) {
        Calls = Console.Calls;
        EXPECT_EQ(Console.OutputText(), kBanner + Run.Report + std::u16string(kPause));
        EXPECT_TRUE(Console.ModesWhileEnding.empty());
      } else {
        EXPECT_FALSE(Console.ModesWhileEnding.empty()) << "no interrupt";
      }
      for (const platform::test::TModes& Modes : Console.ModesWhileEnding) {
        EXPECT_EQ(Modes, Found);
      }
      EXPECT_EQ((platform::test::TModes{Console.InputMode, Console.OutputMode}), Found) << "at the end";
      EXPECT_EQ(Console.LockMisuses, 0);
      HandlerRan = HandlerRan || Console.HandlerRan;
    }
    EXPECT_TRUE(HandlerRan) << "the handler never ran";
  }
}

TEST_F(DriverTest, StartedAnyOtherWayTheRunEndsAtOnce) {
  Fake.Console.Kind = platform::TOutputKind::Console;
  Fake.System.Parent = platform::TParentProcess{true, true, u"C:\\Windows\\System32\\cmd.exe"};
  Fake.Console.PressKey(u'a');
  // A key is on offer as in the Explorer test, so a pause started by mistake would show up as
  // extra text and a discard rather than hang.
  Fake.Console.RecordsAfterDiscard = {{platform::kKeyEvent, true, u' '}};
  EXPECT_EQ(RunWithFakes(), 0);
  EXPECT_EQ(Fake.Console.OutputText(), kBanner + u"Zeichen: a\r\nDas Zeichen \"a\" hat den ASCII-Wert 97.\r\n");
  EXPECT_EQ(Fake.Console.InputDiscards, 0);
}

}  // namespace program::test
