// The POSIX system services against the real system: files in a fresh temporary
// folder, the process's arguments and modes.
#include "platform/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/test_support.h"
#include "platform/test_support.h"
#include "text/utf8.h"

namespace platform::posix::test {

using platform::test::ExpectReadsAtOffsets;
using platform::test::kReadAtContent;


// ---------------------------------------------------------------------------
// Files.

TEST(PosixFiles, FileExistsFollowsLinksAndCountsNoDirectory) {
  TTempDir Dir;
  WriteFile(Dir / "brief.txt", "x");
  // An asterisk is an ordinary character in a POSIX name, so the lookup must take it literally and
  // not as a pattern.
  WriteFile(Dir / "*", "x");
  WriteFile(Dir / "\xFF\xFE.txt", "x");  // not UTF-8: reachable through the lossless form
  std::filesystem::create_directory(Dir / "ordner");
  std::filesystem::create_symlink(Dir / "brief.txt", Dir / "zum-brief");
  // The link itself exists but its target does not. FileExists uses stat, which follows the link
  // and fails, so this name counts as missing.
  std::filesystem::create_symlink(Dir / "fehlt.txt", Dir / "ins-leere");
  std::filesystem::create_symlink(Dir / "ordner", Dir / "zum-ordner");
  // FileExists rejects directories and no other kind, so a FIFO counts as a file. It is looked up
  // without being opened, so the missing writer cannot block the test.
  ASSERT_EQ(mkfifo((Dir / "fifo").c_str(), 0600), 0);

  // The trailing slash in "brief.txt/" demands a directory, so stat fails although the file is
  // there.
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
  // The NUL is appended as a single unit because a string literal holding it would end there when
  // appended.
  WithNul += u'\0';
  WithNul += u"x";
  EXPECT_FALSE(RealSystem().FileExists(WithNul));
}

TEST(PosixFiles, EntriesDirectoriesAndNamesTooLongAsTheSystemTellsThem) {
  TTempDir Dir;
  for (const char* Name : {"brief.txt", "\xFF.txt", "notes|2024.txt", "trail.txt ", "tab.txt\t", "nl.txt\n"}) {
    WriteFile(Dir / Name, "x");
  }
  std::filesystem::create_directory(Dir / "ordner");
  std::filesystem::create_symlink(Dir / "fehlt.txt", Dir / "ins-leere");
  std::filesystem::create_symlink(Dir / "ordner", Dir / "zum-ordner");
  const std::string LongPart(300, 'n');
  const struct {
    std::string Name;
    bool Entry;
    bool Directory;
    bool TooLong;
  } kCases[] = {
      {Dir / "brief.txt", true, false, false},
      {Dir / "\xFF.txt", true, false, false},  // not UTF-8: found through the lossless form
      // Blanks, line ends and "|" belong to the name.
      {Dir / "notes|2024.txt", true, false, false},
      {Dir / "trail.txt ", true, false, false},
      {Dir / "tab.txt\t", true, false, false},
      {Dir / "nl.txt\n", true, false, false},
      {Dir / "trail.txt", false, false, false},
      // A link is an entry even without its target; a folder is reached through one.
      {Dir / "ins-leere", true, false, false},
      {Dir / "ordner", true, true, false},
      {Dir / "zum-ordner", true, true, false},
      {Dir / "zum-ordner/fehlt.txt", false, false, false},
      {Dir / "fehlt.txt", false, false, false},
      {Dir / "brief.txt/h", false, false, false},
      {"/", true, true, false},
      {"", false, false, false},
      // A part longer than a name can be, or a path longer than a path can be.
      {Dir / LongPart, false, false, true},
      {Dir / LongPart + "/x.txt", false, false, true},
      {"/D" + std::string(5000, 'd'), false, false, true},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(Case.Name);
    const std::u16string Name = text::Utf8ToUtf16Lossless(Case.Name);
    EXPECT_EQ(RealSystem().EntryExists(Name), Case.Entry);
    EXPECT_EQ(RealSystem().IsDirectory(Name), Case.Directory);
    EXPECT_EQ(RealSystem().NameTooLong(Name), Case.TooLong);
  }
  EXPECT_EQ(RealSystem().DirectorySeparator(), u'/');
  // A NUL would cut the name short at the file or folder in front of it.
  for (const char* Entry : {"brief.txt", "ordner"}) {
    std::u16string WithNul = text::Utf8ToUtf16Lossless(Dir / Entry);
    WithNul += u'\0';
    WithNul += u'/';
    WithNul += text::Utf8ToUtf16Lossless(LongPart);
    SCOPED_TRACE(Entry);
    EXPECT_FALSE(RealSystem().EntryExists(WithNul));
    EXPECT_FALSE(RealSystem().IsDirectory(WithNul));
    EXPECT_FALSE(RealSystem().NameTooLong(WithNul));
  }
}

TEST(PosixFiles, OpenFileReadsInBlocksThenEnds) {
  TTempDir Dir;
  const std::string Content = "Zeile 1\r\nZeile 2 \xC3\xA4\r\n";
  WriteFile(Dir / "\xC3\xA4.txt", Content);
  const auto Opened = RealSystem().OpenFile(text::Utf8ToUtf16Lossless(Dir / "ä.txt"));
  ASSERT_EQ(Opened, TIoResult::Done());
  const auto& File = Opened.Value;
  std::string Read;
  char Block[4];
  std::size_t Got = 0;
  int Reads = 0;
  do {
    ASSERT_EQ(File->Read(Block, sizeof Block, Got), TIoResult::Done());
    ASSERT_LE(Got, sizeof Block);
    Read.append(Block, Got);
  } while (Got != 0 && ++Reads < 100);
  EXPECT_EQ(Read, Content);
  // At the end every further read gives nothing.
  EXPECT_EQ(File->Read(Block, sizeof Block, Got), TIoResult::Done());
  EXPECT_EQ(Got, 0u);
}

TEST(PosixFiles, OpenFileGivesTheWindowsErrorCode) {
  TTempDir Dir;
  WriteFile(Dir / "brief.txt", "x");
  const struct {
    std::string Name;
    int Code;
  } kCases[] = {
      {Dir / "fehlt.txt", 2},        // ERROR_FILE_NOT_FOUND
      {Dir / "brief.txt/unter", 3},  // ERROR_PATH_NOT_FOUND
      {"", 2},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(RealSystem().OpenFile(text::Utf8ToUtf16Lossless(Case.Name)), TIoResult::Failed(Case.Code));
  }
  std::u16string WithNul = text::Utf8ToUtf16Lossless(Dir / "brief.txt");
  WithNul += u'\0';
  EXPECT_EQ(RealSystem().OpenFile(WithNul), TIoResult::Failed(2));

  // A directory opens on POSIX, and its read fails as Windows refuses it: access denied.
  const auto Folder = RealSystem().OpenFile(text::Utf8ToUtf16Lossless(Dir / ""));
  ASSERT_EQ(Folder, TIoResult::Done());
  char Block[4];
  std::size_t Got = 0;
  EXPECT_EQ(Folder.Value->Read(Block, sizeof Block, Got), TIoResult::Failed(5));
}

// A regular file is read at offsets by readers of its own, on any thread, and
// leaves Read where it stood; a pipe, a FIFO or a device is read in order alone.
TEST(PosixFiles, RegularFilesAreReadAtOffsetsAndNothingElseIs) {
  TTempDir Dir;
  WriteFile(Dir / "brief.txt", kReadAtContent);
  const auto Opened = RealSystem().OpenFile(text::Utf8ToUtf16Lossless(Dir / "brief.txt"));
  ASSERT_EQ(Opened, TIoResult::Done());
  ASSERT_NO_FATAL_FAILURE(ExpectReadsAtOffsets(*Opened.Value));

  ASSERT_EQ(mkfifo((Dir / "fifo").c_str(), 0600), 0);
  const int Keep = open((Dir / "fifo").c_str(), O_RDWR | O_NONBLOCK);  // so that the open does not wait
  for (const std::string& Name : {std::string(Dir / "fifo"), std::string("/dev/null")}) {
    SCOPED_TRACE(Name);
    const auto Stream = RealSystem().OpenFile(text::Utf8ToUtf16Lossless(Name));
    ASSERT_EQ(Stream, TIoResult::Done());
    EXPECT_EQ(Stream.Value->Extent(), std::nullopt);
  }
  close(Keep);
}

// ---------------------------------------------------------------------------
// Process services.

TEST(PosixProcess, UsableProcessorsFollowTheAffinityMask) {
  cpu_set_t Before;
  ASSERT_EQ(sched_getaffinity(0, sizeof Before, &Before), 0);
  EXPECT_EQ(RealSystem().UsableProcessors(), static_cast<std::size_t>(CPU_COUNT(&Before)));
  // One processor of those allowed: the process may run on no other.
  std::size_t First = 0;
  while (!CPU_ISSET(First, &Before)) ++First;
  cpu_set_t One;
  CPU_ZERO(&One);
  CPU_SET(First, &One);
  ASSERT_EQ(sched_setaffinity(0, sizeof One, &One), 0);
  EXPECT_EQ(RealSystem().UsableProcessors(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof Before, &Before), 0);
}

// A worker thread blocks the signals that a key or kill sends, so that their
// handlers run on the thread that reads keys, but no fault signal, whose handler
// must run where the fault is; the thread that started it keeps its mask.
TEST(PosixProcess, WorkerThreadsBlockTheAsynchronousSignalsOnly) {
  sigset_t Before;
  pthread_sigmask(SIG_SETMASK, nullptr, &Before);
  sigset_t InWorker;
  sigemptyset(&InWorker);
  TResult<std::thread> Worker = StartWorkerThread([&InWorker] { pthread_sigmask(SIG_SETMASK, nullptr, &InWorker); });
  ASSERT_EQ(Worker, TIoResult::Done());
  Worker.Value.join();
  for (const int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGUSR1, SIGALRM}) {
    EXPECT_EQ(sigismember(&InWorker, Signal), 1) << Signal;
  }
  for (const int Signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) EXPECT_EQ(sigismember(&InWorker, Signal), 0) << Signal;
  sigset_t After;
  pthread_sigmask(SIG_SETMASK, nullptr, &After);
  for (const int Signal : {SIGINT, SIGTERM, SIGTSTP}) EXPECT_EQ(sigismember(&After, Signal), sigismember(&Before, Signal));
}

