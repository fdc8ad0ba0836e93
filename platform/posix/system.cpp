// POSIX process and file services. Only this file and the other files of this
// folder may use POSIX headers.
#include "platform/system.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "platform/ansi_decoder.h"
#include "platform/posix/ansi_code_page.h"
#include "platform/posix/terminal.h"
#include "platform/posix/windows_error.h"
#include "text/upper_case.h"
#include "text/utf8.h"

// The file test and the reads reach files of 2 GiB and more only with 64-bit file
// offsets; the build sets them for every file (_FILE_OFFSET_BITS=64).
static_assert(sizeof(off_t) == 8, "off_t must be 64 bits wide: compile with _FILE_OFFSET_BITS=64");

namespace platform {
namespace {
int SavedArgC = 0;
char** SavedArgV = nullptr;

/// The name as the system takes it; false for a name that no file can have (one
/// with a NUL inside, which the system would cut short and so test another file).
bool SystemName(const std::u16string& Name, std::string& Bytes) {
  Bytes = text::Utf16ToUtf8Lossless(Name);
  return Bytes.find('\0') == std::string::npos;
}

/// The path of the running program file; empty when the system does not tell.
std::string ExecutablePath() {
  for (std::size_t Size = 256; Size <= 65536; Size *= 2) {
    std::string Path(Size, '\0');
    const ssize_t Length = readlink("/proc/self/exe", Path.data(), Size);
    if (Length < 0) break;
    if (static_cast<std::size_t>(Length) < Size) {
      Path.resize(static_cast<std::size_t>(Length));
      return Path;
    }
  }
  if (SavedArgC > 0 && SavedArgV != nullptr && SavedArgV[0] != nullptr) return SavedArgV[0];
  return {};
}

// One read of a file by Call (read or pread), made again where a signal interrupts
// it: Done with Got bytes, or Failed with the Windows code of errno and Got = 0.
template <typename TCall>
TIoResult ReadFromFile(TCall Call, std::size_t& Got) {
  Got = 0;
  ssize_t Done;
  do {
    Done = Call();
  } while (Done < 0 && errno == EINTR);
  if (Done < 0) return TIoResult::Failed(posix::WindowsErrorCode(errno, posix::TTransfer::Read));
  Got = static_cast<std::size_t>(Done);
  return TIoResult::Done();
}

// pread moves no file offset and may be called on one descriptor from several
// threads at once: every reader shares the file's own.
class TPosixReader : public TFileReader {
 public:
  explicit TPosixReader(int Fd) : FFd(Fd) {}

  TIoResult ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Size, std::size_t& Got) override {
    return ReadFromFile([&] { return pread(FFd, Buffer, std::min(Size, kMaxIoPiece), static_cast<off_t>(Offset)); },
                        Got);
  }

 private:
  int FFd;
};

class TPosixFile : public TFile {
 public:
  explicit TPosixFile(int Fd) : FFd(Fd) {}
  ~TPosixFile() override { close(FFd); }
  TPosixFile(const TPosixFile&) = delete;
  TPosixFile& operator=(const TPosixFile&) = delete;

  std::optional<TFileExtent> Extent() override {
    struct stat Info;
    if (fstat(FFd, &Info) != 0 || !S_ISREG(Info.st_mode)) return std::nullopt;
    const off_t Where = lseek(FFd, 0, SEEK_CUR);
    if (Where < 0 || Info.st_size < 0) return std::nullopt;
    return TFileExtent{static_cast<std::uint64_t>(Where), static_cast<std::uint64_t>(Info.st_size)};
  }

  TOpenedReader OpenReader() override {
    return TOpenedReader::Done(std::make_unique<TPosixReader>(FFd));
  }

  TIoResult Read(void* Buffer, std::size_t Size, std::size_t& Got) override {
    return ReadFromFile([&] { return read(FFd, Buffer, Size); }, Got);
  }

 private:
  int FFd;
};

class TPosixSystem : public TSystem {
 public:
  void Beep() override {
    // Non-blocking, so that a terminal whose output is stopped cannot hold the run up.
    const int Fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) return;
    // A background job that writes to its terminal may be stopped: it stays silent.
    if (tcgetpgrp(Fd) == getpgrp()) (void)!write(Fd, "\a", 1);
    close(Fd);
  }

  std::u16string ProgramFileName() override {
    // The banner and the help text ask several times; the system is asked once.
    if (!FProgramFileNameKnown) {
      const std::string Path = ExecutablePath();
      const std::size_t Slash = Path.rfind('/');
      FProgramFileName = text::Utf8ToUtf16Lossless(Slash == std::string::npos ? Path : Path.substr(Slash + 1));
      FProgramFileNameKnown = true;
    }
    return FProgramFileName;
  }

