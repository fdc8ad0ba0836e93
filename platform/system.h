#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ansi_decoder.h"
#include "platform/io_result.h"

// Process and file-system services of the target, other than the console. One
// implementation per target (platform/posix, platform/win32); tests install a fake.
namespace platform {

/// The process error mode that suppresses the system's critical-error dialogs.
inline constexpr std::uint32_t kSemFailCriticalErrors = 1;

/// Reads one file at byte offsets, for one thread: each reader may be used while
/// others of the same file are, on other threads.
class TFileReader {
 public:
  virtual ~TFileReader() = default;
  /// Reads up to Size bytes from Offset: Done with Got bytes read (0 at or past the
  /// end of the file), or Failed with the Windows error code of the read and Got = 0.
  virtual TIoResult ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Size, std::size_t& Got) = 0;
};

/// A reader opened, or the Windows error code of the failure.
using TOpenedReader = TResult<std::unique_ptr<TFileReader>>;

/// Where reading in order stands in a regular file, and the file's size now.
struct TFileExtent {
  std::uint64_t Offset = 0;
  std::uint64_t Size = 0;
  friend constexpr bool operator==(const TFileExtent&, const TFileExtent&) = default;
};

/// A file opened for reading, shared with readers only.
class TFile {
 public:
  virtual ~TFile() = default;
  /// Reads up to Size bytes: Done with Got bytes read (0 at the end of the file), or
  /// Failed with the Windows error code of the read and Got = 0.
  virtual TIoResult Read(void* Buffer, std::size_t Size, std::size_t& Got) = 0;
  /// For a regular file, which can be read at offsets: where Read stands and its
  /// size. std::nullopt for anything else (a pipe, a FIFO, a device), which is read
  /// with Read alone: an answer, not a failure.
  virtual std::optional<TFileExtent> Extent() = 0;
  /// A reader of this file at offsets for one thread, on a handle of its own where
  /// the target needs one; it leaves where Read stands alone. Failed with the Windows
  /// error code when none can be had. Only for a file that has an Extent.
  virtual TOpenedReader OpenReader() = 0;
};

/// A file opened, or the Windows error code of the failure.
using TOpenedFile = TResult<std::unique_ptr<TFile>>;

/// What the system tells of the process that started this one.
struct TParentProcess {
  bool Running = false;        ///< it has not ended
  bool CreatedBefore = false;  ///< it was created before this process: its id is not a reused one
  std::u16string Image;        ///< the full path of its program file
};

/// What the file system tells of names: the facts on which the rules that take an
/// argument whole decide. They serve where directories are separated by "/", the
/// switch character; on a target with another separator no rule asks the three
/// facts of names, and Windows answers false to each without looking.
class TPathFacts {
 public:
  virtual ~TPathFacts() = default;
  /// The character that separates directories in a path: '/' on POSIX, '\\' on
  /// Windows.
  virtual char16_t DirectorySeparator() const = 0;
  /// True when Name is an entry of its own, links not followed: a link whose
  /// target is missing counts. False for a name no entry can have (one with U+0000).
  virtual bool EntryExists(const std::u16string& Name) const = 0;
  /// True when Name leads to a directory, links followed.
  virtual bool IsDirectory(const std::u16string& Name) const = 0;
  /// True when the system refuses Name for its length: the whole name, or one of
  /// the parts between its separators, is longer than a name can be.
  virtual bool NameTooLong(const std::u16string& Name) const = 0;
};

class TSystem : public TPathFacts {
 public:
  virtual ~TSystem() = default;

  /// The system's default beep; returns at once. Never writes to standard output.
  virtual void Beep() = 0;
  /// The running program's file name with its extension, without its directory.
  virtual std::u16string ProgramFileName() = 0;
  /// The process arguments 1 to N (the program's own path left out).
  virtual std::vector<std::u16string> ProcessArguments() = 0;
  /// Sets the process error mode; returns the previous one.
  virtual std::uint32_t SetErrorMode(std::uint32_t Mode) = 0;
  /// Upper-cases one code unit, one unit to one unit.
  virtual char16_t UpperCase(char16_t Unit) = 0;
  /// The runtime's file-existence test, links followed: true for an existing entry
  /// that is not a directory.
  virtual bool FileExists(const std::u16string& Name) = 0;
  /// Opens a file for reading: Done with the file, or Failed with the Windows error
  /// code of the failure when it cannot be opened.
  virtual TOpenedFile OpenFile(const std::u16string& Name) = 0;
  /// The system's ANSI code page, for one file without mark.
  virtual TAnsiCodePage AnsiCodePage() = 0;
  /// The process that started this one; std::nullopt when the system cannot tell,
  /// which is no failure (POSIX never does: no desktop shell there gives a program a
  /// console that ends with it).
  virtual std::optional<TParentProcess> ParentProcess() = 0;
  /// The processors this process may run on (its affinity mask, not the machine's
  /// count); at least 1.
  virtual std::size_t UsableProcessors() = 0;
};

/// Starts Work on a thread of its own: Done with the thread, or Failed with the
/// Windows error code when the system cannot start one now. On POSIX the thread
/// blocks the asynchronous signals that the program handles (never the fault
/// signals, whose handlers must run on the thread that faulted), so that the system
/// hands them to the program's main thread.
TResult<std::thread> StartWorkerThread(std::function<void()> Work);

/// Process start-up of the target, before anything else runs: keeps the process
/// arguments where the target hands them over (POSIX) and readies signal handling.
void InitProcess(int ArgC, char** ArgV);

/// The services in use: the target's own unless a test has installed others.
TSystem& System();
/// Installs Services (nullptr: the target's own) and returns the ones replaced.
TSystem* SetSystem(TSystem* Services);
/// The target's own services.
TSystem& RealSystem();

}  // namespace platform
