// The POSIX services against the real system: files in a fresh temporary folder,
// standard input and output pointed at files, pipes, devices and a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/ansi_decoder.h"
#include "platform/console_device.h"
#include "platform/posix/ansi_code_page.h"
#include "platform/system.h"
#include "text/utf8.h"

using namespace std::string_literals;
using platform::kProcessedMode;
using platform::RealConsoleDevice;
using platform::RealSystem;
using platform::TOutputKind;
using platform::TStdHandle;

namespace {
/// A fresh folder, removed with everything in it at the end.
class TTempDir {
 public:
  TTempDir() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "zeichenwert-posix-XXXXXX").string();
    if (mkdtemp(Pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << errno;
    FPath = Pattern;
  }
  ~TTempDir() {
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  /// The path of Name in the folder, as bytes.
  std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

 private:
  std::string FPath;
};

void WriteFile(const std::string& Path, const std::string& Content) {
  FILE* File = std::fopen(Path.c_str(), "wb");
  ASSERT_NE(File, nullptr) << Path;
  std::fwrite(Content.data(), 1, Content.size(), File);
  std::fclose(File);
}

/// Points descriptor Fd at Target (or closes it, for Target -1) for its lifetime.
class TRedirect {
 public:
  TRedirect(int Fd, int Target) : FFd(Fd), FSaved(dup(Fd)) {
    std::fflush(nullptr);
    if (Target < 0) {
      close(Fd);
    } else {
      dup2(Target, Fd);
    }
  }
  ~TRedirect() {
    std::fflush(nullptr);
    dup2(FSaved, FFd);
    close(FSaved);
  }
  TRedirect(const TRedirect&) = delete;
  TRedirect& operator=(const TRedirect&) = delete;

 private:
  int FFd;
  int FSaved;
};

/// A pipe holding Content, its writing end closed: reading gives Content, then the end.
int PipeWith(const std::string& Content) {
  int Ends[2];
  if (pipe(Ends) != 0) return -1;
  if (write(Ends[1], Content.data(), Content.size()) != static_cast<ssize_t>(Content.size())) return -1;
  close(Ends[1]);
  return Ends[0];
}

/// A pseudo-terminal, not the process's controlling terminal.
class TPty {
 public:
  TPty() {
    FMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) {
      ADD_FAILURE() << "no pseudo-terminal: " << errno;
      return;
    }
    FSlave = open(ptsname(FMaster), O_RDWR | O_NOCTTY);
    struct termios Settings;
    tcgetattr(FSlave, &Settings);
    Settings.c_lflag |= ICANON | ECHO | ISIG;
    Settings.c_iflag |= ICRNL | IXON;
    Settings.c_cc[VERASE] = 0x7F;
    tcsetattr(FSlave, TCSANOW, &Settings);
  }
  ~TPty() {
    close(FSlave);
    close(FMaster);
  }
  TPty(const TPty&) = delete;
  TPty& operator=(const TPty&) = delete;

  int Slave() const { return FSlave; }
  void Type(const std::string& Keys) const {
    ASSERT_EQ(write(FMaster, Keys.data(), Keys.size()), static_cast<ssize_t>(Keys.size()));
  }
  struct termios Settings() const {
    struct termios Current {};
    tcgetattr(FSlave, &Current);
    return Current;
  }

 private:
  int FMaster = -1;
  int FSlave = -1;
};

/// The parts of the terminal settings that a program can change, comparable.
std::vector<unsigned long> Comparable(const struct termios& Settings) {
  std::vector<unsigned long> Fields = {Settings.c_iflag, Settings.c_oflag, Settings.c_cflag,
                                       Settings.c_lflag};
  for (const cc_t Char : Settings.c_cc) Fields.push_back(Char);
  return Fields;
}

std::string Hex(const std::u16string& Units) {
  std::string Text;
  char Part[8];
  for (const char16_t Unit : Units) {
    std::snprintf(Part, sizeof Part, " %04X", static_cast<unsigned>(Unit));
    Text += Part;
  }
  return Text;
}

std::string Utf8(std::u16string_view Text) { return text::Utf16ToUtf8(Text); }
}  // namespace

