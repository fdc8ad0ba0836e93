/*
 * Drives the main sequence through the real runtime frame against a fake console and system, then
 * compares the text, beeps, error modes and exit code they recorded. The kind of output set before
 * a run decides how characters come out: raw codes on a character device, symbols on a console.
 * Failures are injected by write number, which ties those tests to the order of writes in StartUp
 * and ReportFailure. The later tests cover the pause that depends on the parent process.
 */
#include "program/driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "program/run_state.h"
#include "program/version.h"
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
  // Write 1 is StartUp's empty line and still succeeds. Its line end and the one ReportFailure
  // puts before the message are the two that open the expected output.
  Fake.Console.FirstFailingWrite = 2;  // the banner's first line
  Fake.Console.LastFailingWrite = 2;
  Fake.Console.PressKey(u'a');
  // The failure is handled inside MainSequence, so the exit code stays 0.
  EXPECT_EQ(RunWithFakes(), 0);
  EXPECT_EQ(Fake.Console.OutputText(), u"\r\n\r\nEInOutError: Dateizugriff verweigert\r\n");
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
