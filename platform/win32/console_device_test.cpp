// The Windows console device on real handles: pipes, files and the NUL device
// stand in for the standard handles. Windows-only code.
#include "platform/console_device.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace platform::win32::test {

namespace {


// An anonymous pipe; either end can be closed early.
struct TPipe {
  // Null marks an end that is closed or was never opened.
  HANDLE Read = nullptr;
  HANDLE Write = nullptr;
  TPipe() { EXPECT_TRUE(CreatePipe(&Read, &Write, nullptr, 0)); }
  ~TPipe() {
    CloseRead();
    CloseWrite();
  }
  // A copy would close the same two handles a second time.
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  void CloseRead() { Close(Read); }
  void CloseWrite() { Close(Write); }
  void Put(const std::string& Bytes) {
    DWORD Done = 0;
    // Nothing reads while this writes, so Bytes has to fit the pipe's buffer or the call waits
    // forever.
    ASSERT_TRUE(WriteFile(Write, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Done, nullptr));
  }
  // What the pipe holds, without waiting for more.
  std::string Take() {
    // Asks for the count first: ReadFile on an empty pipe whose write end is still open would
    // wait.
    DWORD Available = 0;
    EXPECT_TRUE(PeekNamedPipe(Read, nullptr, 0, nullptr, &Available, nullptr));
    std::string Bytes(Available, '\0');
    DWORD Done = 0;
    if (Available > 0) {
      EXPECT_TRUE(ReadFile(Read, Bytes.data(), Available, &Done, nullptr));
    }
    Bytes.resize(Done);
    return Bytes;
  }

 private:
  static void Close(HANDLE& Handle) {
    if (Handle != nullptr) CloseHandle(Handle);
    // Handle is a reference to the member, so an end closed early is skipped by the destructor.
    Handle = nullptr;
  }
};

// Puts another handle in place of a standard handle for one test, and has the
// device take the standard handles again before and after.
class TStdHandleSwap {
 public:
  // The old handle is saved in the initializer list, before the body replaces it.
  TStdHandleSwap(DWORD Which, HANDLE Handle) : FWhich(Which), FSaved(GetStdHandle(Which)) {
    SetStdHandle(FWhich, Handle);
    // The device reads input from the handle it took last, not from the current standard handle,
    // so it has to take the handles again after each change.
    RealConsoleDevice().TakeStdHandles();
  }
  ~TStdHandleSwap() {
    // A swap declared after its pipe is destroyed first, so the standard handle is back before the
    // pipe's ends close.
    SetStdHandle(FWhich, FSaved);
    RealConsoleDevice().TakeStdHandles();
  }
  TStdHandleSwap(const TStdHandleSwap&) = delete;
  TStdHandleSwap& operator=(const TStdHandleSwap&) = delete;