// ---------------------------------------------------------------------------
// Files.

TEST(PosixFiles, FileExistsFollowsLinksAndCountsNoDirectory) {
  TTempDir Dir;
  WriteFile(Dir / "brief.txt", "x");
  WriteFile(Dir / "*", "x");
  WriteFile(Dir / "\xFF\xFE.txt", "x");  // not UTF-8: reachable through the lossless form
  std::filesystem::create_directory(Dir / "ordner");
  std::filesystem::create_symlink(Dir / "brief.txt", Dir / "zum-brief");
  std::filesystem::create_symlink(Dir / "fehlt.txt", Dir / "ins-leere");
  std::filesystem::create_symlink(Dir / "ordner", Dir / "zum-ordner");
  ASSERT_EQ(mkfifo((Dir / "fifo").c_str(), 0600), 0);

  const struct {
    std::string Name;
    bool Exists;
  } kCases[] = {
      {Dir / "brief.txt", true},    {Dir / "*", true},
      {Dir / "\xFF\xFE.txt", true}, {Dir / "fifo", true},
      {Dir / "zum-brief", true},    {Dir / "ordner", false},
      {Dir / "zum-ordner", false},  {Dir / "ins-leere", false},
      {Dir / "fehlt.txt", false},   {Dir / "brief.txt/", false},
      {"", false},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(RealSystem().FileExists(text::Utf8ToUtf16Lossless(Case.Name)), Case.Exists);
  }
  // A NUL would cut the name short at the existing file in front of it.
  std::u16string WithNul = text::Utf8ToUtf16Lossless(Dir / "brief.txt");
  WithNul += u'\0';
  WithNul += u"x";
  EXPECT_FALSE(RealSystem().FileExists(WithNul));
}

TEST(PosixFiles, WholeFileArgumentIsAnyEntryButADirectory) {
  TTempDir Dir;
  WriteFile(Dir / "brief.txt", "x");
  std::filesystem::create_directory(Dir / "ordner");
  std::filesystem::create_symlink(Dir / "fehlt.txt", Dir / "ins-leere");
  std::filesystem::create_symlink(Dir / "ordner", Dir / "zum-ordner");
  const struct {
    std::string Name;
    bool Whole;
  } kCases[] = {
      {Dir / "brief.txt", true},  {Dir / "ins-leere", true},  {Dir / "ordner", false},
      {Dir / "zum-ordner", false}, {Dir / "fehlt.txt", false}, {"/?", false},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(RealSystem().IsWholeFileArgument(text::Utf8ToUtf16Lossless(Case.Name)), Case.Whole);
  }
}

TEST(PosixFiles, OpenFileReadsInBlocksThenEnds) {
  TTempDir Dir;
  const std::string Content = "Zeile 1\r\nZeile 2 \xC3\xA4\r\n";
  WriteFile(Dir / "\xC3\xA4.txt", Content);
  int ErrorCode = -1;
  const auto File = RealSystem().OpenFile(text::Utf8ToUtf16Lossless(Dir / "ä.txt"), ErrorCode);
  ASSERT_NE(File, nullptr);
  EXPECT_EQ(ErrorCode, 0);
  std::string Read;
  char Block[4];
  std::size_t Got = 0;
  int Reads = 0;
  do {
    ASSERT_EQ(File->Read(Block, sizeof Block, Got), 0);
    ASSERT_LE(Got, sizeof Block);
    Read.append(Block, Got);
  } while (Got != 0 && ++Reads < 100);
  EXPECT_EQ(Read, Content);
  // At the end every further read gives nothing.
  EXPECT_EQ(File->Read(Block, sizeof Block, Got), 0);
  EXPECT_EQ(Got, 0u);
}