  std::vector<std::u16string> ProcessArguments() override {
    std::vector<std::u16string> Arguments;
    for (int i = 1; i < SavedArgC; ++i) Arguments.push_back(text::Utf8ToUtf16Lossless(SavedArgV[i]));
    return Arguments;
  }

  std::uint32_t SetErrorMode(std::uint32_t Mode) override { return std::exchange(FMode, Mode); }

  char16_t UpperCase(char16_t Unit) override { return text::SimpleUpperCase(Unit); }

  bool FileExists(const std::u16string& Name) override {
    std::string Bytes;
    struct stat Info;
    return SystemName(Name, Bytes) && stat(Bytes.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
  }

  char16_t DirectorySeparator() const override { return u'/'; }

  bool EntryExists(const std::u16string& Name) const override {
    std::string Bytes;
    struct stat Info;
    return SystemName(Name, Bytes) && lstat(Bytes.c_str(), &Info) == 0;
  }

  bool IsDirectory(const std::u16string& Name) const override {
    std::string Bytes;
    struct stat Info;
    return SystemName(Name, Bytes) && stat(Bytes.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
  }

  // ENAMETOOLONG: the whole name, or one of its parts, is longer than a name can be.
  bool NameTooLong(const std::u16string& Name) const override {
    std::string Bytes;
    struct stat Info;
    return SystemName(Name, Bytes) && lstat(Bytes.c_str(), &Info) != 0 && errno == ENAMETOOLONG;
  }

  TOpenedFile OpenFile(const std::u16string& Name) override {
    std::string Bytes;
    if (!SystemName(Name, Bytes)) return TOpenedFile::Failed(posix::WindowsErrorCode(ENOENT, posix::TTransfer::Open));
    int Fd;
    do {
      Fd = open(Bytes.c_str(), O_RDONLY | O_CLOEXEC);
    } while (Fd < 0 && errno == EINTR);
    if (Fd < 0) return TOpenedFile::Failed(posix::WindowsErrorCode(errno, posix::TTransfer::Open));
    return TOpenedFile::Done(std::make_unique<TPosixFile>(Fd));
  }

  // The locale's character set stands in for the ANSI code page: UTF-8 when it is
  // UTF-8, Windows-1252 otherwise, so that every byte decodes.
  TAnsiCodePage AnsiCodePage() override {
    return posix::AnsiCodePageIsUtf8() ? TAnsiCodePage{TUtf8CodePage{}} : Cp1252AnsiCodePage();
  }

  std::optional<TParentProcess> ParentProcess() override { return std::nullopt; }

  std::size_t UsableProcessors() override {
    // A set for more processors than the system has is refused with EINVAL: ask again
    // with a larger one.
    for (std::size_t Processors = 1024; Processors <= (std::size_t{1} << 20); Processors *= 8) {
      cpu_set_t* Set = CPU_ALLOC(Processors);
      if (Set == nullptr) break;
      const std::size_t Size = CPU_ALLOC_SIZE(Processors);
      const bool Known = sched_getaffinity(0, Size, Set) == 0;
      const int Error = errno;
      const int Count = Known ? CPU_COUNT_S(Size, Set) : 0;
      CPU_FREE(Set);
      if (Known) return static_cast<std::size_t>(std::max(Count, 1));
      if (Error != EINVAL) break;
    }
    return 1;
  }

 private:
  std::uint32_t FMode = 0;
  bool FProgramFileNameKnown = false;
  std::u16string FProgramFileName;
};
}  // namespace

void InitProcess(int ArgC, char** ArgV) {
  SavedArgC = ArgC;
  SavedArgV = ArgV;
  // A write to a pipe whose reader has gone then fails with EPIPE instead of ending the process.
  struct sigaction Ignore {};
  Ignore.sa_handler = SIG_IGN;
  sigemptyset(&Ignore.sa_mask);
  sigaction(SIGPIPE, &Ignore, nullptr);
}

TResult<std::thread> StartWorkerThread(std::function<void()> Work) {
  // The new thread starts with the mask of the thread that starts it.
  const sigset_t Blocked = posix::AsynchronousSignals();
  sigset_t Previous;
  pthread_sigmask(SIG_BLOCK, &Blocked, &Previous);
  // A thread that cannot be had for want of resources (EAGAIN) or of memory: the
  // code that Windows gives for either.
  const int NoThread = posix::WindowsErrorCode(ENOMEM, posix::TTransfer::Open);
  TResult<std::thread> Started;
  try {
    Started.Value = std::thread(std::move(Work));
  } catch (const std::system_error&) {
    Started = TResult<std::thread>::Failed(NoThread);
  } catch (const std::bad_alloc&) {
    Started = TResult<std::thread>::Failed(NoThread);
  }
  pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
  return Started;
}

TSystem& RealSystem() {
  static TPosixSystem Services;
  return Services;
}

}  // namespace platform
