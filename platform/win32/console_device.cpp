// Windows console device: the standard handles and their console modes, key
// records through the console API, the text a console shows through WriteConsoleW,
// and bytes for everything else through WriteFile, in the code pages the runtime
// uses. Windows-only code.
#include "platform/console_device.h"

#include <windows.h>

#include <climits>
#include <string>

#include "platform/console_modes.h"
#include "platform/paste_discard.h"
#include "platform/win32/stream_input.h"
#include "platform/write_all.h"
#include "text/text.h"

namespace platform {
namespace {

int LastError() { return static_cast<int>(GetLastError()); }

bool IsConsole(HANDLE Handle) {
  DWORD Mode = 0;
  return GetConsoleMode(Handle, &Mode) != FALSE;
}

// Shows UTF-16 text on a console as it stands, whatever the console's code page.
// The program's texts stay far below the size a console takes in one call.
TIoResult WriteConsoleUnits(HANDLE Handle, std::u16string_view Text) {
  DWORD Written = 0;
  if (!WriteConsoleW(Handle, Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr)) {
    return TIoResult::Failed(LastError());
  }
  return TIoResult::Done();
}

// The system calls the handler on a thread of its own, for Ctrl+C and Ctrl+Break and
// for the console's closing, each of which ends the process after it. (A process that
// ignores Ctrl+C gets no call for it; one that has loaded user32 none at log-off or
// shut-down.)
BOOL WINAPI PutModesBack(DWORD /*Event*/) {
  PutModesBackOnInterrupt(RealConsoleDevice());
  // Not handled: the system's own handling ends the process, as without the handler.
  return FALSE;
}

// Writes all bytes to a handle, as WriteAllBytes reports it. The count WriteFile
// reports for a console is not trusted.
TIoResult WriteHandle(HANDLE Handle, const char* Data, std::size_t Size) {
  return WriteAllBytes(Data, Size, IsConsole(Handle), [Handle](const char* Piece, std::size_t PieceSize) {
    DWORD Written = 0;
    if (!WriteFile(Handle, Piece, static_cast<DWORD>(PieceSize), &Written, nullptr)) {
      return TWriteReport{TIoResult::Failed(LastError()), 0};
    }
    return TWriteReport{TIoResult::Done(), Written};
  });
}

// Converts UTF-16 text to the bytes of a code page, without a default character:
// the code page's best fit or its own default replaces what it lacks.
std::string ToCodePage(std::u16string_view Text, UINT CodePage) {
  std::string Bytes;
  while (!Text.empty()) {
    // Pieces that fit an int, never cut between the two halves of a surrogate pair.
    std::size_t Take = Text.size() < INT_MAX / 4 ? Text.size() : INT_MAX / 4;
    if (Take < Text.size() && Text[Take - 1] >= 0xD800 && Text[Take - 1] <= 0xDBFF) --Take;
    const auto* Wide = reinterpret_cast<const wchar_t*>(Text.data());
    const int Units = static_cast<int>(Take);
    const int Size = WideCharToMultiByte(CodePage, 0, Wide, Units, nullptr, 0, nullptr, nullptr);
    if (Size > 0) {
      const std::size_t Done = Bytes.size();
      Bytes.resize(Done + static_cast<std::size_t>(Size));
      WideCharToMultiByte(CodePage, 0, Wide, Units, Bytes.data() + Done, Size, nullptr, nullptr);
    }
    Text.remove_prefix(Take);
  }
  return Bytes;
}

// The console input handle is signalled while input is waiting.
void DiscardInputBehindKey(HANDLE Input) {
  DiscardUntilQuiet([Input] { FlushConsoleInputBuffer(Input); },
                    [Input](std::uint32_t Ms) { return WaitForSingleObject(Input, Ms) == WAIT_OBJECT_0; },
                    [] { return GetTickCount64(); });
}

class TWin32Console : public TConsoleDevice {
 public:
  void TakeStdHandles() override {
    FInput = GetStdHandle(STD_INPUT_HANDLE);
    FOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    FStream.Take(FInput);
  }

  std::optional<std::uint32_t> GetMode(TStdHandle Handle) override {
    DWORD Value = 0;
    if (!GetConsoleMode(Kept(Handle), &Value)) return std::nullopt;
    return Value;
  }

  void SetMode(TStdHandle Handle, std::uint32_t Mode) override {
    SetConsoleMode(Kept(Handle), Mode);
  }