TEST(PosixProcess, ArgumentsKeepBytesThatAreNotUtf8) {
  // The process keeps them: they live as long as the process.
  static char Program[] = "/irgendwo/zeichenwert";
  static char Plain[] = "brief.txt";
  static char Umlaut[] = "\xC3\xA4rger";
  // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
  // the escape.
  static char Broken[] = "a\xFF" "b";
  static char Empty[] = "";
  static char* ArgV[] = {Program, Plain, Umlaut, Broken, Empty, nullptr};
  // The count leaves out the closing null pointer. InitProcess keeps just the pointer, and these
  // arguments stay in place for later tests in the same process.
  InitProcess(5, ArgV);
  // ProcessArguments starts at index 1, so the program's name is missing and the empty argument
  // stays. The byte 0xFF, which is not valid UTF-8, becomes the lone surrogate 0xDC00 + 0xFF =
  // 0xDCFF.
  const std::vector<std::u16string> Expected = {u"brief.txt", u"ärger", u"a\xDCFF" "b", u""};
  EXPECT_EQ(RealSystem().ProcessArguments(), Expected);
  // The program's own file, without its folder.
  EXPECT_EQ(RealSystem().ProgramFileName(), u"platform_test");
  // A write to a pipe without a reader now fails instead of ending the process.
  struct sigaction Current {};
  // With a null new action, sigaction just reports the current one.
  sigaction(SIGPIPE, nullptr, &Current);
  EXPECT_EQ(Current.sa_handler, SIG_IGN);
}

TEST(PosixProcess, ErrorModeIsKeptAndGivenBack) {
  // SetErrorMode returns the mode it replaces. RealSystem is one object for the whole process, so
  // the mode found here is put back by the last call.
  const std::uint32_t Before = RealSystem().SetErrorMode(kSemFailCriticalErrors);
  EXPECT_EQ(RealSystem().SetErrorMode(0x8003), kSemFailCriticalErrors);
  EXPECT_EQ(RealSystem().SetErrorMode(Before), 0x8003u);
}

TEST(PosixProcess, UpperCaseIsUnicodeSimpleUpperCase) {
  EXPECT_EQ(RealSystem().UpperCase(u'h'), u'H');
  EXPECT_EQ(RealSystem().UpperCase(u'ä'), u'Ä');
  // The full upper case of this letter is two letters, which one UTF-16 unit cannot hold; the
  // simple mapping leaves it unchanged.
  EXPECT_EQ(RealSystem().UpperCase(u'ß'), u'ß');
}

}  // namespace platform::posix::test
