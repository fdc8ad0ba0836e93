// The POSIX console device against the real system: standard input and output
// pointed at files, pipes, devices and a pseudo-terminal. The keys themselves are
// decoded by text/key_decoder, whose table runs without a terminal; here only what a
// terminal shows: its modes, keys typed ahead, the input discarded after a key.
#include "platform/console_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/terminal.h"
#include "platform/posix/test_support.h"
#include "text/utf8.h"

namespace platform::posix::test {

using namespace std::string_literals;

namespace {
std::string Utf8(std::u16string_view Text) { return text::Utf16ToUtf8(Text); }
}  // namespace

// ---------------------------------------------------------------------------
// Standard output.

TEST(PosixOutput, KindFollowsWhatStandardOutputIs) {
  TTempDir Dir;
  WriteFile(Dir / "out.txt", "");
  const int File = open((Dir / "out.txt").c_str(), O_WRONLY);
  const int Null = open("/dev/null", O_WRONLY);
  const int Pipe = PipeWith("");
  TPty Pty;
  const struct {
    const char* What;
    int Target;
    TOutputKind Kind;
  } kCases[] = {
      {"file", File, TOutputKind::Other},
      {"pipe", Pipe, TOutputKind::Other},
      {"/dev/null", Null, TOutputKind::CharDevice},
      {"terminal", Pty.Slave(), TOutputKind::Console},
      {"closed", -1, TOutputKind::Unknown},
  };
  for (const auto& Case : kCases) {
    TOutputKind Kind;
    {
      const TRedirect Out(1, Case.Target);
      Kind = RealConsoleDevice().OutputKind();
    }
    EXPECT_EQ(static_cast<int>(Kind), static_cast<int>(Case.Kind)) << Case.What;
  }
  close(File);
  close(Null);
  close(Pipe);
}

TEST(PosixOutput, ATerminalShowsTheConsoleTextInUtf8) {
  // The output channel has put the symbols in; the terminal gets the text as it is.
  const std::u16string Text = u"a\x07\u2190[2J\u00e4\U0001F600 \xA0"s;
  TPty Pty;
  std::optional<std::uint32_t> Mode;
  TIoResult Result;
  {
    const TRedirect Out(1, Pty.Slave());
    Mode = RealConsoleDevice().GetMode(TStdHandle::Output);
    Result = RealConsoleDevice().WriteConsoleText(Text);
  }
  EXPECT_EQ(Mode, kProcessedMode);  // processed output is on at the start
  EXPECT_EQ(Result, TIoResult::Done());
  EXPECT_EQ(Pty.Shown(), Utf8(Text));
}

TEST(PosixOutput, TheRuntimeReportOnATerminalShowsControlCharactersAsGlyphs) {
  // The report names the program's file, whose name may hold an escape sequence.
  const std::u16string Text = u"x\x1B[2J\x9B\a.";
  TPty Pty;
  {
    const TRedirect Err(2, Pty.Slave());
    RealConsoleDevice().WriteErrorText(Text);
  }
  EXPECT_EQ(Pty.Shown(), Utf8(u"x←[2Jø\a."));
  // Elsewhere its bytes are kept.
  int Ends[2];
  ASSERT_EQ(pipe(Ends), 0);
  {
    const TRedirect Err(2, Ends[1]);
    RealConsoleDevice().WriteErrorText(Text);
  }
  close(Ends[1]);
  char Buffer[64];
  const ssize_t Got = read(Ends[0], Buffer, sizeof Buffer);
  close(Ends[0]);
  EXPECT_EQ(std::string(Buffer, static_cast<std::size_t>(std::max<ssize_t>(Got, 0))), Utf8(Text));
}

TEST(PosixOutput, OutputModeBelongsToTerminalsOnly) {
  const int Null = open("/dev/null", O_WRONLY);
  std::optional<std::uint32_t> Mode = 0;
  std::string Encoded;
  {
    const TRedirect Out(1, Null);
    Mode = RealConsoleDevice().GetMode(TStdHandle::Output);
    // /dev/null is a character device, but no terminal: raw output cannot be set
    // there, and the bytes go out as they are.
    RealConsoleDevice().SetMode(TStdHandle::Output, 0);
    Encoded = RealConsoleDevice().Encode(u"\r\n\x1B[2J\x9B", TOutputKind::CharDevice);
  }
  close(Null);
  EXPECT_EQ(Mode, std::nullopt);
  EXPECT_EQ(Encoded, "\r\n\x1B[2J\xC2\x9B");
}

TEST(PosixOutput, WriteOutputWritesEverythingOrGivesTheErrorCode) {
  TTempDir Dir;
  WriteFile(Dir / "out.txt", "");
  const int File = open((Dir / "out.txt").c_str(), O_WRONLY);
  const std::string Bytes(100000, 'x');
  TIoResult Result;
  {
    const TRedirect Out(1, File);
    Result = RealConsoleDevice().WriteOutput(Bytes.data(), Bytes.size());
  }
  close(File);
  EXPECT_EQ(Result, TIoResult::Done());
  EXPECT_EQ(std::filesystem::file_size(Dir / "out.txt"), Bytes.size());

  // A full disk.
  const int Full = open("/dev/full", O_WRONLY);
  ASSERT_GE(Full, 0);
  {
    const TRedirect Out(1, Full);
    Result = RealConsoleDevice().WriteOutput("abc", 3);
  }
  close(Full);
  EXPECT_EQ(Result, TIoResult::Failed(112));  // ERROR_DISK_FULL

  // A pipe whose reader has gone.
  struct sigaction Ignore {};
  struct sigaction Previous {};
  Ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &Ignore, &Previous);
  int Ends[2];
  ASSERT_EQ(pipe(Ends), 0);
  close(Ends[0]);
  {
    const TRedirect Out(1, Ends[1]);
    Result = RealConsoleDevice().WriteOutput("abc", 3);
  }
  close(Ends[1]);
  sigaction(SIGPIPE, &Previous, nullptr);
  EXPECT_EQ(Result, TIoResult::Failed(233));  // ERROR_PIPE_NOT_CONNECTED
}