TEST(PosixFiles, OpenFileGivesTheSystemsErrorCode) {
  TTempDir Dir;
  WriteFile(Dir / "brief.txt", "x");
  const struct {
    std::string Name;
    int Code;
  } kCases[] = {
      {Dir / "fehlt.txt", ENOENT},
      {Dir / "brief.txt/unter", ENOTDIR},
      {"", ENOENT},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(Case.Name);
    int ErrorCode = 0;
    EXPECT_EQ(RealSystem().OpenFile(text::Utf8ToUtf16Lossless(Case.Name), ErrorCode), nullptr);
    EXPECT_EQ(ErrorCode, Case.Code);
  }
  int ErrorCode = 0;
  std::u16string WithNul = text::Utf8ToUtf16Lossless(Dir / "brief.txt");
  WithNul += u'\0';
  EXPECT_EQ(RealSystem().OpenFile(WithNul, ErrorCode), nullptr);
  EXPECT_EQ(ErrorCode, ENOENT);
}

// ---------------------------------------------------------------------------
// Process services.

TEST(PosixProcess, ArgumentsKeepBytesThatAreNotUtf8) {
  // The process keeps them: they live as long as the process.
  static char Program[] = "/irgendwo/zeichenwert";
  static char Plain[] = "brief.txt";
  static char Umlaut[] = "\xC3\xA4rger";
  static char Broken[] = "a\xFF" "b";
  static char Empty[] = "";
  static char* ArgV[] = {Program, Plain, Umlaut, Broken, Empty, nullptr};
  platform::InitProcess(5, ArgV);
  const std::vector<std::u16string> Expected = {u"brief.txt", u"ärger", u"a\xDCFF" "b", u""};
  EXPECT_EQ(RealSystem().ProcessArguments(), Expected);
  // The program's own file, without its folder.
  EXPECT_EQ(RealSystem().ProgramFileName(), u"platform_test");
  // A write to a pipe without a reader now fails instead of ending the process.
  struct sigaction Current {};
  sigaction(SIGPIPE, nullptr, &Current);
  EXPECT_EQ(Current.sa_handler, SIG_IGN);
}

TEST(PosixProcess, ErrorModeIsKeptAndGivenBack) {
  const std::uint32_t Before = RealSystem().SetErrorMode(platform::kSemFailCriticalErrors);
  EXPECT_EQ(RealSystem().SetErrorMode(0x8003), platform::kSemFailCriticalErrors);
  EXPECT_EQ(RealSystem().SetErrorMode(Before), 0x8003u);
}

TEST(PosixProcess, UpperCaseIsUnicodeSimpleUpperCase) {
  EXPECT_EQ(RealSystem().UpperCase(u'h'), u'H');
  EXPECT_EQ(RealSystem().UpperCase(u'ä'), u'Ä');
  EXPECT_EQ(RealSystem().UpperCase(u'ß'), u'ß');
}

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
      {"terminal", Pty.Slave(), TOutputKind::CharDevice},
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

