// Windows process and file services: the real API calls behind the runtime's
// beep, program name, command line, error mode, upper-casing and file access, and
// the parent process. Windows-only code.
#include "platform/system.h"

#include <windows.h>
#include <tlhelp32.h>

#include <bit>
#include <cstdint>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/win32/ansi_decoder.h"
#include "text/command_line.h"
#include "text/long_path.h"
#include "text/text.h"

namespace platform {
namespace {

const wchar_t* Wide(const std::u16string& Text) {
  return reinterpret_cast<const wchar_t*>(Text.c_str());
}

int LastError() { return static_cast<int>(GetLastError()); }

// The name under which the file functions reach the file Name: with the prefix
// \\?\ when its full path is too long for them without it.
std::u16string FileApiName(const std::u16string& Name) {
  std::u16string Full;
  if (const DWORD Size = GetFullPathNameW(Wide(Name), 0, nullptr, nullptr); Size > 0) {
    Full.resize(Size);
    const DWORD Length = GetFullPathNameW(Wide(Name), Size, reinterpret_cast<wchar_t*>(Full.data()), nullptr);
    Full.resize(Length < Size ? Length : 0);
  }
  return text::LongPathName(Name, Full);
}

// Opens a file for reading, shared with readers only; Name as FileApiName gives it.
HANDLE OpenForReading(const std::u16string& Name, DWORD Attributes) {
  return CreateFileW(Wide(Name), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, Attributes,
                     nullptr);
}

// A process handle closed on every way out.
class TProcessHandle {
 public:
  explicit TProcessHandle(HANDLE Handle) : FHandle(Handle) {}
  ~TProcessHandle() {
    if (FHandle != nullptr) CloseHandle(FHandle);
  }
  TProcessHandle(const TProcessHandle&) = delete;
  TProcessHandle& operator=(const TProcessHandle&) = delete;
  HANDLE Get() const { return FHandle; }

 private:
  HANDLE FHandle;
};

// The id of the process that created this one, from the process snapshot; false
// when the snapshot cannot be taken or does not list this process.
bool ParentProcessId(DWORD& Id) {
  const HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (Snapshot == INVALID_HANDLE_VALUE) return false;
  const DWORD Self = GetCurrentProcessId();
  PROCESSENTRY32W Entry{};
  Entry.dwSize = sizeof Entry;
  bool Found = false;
  for (BOOL More = Process32FirstW(Snapshot, &Entry); More && !Found; More = Process32NextW(Snapshot, &Entry)) {
    Found = Entry.th32ProcessID == Self;
    if (Found) Id = Entry.th32ParentProcessID;
  }
  CloseHandle(Snapshot);
  return Found;
}

bool CreationTime(HANDLE Process, ULARGE_INTEGER& Time) {
  FILETIME Created, Exited, Kernel, User;
  if (!GetProcessTimes(Process, &Created, &Exited, &Kernel, &User)) return false;
  Time.LowPart = Created.dwLowDateTime;
  Time.HighPart = Created.dwHighDateTime;
  return true;
}

// A handle of its own for each reader: the reads made through one synchronous
// handle wait for one another, whatever offsets they ask for.
class TWin32Reader : public TFileReader {
 public:
  explicit TWin32Reader(HANDLE Handle) : FHandle(Handle) {}
  TWin32Reader(const TWin32Reader&) = delete;
  TWin32Reader& operator=(const TWin32Reader&) = delete;
  ~TWin32Reader() override { CloseHandle(FHandle); }

  TIoResult ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Size, std::size_t& Got) override {
    const DWORD Want = static_cast<DWORD>(Size < kMaxIoPiece ? Size : kMaxIoPiece);
    OVERLAPPED At{};
    At.Offset = static_cast<DWORD>(Offset);
    At.OffsetHigh = static_cast<DWORD>(Offset >> 32);
    DWORD Count = 0;
    Got = 0;
    if (!ReadFile(FHandle, Buffer, Want, &Count, &At)) {
      // A read from the end of the file on: nothing to give.
      if (GetLastError() == ERROR_HANDLE_EOF) return TIoResult::Done();
      return TIoResult::Failed(LastError());
    }
    Got = Count;
    return TIoResult::Done();
  }

 private:
  HANDLE FHandle;
};

class TWin32File : public TFile {
 public:
  explicit TWin32File(HANDLE Handle) : FHandle(Handle) {}
  TWin32File(const TWin32File&) = delete;
  TWin32File& operator=(const TWin32File&) = delete;
  ~TWin32File() override { CloseHandle(FHandle); }

  std::optional<TFileExtent> Extent() override {
    if (GetFileType(FHandle) != FILE_TYPE_DISK) return std::nullopt;
    LARGE_INTEGER Zero{};
    LARGE_INTEGER Where{};
    LARGE_INTEGER Length{};
    if (!SetFilePointerEx(FHandle, Zero, &Where, FILE_CURRENT) || !GetFileSizeEx(FHandle, &Length)) {
      return std::nullopt;
    }
    if (Where.QuadPart < 0 || Length.QuadPart < 0) return std::nullopt;
    return TFileExtent{static_cast<std::uint64_t>(Where.QuadPart), static_cast<std::uint64_t>(Length.QuadPart)};
  }

  TOpenedReader OpenReader() override {
    // The same access and sharing as the file's own handle, which it must allow.
    const HANDLE Own = ReOpenFile(FHandle, GENERIC_READ, FILE_SHARE_READ, 0);
    if (Own == INVALID_HANDLE_VALUE) return TOpenedReader::Failed(LastError());
    return TOpenedReader::Done(std::make_unique<TWin32Reader>(Own));
  }