TEST(PosixOutput, AWriteThatWouldBlockWaitsAndLeavesTheDescriptorNonBlocking) {
  // A pipe left non-blocking and full: the write waits until a reader makes room.
  int Ends[2];
  ASSERT_EQ(pipe(Ends), 0);
  ASSERT_EQ(fcntl(Ends[1], F_SETFL, fcntl(Ends[1], F_GETFL) | O_NONBLOCK), 0);
  std::string Full;
  for (const std::string Piece(4096, 'f');;) {
    const ssize_t Written = write(Ends[1], Piece.data(), Piece.size());
    if (Written <= 0) break;
    Full.append(Piece, 0, static_cast<std::size_t>(Written));
  }
  ASSERT_EQ(errno, EAGAIN);
  std::string Read;
  std::thread Reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char Buffer[4096];
    while (Read.size() < Full.size() + 3) {
      const ssize_t Got = read(Ends[0], Buffer, sizeof Buffer);
      if (Got <= 0) break;
      Read.append(Buffer, static_cast<std::size_t>(Got));
    }
  });
  TIoResult Result;
  {
    const TRedirect Out(1, Ends[1]);
    Result = RealConsoleDevice().WriteOutput("abc", 3);
  }
  Reader.join();
  EXPECT_EQ(Result, TIoResult::Done());
  EXPECT_EQ(Read, Full + "abc");
  EXPECT_NE(fcntl(Ends[1], F_GETFL) & O_NONBLOCK, 0);
  close(Ends[0]);
  close(Ends[1]);
}

// ---------------------------------------------------------------------------
// Standard input as a stream.

namespace {
/// Every result of ReadStreamChar until the end of Input: the code units read, then
/// the result that ended the reading.
std::pair<std::u16string, TIoResult> ReadStream(int Source) {
  std::u16string Chars;
  TIoResult Result;
  const TRedirect In(0, Source);
  for (int i = 0; i < 20; ++i) {
    char16_t Char = 0;
    Result = RealConsoleDevice().ReadStreamChar(Char);
    if (!Result.IsDone()) break;
    Chars += Char;
  }
  return {Chars, Result};
}
}  // namespace