// The locale's character set stands in for the ANSI code page. These tests run
// under LC_ALL=C and again under LC_ALL=C.UTF-8.
TEST(PosixAnsiCodePage, LocaleCharsetFollowsLcAllThenLcCtypeThenLang) {
  const struct {
    const char* All;
    const char* Ctype;
    const char* Lang;
    bool Utf8;
  } Cases[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {"C.utf8", "C", "C", true},
      {"C", "C.UTF-8", "C.UTF-8", false},
      {"POSIX", nullptr, "C.UTF-8", false},
      {nullptr, "C.UTF-8", "C", true},
      {nullptr, "C", "C.UTF-8", false},
      {"", "", "C.UTF-8", true},  // empty counts as not set
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, nullptr, false},
      // A locale that is not installed: the C library falls back to C.
      {nullptr, nullptr, "xx_YY.UTF-8", false},
      {"xx_YY.UTF-8", nullptr, "C.UTF-8", false},
  };
  const char* const kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::pair<bool, std::string>> Saved;
  for (const char* Name : kNames) {
    const char* Value = std::getenv(Name);
    Saved.emplace_back(Value != nullptr, Value != nullptr ? Value : "");
  }
  const std::string ProcessLocale = std::setlocale(LC_ALL, nullptr);
  for (const auto& Case : Cases) {
    const char* const Values[] = {Case.All, Case.Ctype, Case.Lang};
    for (std::size_t k = 0; k < std::size(kNames); ++k) {
      if (Values[k] != nullptr) {
        setenv(kNames[k], Values[k], 1);
      } else {
        unsetenv(kNames[k]);
      }
    }
    EXPECT_EQ(platform::LocaleCharsetIsUtf8(), Case.Utf8)
        << "LC_ALL=" << (Case.All ? Case.All : "-") << " LC_CTYPE=" << (Case.Ctype ? Case.Ctype : "-")
        << " LANG=" << (Case.Lang ? Case.Lang : "-");
  }
  for (std::size_t k = 0; k < std::size(kNames); ++k) {
    if (Saved[k].first) {
      setenv(kNames[k], Saved[k].second.c_str(), 1);
    } else {
      unsetenv(kNames[k]);
    }
  }
  // The process's own locale, every category of it, is left alone.
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), ProcessLocale);
}

// Files without mark and output that is no character device use the ANSI code page
// of the run; a terminal always gets UTF-8.
TEST(PosixAnsiCodePage, FilesAndOutputThatIsNoDeviceFollowTheLocale) {
  const bool Utf8Locale = platform::LocaleCharsetIsUtf8();
  EXPECT_EQ(platform::AnsiCodePageIsUtf8(), Utf8Locale);
  EXPECT_EQ(platform::NewAnsiDecoder()->IsUtf8(), Utf8Locale);
  // A file name's byte that is not UTF-8 is kept as U+DCxx and goes out as that byte.
  const std::u16string Text = u"Ä€\r\n\x07ſ\xDCFF";
  EXPECT_EQ(RealConsoleDevice().Encode(Text, TOutputKind::CharDevice), Utf8(Text));
  EXPECT_EQ(RealConsoleDevice().Encode(Text, TOutputKind::Other),
            Utf8Locale ? "\xC3\x84\xE2\x82\xAC\r\n\x07\xC5\xBF\xFF" : "\xC4\x80\r\n\x07??");
}

TEST(PosixOutput, RawOutputOnATerminalShowsControlCharactersAsGlyphs) {
  const std::u16string Text = u"a\r\n\x07\x1B\x7F\x84\x9F\x00\xA0"s;
  TPty Pty;
  bool ReadBack = false;
  std::uint32_t Mode = 0;
  std::string Raw;
  std::string Processed;
  {
    const TRedirect Out(1, Pty.Slave());
    ReadBack = RealConsoleDevice().GetMode(TStdHandle::Output, Mode);
    RealConsoleDevice().SetMode(TStdHandle::Output, Mode & ~kProcessedMode);
    Raw = RealConsoleDevice().Encode(Text, TOutputKind::CharDevice);
    RealConsoleDevice().SetMode(TStdHandle::Output, Mode | kProcessedMode);
    Processed = RealConsoleDevice().Encode(Text, TOutputKind::CharDevice);
  }
  EXPECT_TRUE(ReadBack);
  EXPECT_EQ(Mode, kProcessedMode);  // processed output is on at the start
  EXPECT_EQ(Raw, Utf8(u"a♪◙•←⌂äƒ \xA0"));
  EXPECT_EQ(Processed, Utf8(Text));
}

TEST(PosixOutput, OutputModeBelongsToTerminalsOnly) {
  const int Null = open("/dev/null", O_WRONLY);
  bool ReadBack = true;
  std::string Encoded;
  {
    const TRedirect Out(1, Null);
    std::uint32_t Mode = 0;
    ReadBack = RealConsoleDevice().GetMode(TStdHandle::Output, Mode);
    // /dev/null is a character device, but no terminal: raw output cannot be set there.
    RealConsoleDevice().SetMode(TStdHandle::Output, 0);
    Encoded = RealConsoleDevice().Encode(u"\r\n", TOutputKind::CharDevice);
  }
  close(Null);
  EXPECT_FALSE(ReadBack);
  EXPECT_EQ(Encoded, "\r\n");
}

