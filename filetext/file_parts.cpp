#include "filetext/file_parts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "filetext/read_block.h"
#include "filetext/text_lookup.h"
#include "runtime/exceptions.h"

namespace filetext {
namespace {

// Results that may be held ahead of the part taken next, for each thread: enough
// that the threads go on while the calling thread is held up (the system gives its
// processor to another process for a while), and seldom wait for it.
constexpr std::size_t kPartsAheadPerThread = 64;
// How long the calling thread waits for a part that a thread is reading before it
// reads that part itself: a part takes some tens of microseconds to read, so a
// thread that takes longer is held up, maybe for milliseconds.
constexpr std::chrono::microseconds kTakeOverAfter{500};

// What a thread found in one part.
struct TPartResult {
  TPartCount Count;            // of the bytes read
  std::size_t Got = 0;         // bytes read from the part's start
  bool Ended = false;          // a read gave no bytes before the part's end: the file ends there
  platform::TIoResult Read;    // Failed: the read after those bytes failed
  std::exception_ptr Thrown;   // what the read after those bytes threw
};

// The result of one part, in the ring of results that the calling thread takes in
// order. State tells whose the slot is: free (0), or claimed by a thread for part i,
// being written for part i, or holding part i's result (i * 4 + the stage). Every
// change of hands is a compare-and-exchange, so that of a thread and the calling
// thread, which may read a held-up thread's part itself, only one writes Result.
struct TSlot {
  std::atomic<std::uint64_t> State{0};
  TPartResult Result;
};

enum TStage : std::uint64_t { kClaimed = 1, kWriting = 2, kReady = 3 };

constexpr std::uint64_t StateOf(std::uint64_t Index, TStage Stage) { return 4 * Index + Stage; }

// Feeds Lookup the file's bytes [From, To) in order, no more than it needs. False
// when the file ends before To.
bool FeedInOrder(TTextLookup& Lookup, platform::TFileReader& Reader, std::uint64_t From, std::uint64_t To,
                 std::uint8_t* Block, std::size_t BlockSize) {
  for (std::uint64_t At = From; At < To;) {
    std::size_t Got = 0;
    const std::size_t Want = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, To - At));
    if (const platform::TIoResult Read = Reader.ReadAt(At, Block, Want, Got); !Read.IsDone()) {
      throw EInOutError(runtime::InOutErrorCode(Read));
    }
    if (Got == 0) return false;
    At += Got;
    if (!Lookup.Feed(Block, Got)) return true;
  }
  return true;
}

// The parts of the bytes [First, End) of a file, read and counted by threads, each
// with a reader and a buffer of its own, and taken in order by the calling thread,
// which alone touches the lookup. The threads read at most some parts ahead of the
// one taken next, so memory stays the same whatever the file's size; every thread
// has ended when the reading is destroyed.
//
// A part is claimed, its result handed over and taken with atomic operations
// alone. The calling thread reads parts itself while the part it takes next is
// being read, and a part that a held-up thread is reading; it waits only while a
// thread is about to finish that part. A thread waits only when it is too far
// ahead. Each wait and each wake-up is a system call, and on a virtual machine a
// wake-up on another processor costs tens of microseconds. Whoever has made a
// waiter's condition true wakes it after taking the mutex once, so that the wake-up
// cannot fall between the waiter's test and its wait.
class TPartReading {
 public:
  TPartReading(TTextLookup& Lookup, std::size_t PartSize, std::uint64_t First, std::uint64_t End,
               std::size_t Threads)
      : FLookup(Lookup),
        FRule(Lookup.PartRule()),
        FKernels(Lookup.Kernels()),
        FPartSize(PartSize),
        FFirst(First),
        FEnd(End),
        FParts((End - First + PartSize - 1) / PartSize),
        FFirstMidUnit(Lookup.StartsMidUnit(0)),
        FWindow(kPartsAheadPerThread * Threads),
        FWakeEvery(std::max<std::size_t>(FWindow / 8, 1)),
        FSlots(std::make_unique<TSlot[]>(FWindow)) {
    // Room for every thread now, so that none is started that could not be kept.
    FReaders.reserve(Threads);
    FBuffers.reserve(Threads);
    FThreads.reserve(Threads);
  }

  ~TPartReading() {
    FStopped = true;
    Wake(FRoom, true);
    for (std::thread& Thread : FThreads) Thread.join();
  }

  TPartReading(const TPartReading&) = delete;
  TPartReading& operator=(const TPartReading&) = delete;