 private:
  DWORD FWhich;
  HANDLE FSaved;
};

// Reading ahead would take "b" away from whoever reads the pipe next.
TEST(Win32StreamInput, ReadsOneCharacterAndLeavesTheRestInThePipe) {
  TPipe Pipe;
  Pipe.Put("ab");
  const TStdHandleSwap Swap(STD_INPUT_HANDLE, Pipe.Read);
  char16_t Char = 0;
  EXPECT_EQ(RealConsoleDevice().ReadStreamChar(Char), TIoResult::Done());
  EXPECT_EQ(Char, u'a');
  EXPECT_EQ(Pipe.Take(), "b");
}

TEST(Win32StreamInput, ZeroByteIsCharacterZero) {
  TPipe Pipe;
  // Built by count, as a plain "\0" literal would convert to an empty string.
  Pipe.Put(std::string(1, '\0'));
  const TStdHandleSwap Swap(STD_INPUT_HANDLE, Pipe.Read);
  // Starts as something other than zero, so a read that leaves Char alone fails the test.
  char16_t Char = u'x';
  EXPECT_EQ(RealConsoleDevice().ReadStreamChar(Char), TIoResult::Done());
  EXPECT_EQ(Char, 0);
}

TEST(Win32StreamInput, ClosedEmptyPipeIsTheEndOfInput) {
  TPipe Pipe;
  // With the only write end closed, a read of the empty pipe returns at once instead of waiting
  // for bytes.
  Pipe.CloseWrite();
  const TStdHandleSwap Swap(STD_INPUT_HANDLE, Pipe.Read);
  char16_t Char = 0;
  EXPECT_EQ(RealConsoleDevice().ReadStreamChar(Char), TIoResult::EndOfInput());
}

TEST(Win32StreamInput, UnreadableHandleGivesTheSystemsErrorCode) {
  const TStdHandleSwap Swap(STD_INPUT_HANDLE, INVALID_HANDLE_VALUE);
  char16_t Char = 0;
  EXPECT_EQ(RealConsoleDevice().ReadStreamChar(Char), TIoResult::Failed(ERROR_INVALID_HANDLE));
}

TEST(Win32StandardOutput, KindFollowsTheHandle) {
  TPipe Pipe;
  const HANDLE Nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Nul, INVALID_HANDLE_VALUE);
  struct Case {
    const char* Name;
    HANDLE Handle;
    TOutputKind Expected;
  };
  // A pipe is neither a character device nor of unknown type, so it falls to Other. NUL is a
  // character device but has no console mode, which tells it from a console. The last two rows
  // have no file type to report.
  const Case Cases[] = {
      {"pipe", Pipe.Write, TOutputKind::Other},
      {"NUL device", Nul, TOutputKind::CharDevice},
      {"no handle", nullptr, TOutputKind::Unknown},
      {"invalid handle", INVALID_HANDLE_VALUE, TOutputKind::Unknown},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Lives for one row, so the saved handle is back before the next row and before Nul is closed.
    const TStdHandleSwap Swap(STD_OUTPUT_HANDLE, C.Handle);
    EXPECT_EQ(RealConsoleDevice().OutputKind(), C.Expected);
  }
  CloseHandle(Nul);
}

TEST(Win32StandardOutput, WritesAllBytesAndReportsAGoneReader) {
  TPipe Pipe;
  const TStdHandleSwap Swap(STD_OUTPUT_HANDLE, Pipe.Write);
  // The length is given because of the zero inside: 9 characters up to the space, then the zero,
  // "!", CR and LF make 13.
  const std::string Bytes("Zeichen: \0!\r\n", 13);
  EXPECT_EQ(RealConsoleDevice().WriteOutput(Bytes.data(), Bytes.size()), TIoResult::Done());
  EXPECT_EQ(Pipe.Take(), Bytes);

  // Windows reports a pipe without reader as being closed (232); Wine, as not
  // connected (233), which the POSIX build gives for the same failure.
  Pipe.CloseRead();
  const TIoResult Result = RealConsoleDevice().WriteOutput("x", 1);
  EXPECT_TRUE(Result == TIoResult::Failed(232) || Result == TIoResult::Failed(233)) << Result.Code;
}

TEST(Win32StandardOutput, EncodesTheWholeTextZerosIncluded) {
  for (const TOutputKind Kind : {TOutputKind::CharDevice, TOutputKind::Other}) {
    EXPECT_EQ(RealConsoleDevice().Encode(std::u16string(u"A\0B", 3), Kind), std::string("A\0B", 3));
  }
}

// Encode converts with the code page that the last OutputKind call chose, or CP_ACP before the
// first call; for output that is no character device both mean the ANSI code page.
TEST(Win32StandardOutput, RedirectedOutputIsInTheAnsiCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP() << ", not 1252";
  // In 1252, "Ä" is C4 and "€" is 80, one byte each.
  EXPECT_EQ(RealConsoleDevice().Encode(u"Ä€x", TOutputKind::Other), "\xC4\x80x");
}

TEST(Win32StandardError, ReportIsInTheOemCodePage) {
  const UINT Oem = GetOEMCP();
  // Both pages have "Ä" at 8E, so one expected string serves for either.
  if (Oem != 437 && Oem != 850) GTEST_SKIP() << "OEM code page " << Oem << ", not 437 or 850";
  TPipe Pipe;
  const HANDLE Saved = GetStdHandle(STD_ERROR_HANDLE);
  // No TStdHandleSwap is needed: WriteErrorText asks for the standard error handle at each call. A
  // pipe is no console, so the text goes out as bytes.
  SetStdHandle(STD_ERROR_HANDLE, Pipe.Write);
  RealConsoleDevice().WriteErrorText(u"Ä\r\n");
  SetStdHandle(STD_ERROR_HANDLE, Saved);
  EXPECT_EQ(Pipe.Take(), "\x8E\r\n");
}

}  // namespace

}  // namespace platform::win32::test
