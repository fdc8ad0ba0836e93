// The Windows process and file services on the real system, with files in a
// fresh temporary folder. Windows-only code.
#include "platform/system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/test_support.h"
#include "text/utf8.h"

namespace platform::win32::test {

using platform::test::ExpectReadsAtOffsets;
using platform::test::kReadAtContent;

namespace {

namespace fs = std::filesystem;

// Removes a folder tree through the prefix \\?\, which reaches entries under a path
// longer than the file functions take without it (the C library's functions under
// std::filesystem refuse the prefix). true when nothing of it is left.
bool RemoveTree(const std::wstring& Prefixed) {
  WIN32_FIND_DATAW Entry;
  const HANDLE Find = FindFirstFileW((Prefixed + L"\\*").c_str(), &Entry);
  if (Find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring Name = Entry.cFileName;
      if (Name == L"." || Name == L"..") continue;
      const std::wstring Path = Prefixed + L"\\" + Name;
      const bool Folder = (Entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool Link = (Entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (Folder && !Link) {
        RemoveTree(Path);
      } else if (Folder) {
        RemoveDirectoryW(Path.c_str());  // a link to a folder, not what it leads to
      } else {
        SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Path.c_str());
      }
    } while (FindNextFileW(Find, &Entry));
    FindClose(Find);
    RemoveDirectoryW(Prefixed.c_str());
  }
  if (GetFileAttributesW(Prefixed.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD Error = GetLastError();
  return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND;
}

// A folder of its own for each test, named by the test alone: what a run that ended
// before its clean-up leaves is removed by the next run of the same test (a process
// id in the name, which Wine gives out again, would meet it by chance only).
class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo& Info = *::testing::UnitTest::GetInstance()->current_test_info();
    FDir = fs::temp_directory_path() / (std::string("zeichenwert-test-") + Info.test_suite_name() + "-" + Info.name());
    ASSERT_TRUE(RemoveTree(Prefixed())) << "a leftover of an earlier run";
    fs::create_directories(FDir);
  }
  void TearDown() override { EXPECT_TRUE(RemoveTree(Prefixed())) << "the test's folder is left behind"; }

  std::wstring Prefixed() const { return L"\\\\?\\" + fs::absolute(FDir).wstring(); }
  std::u16string Name(const char* Leaf) const { return (FDir / Leaf).u16string(); }
  void MakeFile(const char* Leaf, const std::string& Content) const {
    std::ofstream(FDir / Leaf, std::ios::binary) << Content;
  }

  fs::path FDir;
};

TEST_F(Win32Files, ExistenceCountsFilesOnly) {
  MakeFile("brief.txt", "Hallo");
  MakeFile("leer.txt", "");
  fs::create_directory(FDir / "ordner");
  struct Case {
    std::u16string Name;
    bool Expected;
  };
  // The wildcard names must fail although a search would match brief.txt: GetFileAttributesW
  // rejects them with ERROR_INVALID_NAME, and FileExists returns before FindFirstFileW.
  const Case Cases[] = {
      {Name("brief.txt"), true},
      {Name("leer.txt"), true},
      {Name("BRIEF.TXT"), true},
      {Name("ordner"), false},
      {Name("fehlt.txt"), false},
      {Name("fehlt\\brief.txt"), false},
      {Name("*.txt"), false},
      {Name("brief.tx?"), false},
      {u"", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(text::Utf16ToUtf8(C.Name));
    EXPECT_EQ(RealSystem().FileExists(C.Name), C.Expected);
  }
}

TEST_F(Win32Files, OpenedFileReadsItsBytes) {
  const std::string Content("Zeile 1\r\n\xC4\0Ende", 14);
  MakeFile("brief.txt", Content);
  const auto Opened = RealSystem().OpenFile(Name("brief.txt"));
  ASSERT_EQ(Opened, TIoResult::Done());
  const auto& File = Opened.Value;
  std::string Read;
  char Block[5];
  std::size_t Got = 0;
  do {
    ASSERT_EQ(File->Read(Block, sizeof Block, Got), TIoResult::Done());
    Read.append(Block, Got);
  } while (Got > 0);
  EXPECT_EQ(Read, Content);
}

TEST_F(Win32Files, OpenFailuresGiveTheSystemsErrorCode) {
  fs::create_directory(FDir / "ordner");
  MakeFile("offen.txt", "x");
  // Another writer keeps the file open: sharing with readers only refuses it,
  // while its existence still counts.
  const HANDLE Writer =
      CreateFileW((FDir / "offen.txt").wstring().c_str(), GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Writer, INVALID_HANDLE_VALUE);
  struct Case {
    std::u16string Name;
    int Expected;
  };
  const Case Cases[] = {
      {Name("fehlt.txt"), ERROR_FILE_NOT_FOUND},
      {Name("fehlt\\brief.txt"), ERROR_PATH_NOT_FOUND},
      {Name("ordner"), ERROR_ACCESS_DENIED},
      {Name("offen.txt"), ERROR_SHARING_VIOLATION},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(text::Utf16ToUtf8(C.Name));
    EXPECT_EQ(RealSystem().OpenFile(C.Name), TIoResult::Failed(C.Expected));
  }
  EXPECT_TRUE(RealSystem().FileExists(Name("offen.txt")));
  CloseHandle(Writer);
}

TEST_F(Win32Files, FilesUnderALongPathAreFoundAndRead) {
  // More than 300 units: the file functions take it with the prefix \\?\ alone.
  const fs::path Folder = FDir / std::string(100, 'o') / std::string(100, 'p') / std::string(100, 'q');
  fs::create_directories(Folder);
  std::ofstream(Folder / "brief.txt", std::ios::binary) << "Hallo";
  const std::u16string Name = (Folder / "brief.txt").u16string();
  ASSERT_GT(Name.size(), 300u);
  EXPECT_TRUE(RealSystem().FileExists(Name));
  EXPECT_FALSE(RealSystem().FileExists((Folder / "fehlt.txt").u16string()));
  EXPECT_FALSE(RealSystem().FileExists(Folder.u16string())) << "a folder is no file";
  const auto Opened = RealSystem().OpenFile(Name);
  ASSERT_EQ(Opened, TIoResult::Done());
  const auto& File = Opened.Value;
  char Block[8];
  std::size_t Got = 0;
  ASSERT_EQ(File->Read(Block, sizeof Block, Got), TIoResult::Done());
  EXPECT_EQ(std::string(Block, Got), "Hallo");
}

// A file on disk is read at offsets by readers on handles of their own, on any
// thread, and leaves Read where it stood; a device is read in order alone.
TEST_F(Win32Files, DiskFilesAreReadAtOffsetsAndDevicesAreNot) {
  MakeFile("brief.txt", kReadAtContent);
  const auto Opened = RealSystem().OpenFile(Name("brief.txt"));
  ASSERT_EQ(Opened, TIoResult::Done());
  ASSERT_NO_FATAL_FAILURE(ExpectReadsAtOffsets(*Opened.Value));

  const auto Device = RealSystem().OpenFile(u"NUL");
  ASSERT_EQ(Device, TIoResult::Done());
  EXPECT_EQ(Device.Value->Extent(), std::nullopt);
}

TEST(Win32Process, WorkerThreadsRunAndProcessorsAreCounted) {
  EXPECT_GE(RealSystem().UsableProcessors(), 1u);
  bool Ran = false;
  TResult<std::thread> Worker = StartWorkerThread([&Ran] { Ran = true; });
  ASSERT_EQ(Worker, TIoResult::Done());
  Worker.Value.join();
  EXPECT_TRUE(Ran);
}

TEST(Win32Process, UpperCasesOneUnitToOneUnit) {
  // ß has no capital of one unit and stays; ÿ goes from U+00FF to U+0178, so the result may leave
  // Latin-1.
  const std::pair<char16_t, char16_t> Cases[] = {
      {u'a', u'A'}, {u'z', u'Z'}, {u'A', u'A'}, {u'1', u'1'}, {u'/', u'/'},
      {u'ä', u'Ä'}, {u'ö', u'Ö'}, {u'ü', u'Ü'}, {u'ß', u'ß'}, {u'ÿ', u'Ÿ'},
  };
  for (const auto& [Unit, Expected] : Cases) {
    SCOPED_TRACE(static_cast<int>(Unit));
    EXPECT_EQ(RealSystem().UpperCase(Unit), Expected);
  }
}

TEST(Win32Process, ProgramFileNameIsTheExeWithoutItsFolder) {
  EXPECT_EQ(RealSystem().ProgramFileName(), u"platform_test.exe");
}

TEST(Win32Process, ErrorModeIsReplacedWholeAndGivenBack) {
  // Each call returns the mode it replaces, so the second one both shows what the first set and
  // restores the process-wide mode.
  const std::uint32_t Before = RealSystem().SetErrorMode(kSemFailCriticalErrors);
  EXPECT_EQ(RealSystem().SetErrorMode(Before), kSemFailCriticalErrors);
}

}  // namespace

}  // namespace platform::win32::test
