// Standard input that is no console, read as a stream: pipes and a disk file.
// Windows-only code. The whole table of UTF-8 byte sequences is the stream
// decoder's (text/key_decoder), run on both targets.
#include "platform/win32/stream_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace platform::win32::test {

namespace {

/// A pipe holding Bytes, its writing end closed: reading gives Bytes, then the end.
HANDLE PipeWith(const std::string& Bytes) {
  HANDLE Read = nullptr;
  HANDLE Write = nullptr;
  if (!CreatePipe(&Read, &Write, nullptr, 0)) return nullptr;
  DWORD Done = 0;
  WriteFile(Write, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Done, nullptr);
  CloseHandle(Write);
  return Read;
}

/// Every character read in CodePage until the end: the code units, then the result
/// that ended the reading.
std::pair<std::u16string, TIoResult> ReadAll(HANDLE Handle, UINT CodePage) {
  THandleBytes Bytes;
  Bytes.Take(Handle);
  std::u16string Chars;
  TIoResult Result;
  for (int i = 0; i < 20; ++i) {
    char16_t Char = 0;
    Result = ReadStreamChar(Bytes, CodePage, Char);
    if (!Result.IsDone()) break;
    Chars += Char;
  }
  return {Chars, Result};
}
}  // namespace

TEST(Win32StreamInput, DecodesEachCodePageAndKeepsTheByteAfterABrokenSequence) {
  const struct {
    UINT CodePage;
    std::string Bytes;
    std::u16string Chars;
  } kCases[] = {
      {CP_UTF8, "\xC3\xA4" "b", u"äb"},
      {CP_UTF8, "\xC3" "A", u"\xC3" "A"},  // the lone lead stands for itself, "A" is next
      {CP_UTF8, "\xE2\x82\xC3\xA4", u"\xE2\x82ä"},
      {CP_UTF8, "\xF0\x9F\x98\x80!", u"\xD83D!"},
      {1252, "\xC3" "A\x80", u"ÃA€"},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(Case.CodePage);
    SCOPED_TRACE(Case.Bytes);
    const HANDLE Pipe = PipeWith(Case.Bytes);
    ASSERT_NE(Pipe, nullptr);
    const auto [Chars, Result] = ReadAll(Pipe, Case.CodePage);
    CloseHandle(Pipe);
    EXPECT_EQ(Chars, Case.Chars);
    EXPECT_EQ(Result, TIoResult::EndOfInput());
  }
}

TEST(Win32StreamInput, BytesReadAheadGoBackIntoADiskFile) {
  wchar_t Folder[MAX_PATH];
  wchar_t Name[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, Folder), 0u);
  ASSERT_NE(GetTempFileNameW(Folder, L"zw", 0, Name), 0u);
  const HANDLE File = CreateFileW(Name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(File, INVALID_HANDLE_VALUE);
  DWORD Done = 0;
  ASSERT_TRUE(WriteFile(File, "\xC3" "A", 2, &Done, nullptr));
  SetFilePointer(File, 0, nullptr, FILE_BEGIN);
  THandleBytes Bytes;
  Bytes.Take(File);
  char16_t Char = 0;
  EXPECT_EQ(ReadStreamChar(Bytes, CP_UTF8, Char), TIoResult::Done());
  EXPECT_EQ(Char, 0xC3);
  // The "A" is in the file again, for whoever reads it next.
  EXPECT_EQ(SetFilePointer(File, 0, nullptr, FILE_CURRENT), 1u);
  CloseHandle(File);
}

}  // namespace platform::win32::test