  // Starts one more thread, which reads with Reader; false when it cannot be started
  // or its buffer cannot be had.
  bool AddThread(std::unique_ptr<platform::TFileReader> Reader, const TThreadStart& Start) {
    TReadBlock Buffer = TryNewReadBlock(FPartSize);
    if (!Buffer) return false;
    platform::TFileReader& Own = *Reader;
    std::uint8_t* Into = Buffer.get();
    std::function<void()> Work = [this, &Own, Into] {
      // The system may have given the new thread the processor of the calling
      // thread, which starts the others: it gives it back first.
      std::this_thread::yield();
      ReadParts(Own, Into);
    };
    platform::TResult<std::thread> Thread =
        Start ? Start(std::move(Work)) : platform::StartWorkerThread(std::move(Work));
    if (!Thread.IsDone()) return false;
    FReaders.push_back(std::move(Reader));
    FBuffers.push_back(std::move(Buffer));
    FThreads.push_back(std::move(Thread.Value));
    return true;
  }

  std::size_t Threads() const { return FThreads.size(); }

  // Takes every part's count in order, until the lookup needs no more, reading parts
  // too with Reader into PartBuffer (FPartSize bytes); a part that must be decoded
  // byte by byte is read again into Block. Then reads on in order past the parts:
  // the file may have grown since its size was taken.
  void TakeParts(platform::TFileReader& Reader, std::uint8_t* PartBuffer, std::uint8_t* Block,
                 std::size_t BlockSize) {
    for (std::uint64_t Index = 0; Index < FParts; ++Index) {
      const TPartResult Part = Take(Index, Reader, PartBuffer);
      const std::uint64_t Start = FFirst + Index * FPartSize;
      // The bytes read first, then how the reading of the part ended, as a reader in
      // order would meet them.
      if (!FLookup.TakePart(Part.Count) &&
          !FeedInOrder(FLookup, Reader, Start + Part.Count.HeadSize, Start + Part.Got, Block, BlockSize)) {
        return;
      }
      if (!FLookup.NeedsMore()) return;
      if (Part.Thrown) std::rethrow_exception(Part.Thrown);
      if (!Part.Read.IsDone()) throw EInOutError(runtime::InOutErrorCode(Part.Read));
      if (Part.Ended) return;
    }
    FeedInOrder(FLookup, Reader, FEnd, UINT64_MAX, Block, BlockSize);
  }

 private:
  // A thread's work: the next part that no thread has begun, once there is room for
  // its result. A part that the calling thread has taken over meanwhile is left.
  void ReadParts(platform::TFileReader& Reader, std::uint8_t* Buffer) {
    try {
      for (;;) {
        const std::uint64_t Index = FNext++;
        if (FStopped || Index >= FParts || !WaitForRoom(Index)) return;
        if (Index < FTaken) continue;  // the calling thread has read it itself
        TSlot& Slot = SlotOf(Index);
        std::uint64_t Free = 0;
        if (!Slot.State.compare_exchange_strong(Free, StateOf(Index, kClaimed))) continue;
        TPartResult Result = ReadPart(Reader, Index, Buffer);
        std::uint64_t Claimed = StateOf(Index, kClaimed);
        if (!Slot.State.compare_exchange_strong(Claimed, StateOf(Index, kWriting))) continue;
        Slot.Result = std::move(Result);
        Slot.State = StateOf(Index, kReady);
        // The calling thread waits only for the part it takes next.
        if (FTakerWaits && Index == FTaken) Wake(FPartReady, false);
      }
    } catch (...) {
      // Nothing may leave a thread's function: the calling thread throws it.
      {
        const std::lock_guard Lock(FMutex);
        if (!FBroken) FBroken = std::current_exception();
      }
      FIsBroken = true;
      Wake(FPartReady, false);
    }
  }

  // False when the reading stops first.
  bool WaitForRoom(std::uint64_t Index) {
    if (Index < FTaken + FWindow) return true;
    std::unique_lock Lock(FMutex);
    ++FRoomWaiters;
    FRoom.wait(Lock, [&] { return FStopped || Index < FTaken + FWindow; });
    --FRoomWaiters;
    return !FStopped;
  }

  TSlot& SlotOf(std::uint64_t Index) const { return FSlots[static_cast<std::size_t>(Index % FWindow)]; }

