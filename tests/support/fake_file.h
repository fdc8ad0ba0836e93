#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system.h"

// A file of the platform layer as bytes in memory, for the tests of the file lookup
// and the fuzz target (no GoogleTest here).
namespace platform::test {

/// What a read that starts in a fake file's faulty bytes meets.
enum class TReadFault {
  None,
  Error,   ///< it fails with the script's FaultCode
  Throws,  ///< it throws std::bad_alloc
  End,     ///< it gives no bytes, as at the end of the file: the file has shrunk
};

/// How a fake file behaves beyond its bytes. Its reads are whole at any offset and
/// from any thread, but as the script says.
struct TFakeFileScript {
  /// The faulty bytes [FaultAt, FaultAt + FaultLength): a read that starts in them
  /// meets Fault, one that starts before them gives the bytes up to them, and one
  /// after them reads as any other.
  TReadFault Fault = TReadFault::None;
  int FaultCode = 0;
  std::uint64_t FaultAt = 0;
  std::uint64_t FaultLength = UINT64_MAX;
  /// A regular file: Extent tells where Read stands and the size, and OpenReader
  /// gives readers at offsets.
  bool Regular = false;
  /// The size that Extent tells; std::nullopt: the bytes' own. Smaller than the
  /// bytes: the file has grown since.
  std::optional<std::uint64_t> ToldSize;
  /// Readers that OpenReader gives before it fails with ERROR_TOO_MANY_OPEN_FILES.
  std::size_t Readers = SIZE_MAX;
  /// The most bytes one read gives (0: as many as asked for and there are).
  std::size_t MostPerRead = 0;
  /// Each read at an offset waits this long first, as on a slow disk.
  std::chrono::microseconds ReadDelay{0};
  /// The first read that starts at byte HeldAt waits HeldFor first, as a thread that
  /// the system holds up.
  std::optional<std::uint64_t> HeldAt;
  std::chrono::milliseconds HeldFor{0};
};

/// What the fake files of a test have been asked, on the thread that opened them.
struct TFakeFileRecord {
  std::vector<const void*> ReadBuffers;  ///< the buffer of each Read (not of the readers at offsets)
  std::size_t ReadersOpened = 0;         ///< readers that OpenReader gave
};

class TFakeFile : public TFile {
 public:
  /// Record: where the file notes what it is asked; nullptr: nowhere.
  TFakeFile(std::string Content, const TFakeFileScript& Script, TFakeFileRecord* Record = nullptr);

  TIoResult Read(void* Buffer, std::size_t Size, std::size_t& Got) override;
  std::optional<TFileExtent> Extent() override;
  TOpenedReader OpenReader() override;

  /// The end of the furthest bytes that any read has given.
  std::uint64_t FurthestRead() const { return FFurthest.load(); }
  /// Reads made on threads other than the one that made the file.
  std::uint64_t ReadsOnOtherThreads() const { return FReadsOnOtherThreads.load(); }

  /// A read of the bytes from Offset by the script; any thread may call it.
  TIoResult ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Size, std::size_t& Got) const;

 private:
  const std::string FContent;
  const TFakeFileScript FScript;
  TFakeFileRecord* FRecord;
  std::uint64_t FOffset = 0;
  std::size_t FReadersOpened = 0;
  const std::thread::id FMaker = std::this_thread::get_id();
  mutable std::atomic<std::uint64_t> FFurthest{0};
  mutable std::atomic<std::uint64_t> FReadsOnOtherThreads{0};
  mutable std::atomic<bool> FHeld{false};
};

}  // namespace platform::test