TEST(PosixStreamInput, DecodesCharacterByCharacterUntilTheEnd) {
  // The whole table of byte sequences is the stream decoder's (text/key_decoder).
  const struct {
    std::string Bytes;
    std::u16string Chars;
  } kCases[] = {
      {"", u""},
      {"\xC3\xA4" "b\0"s, u"äb\0"s},
      {"\xC3" "A", u"\xC3" "A"},  // the byte after a broken sequence is read again
      {"\xF0\x9F\x98\x80!", u"\xD83D!"},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(::testing::PrintToString(Case.Bytes));
    const int Pipe = PipeWith(Case.Bytes);
    ASSERT_GE(Pipe, 0);
    const auto [Chars, Result] = ReadStream(Pipe);
    close(Pipe);
    EXPECT_EQ(Chars, Case.Chars);
    EXPECT_EQ(Result, TIoResult::EndOfInput());
  }
}

TEST(PosixStreamInput, TakesNoByteOfAFileBeyondTheCharacter) {
  TTempDir Dir;
  WriteFile(Dir / "in.txt", "\xC3\xA4\xE2\x82" "A");
  const int File = open((Dir / "in.txt").c_str(), O_RDONLY);
  std::vector<std::pair<char16_t, off_t>> Steps;
  {
    const TRedirect In(0, File);
    for (int i = 0; i < 4; ++i) {
      char16_t Char = 0;
      if (!RealConsoleDevice().ReadStreamChar(Char).IsDone()) break;
      Steps.emplace_back(Char, lseek(0, 0, SEEK_CUR));
    }
  }
  close(File);
  const std::vector<std::pair<char16_t, off_t>> Expected = {
      {u'ä', 2}, {0xE2, 3}, {0x82, 4}, {u'A', 5}};
  EXPECT_EQ(Steps, Expected);
}

TEST(PosixStreamInput, ReportsAReadErrorByItsCode) {
  const auto [Chars, Result] = ReadStream(-1);
  EXPECT_EQ(Chars, u"");
  EXPECT_EQ(Result, TIoResult::Failed(6));  // ERROR_INVALID_HANDLE
}

// ---------------------------------------------------------------------------
// Standard input as a terminal.

namespace {
/// Ends the use of the terminal that a test began, as the exit of the program does.
class PosixTerminalInput : public ::testing::Test {
 protected:
  void TearDown() override { EndTerminalUse(); }
};

/// Types Keys as soon as a key read has put the terminal into key mode (keys typed
/// before are taken by the terminal's line editing).
std::thread TypeWhenReading(const TPty& Pty, std::string Keys) {
  return std::thread([&Pty, Keys = std::move(Keys)] {
    for (int i = 0; i < 5000 && (Pty.Settings().c_lflag & ICANON) != 0; ++i) usleep(1000);
    Pty.Type(Keys);
  });
}

/// The characters of Count key records read from the terminal.
std::u16string ReadKeys(const TPty& Pty, std::size_t Count) {
  std::u16string Chars;
  const TRedirect In(0, Pty.Slave());
  for (std::size_t i = 0; i < Count; ++i) {
    TInputRecord Record;
    if (!RealConsoleDevice().ReadInputRecord(Record).IsTaken()) {
      ADD_FAILURE() << "no record";
      break;
    }
    EXPECT_EQ(Record.EventType, kKeyEvent);
    EXPECT_TRUE(Record.KeyDown);
    Chars += Record.UnicodeChar;
  }
  return Chars;
}
}  // namespace