  TRecordRead ReadInputRecord(TInputRecord& Record) override {
    INPUT_RECORD Input{};
    DWORD Count = 0;
    // The call fails where standard input is no console. A console's input has no
    // end, and a failure on a console cannot be told from that: the stream read then
    // says what the handle gives.
    if (!ReadConsoleInputW(FInput, &Input, 1, &Count)) return TRecordRead::NotConsole();
    Record = TInputRecord{};
    if (Count == 1) {
      Record.EventType = Input.EventType;
      if (Input.EventType == KEY_EVENT) {
        Record.KeyDown = Input.Event.KeyEvent.bKeyDown != FALSE;
        Record.UnicodeChar = static_cast<char16_t>(Input.Event.KeyEvent.uChar.UnicodeChar);
        Record.VirtualKeyCode = Input.Event.KeyEvent.wVirtualKeyCode;
      }
    }
    // A key with a character ends the key read: input behind it (the rest of a
    // paste, keys typed ahead, also what goes on arriving in pieces) is discarded,
    // so it never reaches the next reader of the console, such as the shell.
    if (IsKeyWithChar(Record)) DiscardInputBehindKey(FInput);
    return TRecordRead::Taken();
  }

  void DiscardInput() override { FlushConsoleInputBuffer(FInput); }

  void LockModes() override { AcquireSRWLockExclusive(&FModeLock); }
  void UnlockModes() override { ReleaseSRWLockExclusive(&FModeLock); }

  void InstallInterruptHandler() override {
    if (!FHandlerInstalled) FHandlerInstalled = SetConsoleCtrlHandler(PutModesBack, TRUE) != FALSE;
  }

  TIoResult ReadStreamChar(char16_t& Char) override {
    UINT CodePage = GetConsoleCP();
    if (CodePage == 0) CodePage = GetACP();
    return win32::ReadStreamChar(FStream, CodePage, Char);
  }

  TOutputKind OutputKind() override {
    const HANDLE Output = GetStdHandle(STD_OUTPUT_HANDLE);
    TOutputKind Kind = TOutputKind::Other;
    switch (GetFileType(Output)) {
      case FILE_TYPE_CHAR:
        Kind = IsConsole(Output) ? TOutputKind::Console : TOutputKind::CharDevice;
        break;
      case FILE_TYPE_UNKNOWN:
        Kind = TOutputKind::Unknown;
        break;
      default:
        break;
    }
    // The code page stays as it is now for the rest of the run. A character device
    // that is no console (NUL) has output code page 0, which converts as the ANSI
    // code page, unless the process has a console.
    FOutputCodePage = Kind == TOutputKind::CharDevice ? GetConsoleOutputCP() : GetACP();
    return Kind;
  }

  std::string Encode(std::u16string_view Text, TOutputKind /*Kind*/) override {
    return ToCodePage(Text, FOutputCodePage);
  }

  TIoResult WriteConsoleText(std::u16string_view Text) override {
    return WriteConsoleUnits(GetStdHandle(STD_OUTPUT_HANDLE), Text);
  }

  TIoResult WriteOutput(const char* Data, std::size_t Size) override {
    return WriteHandle(GetStdHandle(STD_OUTPUT_HANDLE), Data, Size);
  }

  // The report has nowhere to report its own failure.
  void WriteErrorText(std::u16string_view Text) override {
    const HANDLE Error = GetStdHandle(STD_ERROR_HANDLE);
    if (IsConsole(Error)) {
      (void)WriteConsoleUnits(Error, text::ShownOnConsole(Text, true));
      return;
    }
    const std::string Bytes = ToCodePage(Text, CP_OEMCP);
    (void)WriteHandle(Error, Bytes.data(), Bytes.size());
  }

 private:
  HANDLE Kept(TStdHandle Handle) const { return Handle == TStdHandle::Input ? FInput : FOutput; }

  HANDLE FInput = nullptr;
  HANDLE FOutput = nullptr;
  // Orders the program's changes of a console mode with the interrupt handler.
  SRWLOCK FModeLock = SRWLOCK_INIT;
  bool FHandlerInstalled = false;
  win32::THandleBytes FStream;
  UINT FOutputCodePage = CP_ACP;
};

}  // namespace

TConsoleDevice& RealConsoleDevice() {
  static TWin32Console Device;
  return Device;
}

}  // namespace platform