TEST(PosixOutput, WriteOutputWritesEverythingOrGivesTheErrorCode) {
  TTempDir Dir;
  WriteFile(Dir / "out.txt", "");
  const int File = open((Dir / "out.txt").c_str(), O_WRONLY);
  const std::string Bytes(100000, 'x');
  int Code = -1;
  {
    const TRedirect Out(1, File);
    Code = RealConsoleDevice().WriteOutput(Bytes.data(), Bytes.size());
  }
  close(File);
  EXPECT_EQ(Code, 0);
  EXPECT_EQ(std::filesystem::file_size(Dir / "out.txt"), Bytes.size());

  // A full disk.
  const int Full = open("/dev/full", O_WRONLY);
  ASSERT_GE(Full, 0);
  {
    const TRedirect Out(1, Full);
    Code = RealConsoleDevice().WriteOutput("abc", 3);
  }
  close(Full);
  EXPECT_EQ(Code, ENOSPC);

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
    Code = RealConsoleDevice().WriteOutput("abc", 3);
  }
  close(Ends[1]);
  sigaction(SIGPIPE, &Previous, nullptr);
  EXPECT_EQ(Code, EPIPE);
}

// ---------------------------------------------------------------------------
// Standard input as a stream.

namespace {
/// Every result of ReadStreamChar until the end of Input: the code units read, then
/// the final code.
std::pair<std::u16string, int> ReadStream(int Source) {
  std::u16string Chars;
  int Code = 0;
  const TRedirect In(0, Source);
  for (int i = 0; i < 20; ++i) {
    char16_t Char = 0;
    Code = RealConsoleDevice().ReadStreamChar(Char);
    if (Code != 0) break;
    Chars += Char;
  }
  return {Chars, Code};
}
}  // namespace

TEST(PosixStreamInput, DecodesCharacterByCharacter) {
  const struct {
    std::string Bytes;
    std::u16string Chars;
  } kCases[] = {
      {"a", u"a"},
      {"", u""},
      {"\xC3\xA4" "b", u"äb"},
      {std::string("\0\r\n", 3), std::u16string(u"\0\r\n", 3)},
      {"\xE2\x82\xAC", u"€"},
      {"\xF0\x9F\x98\x80!", u"\xD83D!"},  // above U+FFFF: the high surrogate only
      // A byte that does not start a valid sequence stands for itself; what follows it
      // is read again.
      {"\xFF", u"\xFF"},
      {"\xC3" "A", u"\xC3" "A"},
      {"\xE2\x82" "A", u"\xE2\x82" "A"},
      {"\xE2\x82", u"\xE2\x82"},
      {"\xC0\xAF", u"\xC0\xAF"},          // overlong
      {"\xED\xA0\x80", u"\xED\xA0\x80"},  // a surrogate
      {"\xF4\x90\x80\x80", u"\xF4\x90\x80\x80"},  // above U+10FFFF
      {"\x80\xBF", u"\x80\xBF"},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(Hex(text::Utf8ToUtf16Lossless(Case.Bytes)));
    const int Pipe = PipeWith(Case.Bytes);
    ASSERT_GE(Pipe, 0);
    const auto [Chars, Code] = ReadStream(Pipe);
    close(Pipe);
    EXPECT_EQ(Hex(Chars), Hex(Case.Chars));
    EXPECT_EQ(Code, 100);  // the end of input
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
      if (RealConsoleDevice().ReadStreamChar(Char) != 0) break;
      Steps.emplace_back(Char, lseek(0, 0, SEEK_CUR));
    }
  }
  close(File);
  const std::vector<std::pair<char16_t, off_t>> Expected = {
      {u'ä', 2}, {0xE2, 3}, {0x82, 4}, {u'A', 5}};
  EXPECT_EQ(Steps, Expected);
}