TEST_F(PosixTerminalInput, ModeAndKeysBelongToTerminalsOnly) {
  const int Pipe = PipeWith("a");
  std::optional<std::uint32_t> Mode = 0;
  TRecordRead RecordRead;
  TIoResult StreamRead;
  char16_t Char = 0;
  {
    const TRedirect In(0, Pipe);
    Mode = RealConsoleDevice().GetMode(TStdHandle::Input);
    TInputRecord Record;
    RecordRead = RealConsoleDevice().ReadInputRecord(Record);
    // Nothing was taken: the stream still begins with the byte.
    StreamRead = RealConsoleDevice().ReadStreamChar(Char);
  }
  close(Pipe);
  EXPECT_EQ(Mode, std::nullopt);
  EXPECT_EQ(RecordRead, TRecordRead::NotConsole());
  EXPECT_EQ(StreamRead, TIoResult::Done());
  EXPECT_EQ(Char, u'a');
}

TEST_F(PosixTerminalInput, AHangUpDuringTheWaitEndsTheKeyRead) {
  // The key read itself tells the end or the failure of the terminal's input; it is
  // never taken for input that is no terminal, which would be read again as a stream.
  TPty Pty;
  std::thread Closer([&Pty] {
    for (int i = 0; i < 5000 && (Pty.Settings().c_lflag & ICANON) != 0; ++i) usleep(1000);
    Pty.HangUp();
  });
  TRecordRead Read;
  {
    const TRedirect In(0, Pty.Slave());
    TInputRecord Record;
    Read = RealConsoleDevice().ReadInputRecord(Record);
  }
  Closer.join();
  EXPECT_TRUE(Read.IsConsole);
  EXPECT_FALSE(Read.Io.IsDone());
}

TEST_F(PosixTerminalInput, ProcessedInputIsTheSignalKeys) {
  TPty Pty;
  std::optional<std::uint32_t> Initial;
  std::optional<std::uint32_t> AfterOff;
  tcflag_t FlagsOff = 0;
  tcflag_t FlagsOn = 0;
  {
    const TRedirect In(0, Pty.Slave());
    Initial = RealConsoleDevice().GetMode(TStdHandle::Input);
    RealConsoleDevice().SetMode(TStdHandle::Input, 0);
    FlagsOff = Pty.Settings().c_lflag;
    AfterOff = RealConsoleDevice().GetMode(TStdHandle::Input);
    RealConsoleDevice().SetMode(TStdHandle::Input, kProcessedMode);
    FlagsOn = Pty.Settings().c_lflag;
  }
  EXPECT_EQ(Initial, kProcessedMode);
  EXPECT_EQ(AfterOff, 0u);
  EXPECT_EQ(FlagsOff & ISIG, 0u);
  EXPECT_NE(FlagsOn & ISIG, 0u);
  // Only the signal keys change.
  EXPECT_EQ(FlagsOff | ISIG, FlagsOn);
}