  // Reads part Index whole, or up to the end of the file or the read that failed or
  // threw, and counts what it read.
  TPartResult ReadPart(platform::TFileReader& Reader, std::uint64_t Index, std::uint8_t* Buffer) const {
    TPartResult Result;
    const std::uint64_t Start = FFirst + Index * FPartSize;
    const std::size_t Size = static_cast<std::size_t>(std::min<std::uint64_t>(FPartSize, FEnd - Start));
    try {
      while (Result.Got < Size) {
        std::size_t Got = 0;
        Result.Read = Reader.ReadAt(Start + Result.Got, Buffer + Result.Got, Size - Result.Got, Got);
        if (!Result.Read.IsDone()) break;
        if (Got == 0) {
          Result.Ended = true;
          break;
        }
        Result.Got += Got;
      }
    } catch (...) {
      Result.Thrown = std::current_exception();
    }
    Result.Count = CountPart(FRule, FKernels, Buffer, Result.Got, FFirstMidUnit != ((Index * FPartSize) % 2 != 0));
    return Result;
  }

  // The result of part Index, once it is read. Until then the calling thread reads
  // parts itself with Reader into Buffer: the next that no thread has begun, or,
  // when there is none, the part itself once the thread that reads it has taken too
  // long.
  TPartResult Take(std::uint64_t Index, platform::TFileReader& Reader, std::uint8_t* Buffer) {
    TSlot& Slot = SlotOf(Index);
    TPartResult Part;
    for (;;) {
      const std::uint64_t State = Slot.State;
      if (State == StateOf(Index, kReady)) {
        Part = std::move(Slot.Result);
        break;
      }
      if (FIsBroken) {
        const std::lock_guard Lock(FMutex);
        std::rethrow_exception(FBroken);
      }
      if (State == StateOf(Index, kWriting)) {
        std::this_thread::yield();  // a thread is handing it over
        continue;
      }
      if (State != StateOf(Index, kClaimed)) {
        // Nobody reads it: read it here, and let no thread begin it afterwards.
        if (TakeOver(Slot, Index, State)) {
          for (std::uint64_t Next = FNext; Next <= Index && !FNext.compare_exchange_weak(Next, Index + 1);) {
          }
          Part = ReadPart(Reader, Index, Buffer);
          break;
        }
        continue;
      }
      if (std::uint64_t Ahead = 0; Claim(Ahead)) {
        ReadAhead(Reader, Ahead, Buffer);
        continue;
      }
      if (!WaitFor(Slot, State)) {
        std::uint64_t Claimed = State;
        if (Slot.State.compare_exchange_strong(Claimed, StateOf(Index, kWriting))) {
          Part = ReadPart(Reader, Index, Buffer);
          break;
        }
      }
    }
    Slot.State = 0;
    FTaken = Index + 1;
    // The threads that wait for room are woken once an eighth of the slots is free,
    // not for each slot: a wake-up costs the calling thread more than taking a part,
    // and so many would keep the threads waiting for it.
    if (FTaken % FWakeEvery == 0 && FRoomWaiters > 0) Wake(FRoom, true);
    return Part;
  }

  // Makes the slot, which holds State (free, or left by a thread held up so long that
  // its part was taken meanwhile), the calling thread's for part Index; false when
  // it changed meanwhile.
  bool TakeOver(TSlot& Slot, std::uint64_t Index, std::uint64_t State) {
    if (State % 4 == kWriting) {
      std::this_thread::yield();  // a held-up thread is writing its stale result
      return false;
    }
    return Slot.State.compare_exchange_strong(State, StateOf(Index, kWriting));
  }

  // Reads part Ahead, which no thread has begun, and puts its result in its slot.
  void ReadAhead(platform::TFileReader& Reader, std::uint64_t Ahead, std::uint8_t* Buffer) {
    TSlot& Slot = SlotOf(Ahead);
    TPartResult Result = ReadPart(Reader, Ahead, Buffer);
    for (std::uint64_t State = Slot.State; !TakeOver(Slot, Ahead, State); State = Slot.State) {
    }
    Slot.Result = std::move(Result);
    Slot.State = StateOf(Ahead, kReady);
  }

  // A part that no thread has begun, within the room there is; false when there is none.
  bool Claim(std::uint64_t& Index) {
    std::uint64_t Next = FNext;
    while (Next < FParts && Next < FTaken + FWindow) {
      if (FNext.compare_exchange_weak(Next, Next + 1)) {
        Index = Next;
        return true;
      }
    }
    return false;
  }