  TIoResult Read(void* Buffer, std::size_t Size, std::size_t& Got) override {
    const DWORD Want = static_cast<DWORD>(Size < kMaxIoPiece ? Size : kMaxIoPiece);
    DWORD Count = 0;
    Got = 0;
    if (!ReadFile(FHandle, Buffer, Want, &Count, nullptr)) return TIoResult::Failed(LastError());
    Got = Count;
    return TIoResult::Done();
  }

 private:
  HANDLE FHandle;
};

class TWin32System : public TSystem {
 public:
  void Beep() override { MessageBeep(MB_OK); }

  std::u16string ProgramFileName() override {
    wchar_t Path[261] = {};
    const DWORD Length = GetModuleFileNameW(nullptr, Path, 261);
    // A path that does not fit is cut short and may lack its terminating zero.
    const std::u16string_view Text(reinterpret_cast<const char16_t*>(Path),
                                   Length < 261 ? Length : 261);
    return text::ExtractFileName(Text.substr(0, Text.find(u'\0')));
  }

  std::vector<std::u16string> ProcessArguments() override {
    return text::SplitCommandLine(reinterpret_cast<const char16_t*>(GetCommandLineW()));
  }

  std::uint32_t SetErrorMode(std::uint32_t Mode) override { return ::SetErrorMode(Mode); }

  char16_t UpperCase(char16_t Unit) override {
    wchar_t Buffer[1] = {static_cast<wchar_t>(Unit)};
    CharUpperBuffW(Buffer, 1);
    return static_cast<char16_t>(Buffer[0]);
  }

  bool FileExists(const std::u16string& Typed) override {
    const std::u16string Name = FileApiName(Typed);
    const DWORD Attributes = GetFileAttributesW(Wide(Name));
    if (Attributes != INVALID_FILE_ATTRIBUTES) {
      if ((Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
      if ((Attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
      // A link counts when its target can be opened, or is open elsewhere.
      const HANDLE Handle = OpenForReading(Name, 0);
      if (Handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
      CloseHandle(Handle);
      return true;
    }
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:  // wildcard characters among them
        return false;
      default:
        break;
    }
    // The attributes cannot be read (a file in use, for instance): look the name up.
    WIN32_FIND_DATAW Found;
    const HANDLE Search = FindFirstFileW(Wide(Name), &Found);
    if (Search == INVALID_HANDLE_VALUE) return false;
    FindClose(Search);
    return (Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  // "\" separates directories, and "/" introduces switches and never belongs to a
  // path: no rule asks the facts of names below, which are not looked up here.
  char16_t DirectorySeparator() const override { return u'\\'; }
  bool EntryExists(const std::u16string&) const override { return false; }
  bool IsDirectory(const std::u16string&) const override { return false; }
  bool NameTooLong(const std::u16string&) const override { return false; }

  TOpenedFile OpenFile(const std::u16string& Name) override {
    const HANDLE Handle = OpenForReading(FileApiName(Name), FILE_ATTRIBUTE_NORMAL);
    if (Handle == INVALID_HANDLE_VALUE) return TOpenedFile::Failed(LastError());
    return TOpenedFile::Done(std::make_unique<TWin32File>(Handle));
  }

  TAnsiCodePage AnsiCodePage() override { return win32::CodePageOf(GetACP()); }

  std::optional<TParentProcess> ParentProcess() override {
    DWORD Id = 0;
    if (!ParentProcessId(Id)) return std::nullopt;
    // The parent may have ended and its id been given to a newer process.
    const TProcessHandle Process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, Id));
    if (Process.Get() == nullptr) return std::nullopt;
    ULARGE_INTEGER ParentCreated, OwnCreated;
    if (!CreationTime(Process.Get(), ParentCreated) || !CreationTime(GetCurrentProcess(), OwnCreated)) {
      return std::nullopt;
    }
    std::u16string Image(32768, u'\0');  // the longest path the system knows
    auto Length = static_cast<DWORD>(Image.size());
    if (!QueryFullProcessImageNameW(Process.Get(), 0, reinterpret_cast<wchar_t*>(Image.data()), &Length)) {
      return std::nullopt;
    }
    Image.resize(Length);
    return TParentProcess{WaitForSingleObject(Process.Get(), 0) == WAIT_TIMEOUT,
                          ParentCreated.QuadPart < OwnCreated.QuadPart, std::move(Image)};
  }

  std::size_t UsableProcessors() override {
    DWORD_PTR Process = 0;
    DWORD_PTR Machine = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &Process, &Machine) && Process != 0) {
      return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(Process)));
    }
    // A process whose threads run in several processor groups gets no mask.
    const DWORD All = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return All > 0 ? All : 1;
  }
};

}  // namespace

// The runtime needs nothing set up: Windows hands over the command line through
// GetCommandLineW, and a write to a closed pipe fails instead of ending the process.
void InitProcess(int ArgC, char** ArgV) {
  (void)ArgC;
  (void)ArgV;
}

// Windows sends no signals to a thread: Ctrl+C runs its handler on a thread of its own.
TResult<std::thread> StartWorkerThread(std::function<void()> Work) {
  try {
    return TResult<std::thread>::Done(std::thread(std::move(Work)));
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  // What CreateThread gives when the system lacks the resources for a thread.
  return TResult<std::thread>::Failed(ERROR_NOT_ENOUGH_MEMORY);
}

TSystem& RealSystem() {
  static TWin32System Services;
  return Services;
}

}  // namespace platform