TEST_F(PosixTerminalInput, ReadsWithTheTerminalInKeyModeAndPutsItBack) {
  TPty Pty;
  struct termios Before = Pty.Settings();
  std::atomic<bool> Seen{false};
  struct termios During {};
  // Enter is typed once the read has switched the terminal.
  std::thread Typist([&] {
    for (int i = 0; i < 2000 && !Seen; ++i) {
      const struct termios Now = Pty.Settings();
      if ((Now.c_lflag & ICANON) == 0) {
        During = Now;
        Seen = true;
      } else {
        usleep(1000);
      }
    }
    Pty.Type("\r");
  });
  char16_t Char = 0;
  TRecordRead Read;
  {
    const TRedirect In(0, Pty.Slave());
    TInputRecord Record;
    Read = RealConsoleDevice().ReadInputRecord(Record);
    Char = Record.UnicodeChar;
  }
  Typist.join();
  ASSERT_TRUE(Seen);
  EXPECT_EQ(Read, TRecordRead::Taken());
  EXPECT_EQ(Char, u'\r');
  EXPECT_EQ(During.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(During.c_lflag & ISIG, 0u);  // Ctrl+C still raises SIGINT
  EXPECT_EQ(During.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(During.c_cc[VMIN], 1);
  EXPECT_EQ(During.c_cc[VTIME], 0);
  EXPECT_EQ(During.c_cc[VSUSP], _POSIX_VDISABLE);
  EXPECT_EQ(During.c_cc[VQUIT], _POSIX_VDISABLE);
  EXPECT_EQ(During.c_cc[VINTR], Before.c_cc[VINTR]);
  EXPECT_EQ(Comparable(Pty.Settings()), Comparable(Before));
}

TEST_F(PosixTerminalInput, DecodesKeysAsTheTerminalSendsThem) {
  // What the terminal's settings decide: the erase key, and Enter as 13.
  TPty Pty;
  std::thread Typist = TypeWhenReading(Pty, "\x7F");
  EXPECT_EQ(ReadKeys(Pty, 1), u"\b");
  Typist.join();
  Typist = TypeWhenReading(Pty, "\xC3\xA4");
  EXPECT_EQ(ReadKeys(Pty, 1), u"ä");
  Typist.join();
}

TEST_F(PosixTerminalInput, WithProcessedInputOffCtrlCIsAKey) {
  TPty Pty;
  std::u16string Chars;
  {
    const TRedirect In(0, Pty.Slave());
    RealConsoleDevice().SetMode(TStdHandle::Input, 0);
  }
  std::thread Typist = TypeWhenReading(Pty, "\x03");
  Chars = ReadKeys(Pty, 1);
  Typist.join();
  EXPECT_EQ(Chars, u"\x03");
  EXPECT_EQ(Pty.Settings().c_lflag & ISIG, 0u);
}

TEST_F(PosixTerminalInput, AKeyWithACharacterDiscardsWhatWaitsBehindIt) {
  TPty Pty;
  // Typed ahead, before the read: the first key counts, the rest of it is gone.
  Pty.Type("\xC3\xA4" "bc\x1B[A");
  EXPECT_EQ(ReadKeys(Pty, 1), u"ä");
  EXPECT_EQ(Pty.Waiting(), "");
  // Typed ahead in key mode, a paste.
  std::thread Typist = TypeWhenReading(Pty, "aecho PASTED\r");
  EXPECT_EQ(ReadKeys(Pty, 1), u"a");
  Typist.join();
  EXPECT_EQ(Pty.Waiting(), "");
  // Keys typed afterwards are read as they come.
  Pty.Type("x");
  EXPECT_EQ(Pty.Waiting(), "x");
}

TEST_F(PosixTerminalInput, AMarkedPasteIsAnsweredFirstAndDiscardedToItsEnd) {
  TPty Pty;
  const char* Term = std::getenv("TERM");
  const std::string SavedTerm = Term != nullptr ? Term : "";
  setenv("TERM", "xterm", 1);
  const struct termios Before = Pty.Settings();
  // The start mark and the first characters; the rest comes later, after a pause.
  std::thread Typist = TypeWhenReading(Pty, "\x1B[200~abc");
  const std::u16string Keys = ReadKeys(Pty, 2);
  Typist.join();
  // Answered before the paste has ended, the terminal still without echo.
  EXPECT_EQ(Keys, u"\0a"s);
  EXPECT_EQ(Pty.Settings().c_lflag & (ICANON | ECHO), 0u);
  std::thread Rest([&Pty] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Pty.Type("def\recho LEAKED\r\x1B[201~");
  });
  {
    // The end of the run ends the wait: the paste is read to its end mark.
    const TRedirect In(0, Pty.Slave());
    EndTerminalUse();
  }
  Rest.join();
  EXPECT_EQ(Pty.Waiting(), "");
  EXPECT_EQ(Comparable(Pty.Settings()), Comparable(Before));
  EXPECT_EQ(Pty.Shown(), "\x1B[?2004h\x1B[?2004l");
  if (Term != nullptr) {
    setenv("TERM", SavedTerm.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

TEST_F(PosixTerminalInput, AKeyWithoutACharacterLeavesWhatFollows) {
  TPty Pty;
  Pty.Type("\x1B[A" "bc");
  EXPECT_EQ(ReadKeys(Pty, 2), u"\0b"s);
  EXPECT_EQ(Pty.Waiting(), "");
}

}  // namespace platform::posix::test
