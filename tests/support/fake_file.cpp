/*
 * Serves reads from bytes in memory and plays the script's faults, delays and short reads.
 * Sequential reads and readers at offsets both end in the const ReadAt, which takes its offset
 * from the caller and notes what it did in atomics, so threads can share one file. The sequential
 * position and the count of opened readers are plain fields, so Read, Extent and OpenReader belong
 * to one thread.
 */
#include "tests/support/fake_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

namespace platform::test {
namespace {
class TFakeReader : public TFileReader {
 public:
  explicit TFakeReader(const TFakeFile& File) : FFile(File) {}
  TIoResult ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Size, std::size_t& Got) override {
    return FFile.ReadAt(Offset, Buffer, Size, Got);
  }

 private:
  // Borrowed: the file must outlive its readers.
  const TFakeFile& FFile;
};
}  // namespace

TFakeFile::TFakeFile(std::string Content, const TFakeFileScript& Script, TFakeFileRecord* Record)
    : FContent(std::move(Content)), FScript(Script), FRecord(Record) {}

TIoResult TFakeFile::Read(void* Buffer, std::size_t Size, std::size_t& Got) {
  if (FRecord != nullptr) FRecord->ReadBuffers.push_back(Buffer);
  const TIoResult Result = ReadAt(FOffset, Buffer, Size, Got);
  // ReadAt zeroes Got before it can fail, so a failed read leaves the position unchanged.
  FOffset += Got;
  return Result;
}

std::optional<TFileExtent> TFakeFile::Extent() {
  if (!FScript.Regular) return std::nullopt;
  return TFileExtent{FOffset, FScript.ToldSize.value_or(FContent.size())};
}

TOpenedReader TFakeFile::OpenReader() {
  constexpr int kTooManyOpenFiles = 4;  // ERROR_TOO_MANY_OPEN_FILES
  if (!FScript.Regular || FReadersOpened >= FScript.Readers) return TOpenedReader::Failed(kTooManyOpenFiles);
  ++FReadersOpened;
  if (FRecord != nullptr) ++FRecord->ReadersOpened;
  return TOpenedReader::Done(std::make_unique<TFakeReader>(*this));
}

TIoResult TFakeFile::ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Size, std::size_t& Got) const {
  Got = 0;
  if (std::this_thread::get_id() != FMaker) ++FReadsOnOtherThreads;
  if (FScript.ReadDelay.count() > 0) std::this_thread::sleep_for(FScript.ReadDelay);
  // The exchange lets one read wait, even when several threads start at HeldAt together.
  if (FScript.HeldAt == Offset && !FHeld.exchange(true)) std::this_thread::sleep_for(FScript.HeldFor);
  std::uint64_t Limit = FContent.size();
  if (FScript.Fault != TReadFault::None) {
    // Capping the length keeps the sum from wrapping: FaultAt 10 with the default length ends at
    // UINT64_MAX, not at 9.
    const std::uint64_t FaultEnd = FScript.FaultAt + std::min(FScript.FaultLength, UINT64_MAX - FScript.FaultAt);
    if (Offset >= FScript.FaultAt && Offset < FaultEnd) {
      switch (FScript.Fault) {
        case TReadFault::Error:
          return TIoResult::Failed(FScript.FaultCode);
        case TReadFault::Throws:
          throw std::bad_alloc();
        case TReadFault::End:
        case TReadFault::None:
          return TIoResult::Done();
      }
    }
    if (Offset < FScript.FaultAt) Limit = std::min(Limit, FScript.FaultAt);
  }
  if (FScript.MostPerRead > 0) Size = std::min(Size, FScript.MostPerRead);
  // The inner min keeps the subtraction from wrapping beyond the end: with Limit 10, Offset 12
  // gives 0 bytes, Offset 8 at most 2.
  Got = static_cast<std::size_t>(std::min<std::uint64_t>(Size, Limit - std::min(Limit, Offset)));
  if (Got == 0) return TIoResult::Done();
  std::memcpy(Buffer, FContent.data() + Offset, Got);
  std::uint64_t Furthest = FFurthest.load();
  // A failed exchange reloads Furthest, so the loop stops once another thread has got as far.
  while (Furthest < Offset + Got && !FFurthest.compare_exchange_weak(Furthest, Offset + Got)) {
  }
  return TIoResult::Done();
}

}  // namespace platform::test