TEST(PosixStreamInput, ReportsAReadErrorByItsCode) {
  const auto [Chars, Code] = ReadStream(-1);
  EXPECT_EQ(Chars, u"");
  EXPECT_EQ(Code, EBADF);
}

// ---------------------------------------------------------------------------
// Standard input as a terminal.

TEST(PosixTerminalInput, ModeAndKeysBelongToTerminalsOnly) {
  const int Pipe = PipeWith("a");
  bool HasMode = true;
  bool HasRecord = true;
  char16_t Char = 0;
  {
    const TRedirect In(0, Pipe);
    std::uint32_t Mode = 0;
    HasMode = RealConsoleDevice().GetMode(TStdHandle::Input, Mode);
    platform::TInputRecord Record;
    HasRecord = RealConsoleDevice().ReadInputRecord(Record);
    // Nothing was taken: the stream still begins with the byte.
    RealConsoleDevice().ReadStreamChar(Char);
  }
  close(Pipe);
  EXPECT_FALSE(HasMode);
  EXPECT_FALSE(HasRecord);
  EXPECT_EQ(Char, u'a');
}

TEST(PosixTerminalInput, ProcessedInputIsTheSignalKeys) {
  TPty Pty;
  std::uint32_t Initial = 0;
  std::uint32_t AfterOff = 1;
  tcflag_t FlagsOff = 0;
  tcflag_t FlagsOn = 0;
  {
    const TRedirect In(0, Pty.Slave());
    RealConsoleDevice().GetMode(TStdHandle::Input, Initial);
    RealConsoleDevice().SetMode(TStdHandle::Input, 0);
    FlagsOff = Pty.Settings().c_lflag;
    RealConsoleDevice().GetMode(TStdHandle::Input, AfterOff);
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

namespace {
/// Types Keys as soon as a key read has put the terminal into key mode (keys typed
/// before are taken by the terminal's line editing), and After once a key's wait
/// for its follow-up bytes is over.
std::thread TypeWhenReading(const TPty& Pty, std::string Keys, std::string After) {
  return std::thread([&Pty, Keys = std::move(Keys), After = std::move(After)] {
    for (int i = 0; i < 5000 && (Pty.Settings().c_lflag & ICANON) != 0; ++i) usleep(1000);
    Pty.Type(Keys);
    if (!After.empty()) {
      usleep(700000);
      Pty.Type(After);
    }
  });
}

/// The characters of Count key records read from the terminal.
std::u16string ReadKeys(const TPty& Pty, std::size_t Count) {
  std::u16string Chars;
  const TRedirect In(0, Pty.Slave());
  for (std::size_t i = 0; i < Count; ++i) {
    platform::TInputRecord Record;
    if (!RealConsoleDevice().ReadInputRecord(Record)) {
      ADD_FAILURE() << "no record";
      break;
    }
    EXPECT_EQ(Record.EventType, platform::kKeyEvent);
    EXPECT_TRUE(Record.KeyDown);
    Chars += Record.UnicodeChar;
  }
  return Chars;
}
}  // namespace

TEST(PosixTerminalInput, DecodesOneKeyPerRecord) {
  const struct {
    std::string Keys;
    std::u16string Chars;  // 0: a key without a character
    bool Waits;            // the key ends in a wait for bytes that do not come
  } kCases[] = {
      {"a", u"a", false},
      {"\r", u"\r", false},  // Enter
      {"\n", u"\n", false},
      {"\x7F", u"\b", false},  // Backspace, the terminal's erase key
      {"\b", u"\b", false},
      {"\t", u"\t", false},
      {"\x1A\x1C\x13\x11", u"\x1A\x1C\x13\x11", false},  // suspend, quit, flow control: keys
      {std::string("\0", 1), std::u16string(u"\0", 1), false},  // Ctrl+Space
      {"\xC3\xA4", u"ä", false},
      {"\xE2\x82\xAC", u"€", false},
      {"\xF0\x9F\x98\x80", u"\xD83D", false},
      {"\xFF", u"\xFF", false},
      {"\xC3" "A", u"\xC3" "A", false},
      {"\xC0\xAF", u"\xC0\xAF", false},
      {"\xED\xA0\x80", u"\xED\xA0\x80", false},
      {"\xE2\x82", u"\xE2\x82", true},  // cut short: the lead, then the rest
      {"\x1B", u"\x1B", true},             // Escape alone
      {"\x1B\x1B", u"\x1B\x1B", true},
      {"\x1B[A", std::u16string(1, 0), false},     // arrow up
      {"\x1B[1;5C", std::u16string(1, 0), false},  // Ctrl+Right
      {"\x1B[15~", std::u16string(1, 0), false},   // F5
      {"\x1B[2 q", std::u16string(1, 0), false},   // with an intermediate byte
      {"\x1BOP", std::u16string(1, 0), false},     // F1 as SS3
      {"\x1B[[A", std::u16string(1, 0), false},    // F1 on the Linux console
      {"\x1B\x1B[A", std::u16string(1, 0), false},  // Alt+Up
      {"\x1B[1\a", std::u16string(u"\0\a", 2), false},  // a broken sequence: the stray byte is a key
      {"\x1B[1", std::u16string(1, 0), true},
      {"\x1Bx", u"x", false},  // Alt+x
      {"\x1B\xC3\xA4", u"ä", false},
      {"\x1B[", u"[", true},  // Alt+[
      {"\x1BO", u"O", true},
  };
  TPty Pty;
  const auto Before = Comparable(Pty.Settings());
  for (const auto& Case : kCases) {
    SCOPED_TRACE(Hex(text::Utf8ToUtf16Lossless(Case.Keys)));
    // "#" after the key shows that nothing of the key is left over for the next one.
    std::thread Typist = Case.Waits ? TypeWhenReading(Pty, Case.Keys, "#")
                                    : TypeWhenReading(Pty, Case.Keys + "#", "");
    const std::u16string Chars = ReadKeys(Pty, Case.Chars.size() + 1);
    Typist.join();
    EXPECT_EQ(Hex(Chars), Hex(Case.Chars + u"#"));
    EXPECT_EQ(Comparable(Pty.Settings()), Before);
  }
}

TEST(PosixTerminalInput, WithProcessedInputOffCtrlCIsAKey) {
  TPty Pty;
  std::u16string Chars;
  {
    const TRedirect In(0, Pty.Slave());
    RealConsoleDevice().SetMode(TStdHandle::Input, 0);
  }
  std::thread Typist = TypeWhenReading(Pty, "\x03", "");
  Chars = ReadKeys(Pty, 1);
  Typist.join();
  EXPECT_EQ(Chars, u"\x03");
  EXPECT_EQ(Pty.Settings().c_lflag & ISIG, 0u);
}

TEST(PosixTerminalInput, TakesOneKeyAndLeavesTheRestInTheTerminal) {
  TPty Pty;
  // Typed ahead, before the read.
  Pty.Type("\xC3\xA4" "bc\x1B[A");
  const std::u16string First = ReadKeys(Pty, 1);
  EXPECT_EQ(First, u"ä");
  char Rest[16];
  EXPECT_EQ(std::string(Rest, static_cast<std::size_t>(read(Pty.Slave(), Rest, sizeof Rest))),
            "bc\x1B[A");
}

TEST(PosixTerminalInput, ReadsWithTheTerminalInKeyMode) {
  TPty Pty;
  struct termios Before = Pty.Settings();
  std::atomic<bool> Seen{false};
  struct termios During {};
  // The key is typed once the read has switched the terminal.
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
  {
    const TRedirect In(0, Pty.Slave());
    platform::TInputRecord Record;
    RealConsoleDevice().ReadInputRecord(Record);
    Char = Record.UnicodeChar;
  }
  Typist.join();
  ASSERT_TRUE(Seen);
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