  // Waits until the slot leaves State, for a while; false when it has not.
  bool WaitFor(TSlot& Slot, std::uint64_t State) {
    std::unique_lock Lock(FMutex);
    FTakerWaits = true;
    const bool Changed =
        FPartReady.wait_for(Lock, kTakeOverAfter, [&] { return Slot.State != State || FIsBroken; });
    FTakerWaits = false;
    return Changed;
  }

  // Wakes the waiters of Condition: one, or All.
  void Wake(std::condition_variable& Condition, bool All) {
    { const std::lock_guard Lock(FMutex); }
    if (All) {
      Condition.notify_all();
    } else {
      Condition.notify_one();
    }
  }

  TTextLookup& FLookup;
  const TPartRule FRule;
  const TScanKernels& FKernels;
  const std::size_t FPartSize;
  const std::uint64_t FFirst;
  const std::uint64_t FEnd;
  const std::uint64_t FParts;
  const bool FFirstMidUnit;    // UTF-16: the first part starts with the second byte of a unit
  const std::size_t FWindow;   // slots: results held at once
  const std::size_t FWakeEvery;  // parts taken between two wake-ups of the threads that wait for room

  const std::unique_ptr<TSlot[]> FSlots;     // part i's result in slot i % FWindow
  std::atomic<std::uint64_t> FNext{0};       // the next part that no thread has begun
  std::atomic<std::uint64_t> FTaken{0};      // parts taken in order
  std::atomic<bool> FStopped{false};
  std::atomic<bool> FTakerWaits{false};      // the calling thread waits for part FTaken
  std::atomic<std::size_t> FRoomWaiters{0};  // threads that wait for a free slot
  std::atomic<bool> FIsBroken{false};        // a thread threw outside a part's reading
  std::mutex FMutex;                         // for the waits, and guards FBroken
  std::condition_variable FPartReady;        // a part that the calling thread waits for is read
  std::condition_variable FRoom;             // a slot is free again, or the reading stops
  std::exception_ptr FBroken;                // what a thread threw outside a part's reading

  std::vector<std::unique_ptr<platform::TFileReader>> FReaders;
  std::vector<TReadBlock> FBuffers;
  std::vector<std::thread> FThreads;
};

}  // namespace

bool LookupInParts(TTextLookup& Lookup, platform::TFile& File, const TLookupOptions& Options, std::uint8_t* Block,
                   std::size_t BlockSize) {
  if (Options.Threads == 0 || Options.PartSize == 0 || Lookup.PartRule() == TPartRule::None) return false;
  const std::optional<platform::TFileExtent> Extent = File.Extent();
  if (!Extent || Extent->Size <= Extent->Offset) return false;
  const auto [Offset, Size] = *Extent;
  const std::uint64_t End = Offset + std::min(Size - Offset, Lookup.BytesThatMayBeNeeded());
  // A thread for each few parts that may be needed, so that starting it pays.
  const std::uint64_t Parts = (End - Offset) / Options.PartSize;
  const std::size_t Threads =
      static_cast<std::size_t>(std::min<std::uint64_t>(Options.Threads, Parts / std::max<std::size_t>(Options.PartsPerThread, 1)));
  if (Parts < 2 || Threads == 0) return false;
  std::unique_ptr<platform::TFileReader> Reader;
  std::optional<TPartReading> Reading;
  // The calling thread reads parts too, into the block when a part fits.
  TReadBlock OwnPartBuffer;
  std::uint8_t* PartBuffer = Block;
  try {
    platform::TOpenedReader Opened = File.OpenReader();
    if (!Opened.IsDone()) return false;
    Reader = std::move(Opened.Value);
    if (Options.PartSize > BlockSize) {
      OwnPartBuffer = TryNewReadBlock(Options.PartSize);
      PartBuffer = OwnPartBuffer.get();
      if (PartBuffer == nullptr) return false;
    }
    Reading.emplace(Lookup, Options.PartSize, Offset, End, Threads);
    for (std::size_t k = 0; k < Threads; ++k) {
      platform::TOpenedReader Own = File.OpenReader();
      if (!Own.IsDone() || !Reading->AddThread(std::move(Own.Value), Options.StartThread)) break;
    }
  } catch (const std::bad_alloc&) {
    // Fewer threads, or none: the memory for them ran out.
  }
  if (!Reading || Reading->Threads() == 0) return false;
  Reading->TakeParts(*Reader, PartBuffer, Block, BlockSize);
  return true;
}

}  // namespace filetext
