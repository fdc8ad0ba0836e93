/*
 * Simulates a console and the system services in memory, so that tests can script input, failures
 * and an interrupt and inspect what the program did. The program's device calls that count go
 * through HasEnded, which may deliver the interrupt on a second thread before the call's own work.
 * That thread and the program hand over to each other through the lock owner and two flags,
 * guarded by one mutex and one condition variable. TFakePlatform registers both fakes for its
 * lifetime.
 */
#include "tests/support/fake_platform.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/console_modes.h"
#include "runtime/output_channel.h"
#include "text/cp1252.h"
#include "text/text.h"
#include "text/upper_case.h"
#include "text/utf8.h"

namespace platform::test {


namespace {
// Set on the thread that runs the interrupt handler.
thread_local bool OnHandlerThread = false;
}  // namespace

void PrintTo(const TModes& Modes, std::ostream* Out) {
  *Out << std::hex << std::showbase << "input " << Modes.Input << ", output " << Modes.Output << std::dec
       << std::noshowbase;
}

TFakeConsole::~TFakeConsole() {
  // Only Interrupt with an installed handler starts the thread. Destroying a std::thread that is
  // still joinable would terminate the test process, hence the join below.
  if (!FHandler.joinable()) return;
  {
    // A program that never gave the lock back would keep the handler waiting.
    const std::lock_guard Lock(FLockState);
    if (FLockOwner == TLockOwner::Program) FLockOwner = TLockOwner::None;
    FLockChanged.notify_all();
  }
  // Joined outside the block above: the handler needs FLockState to finish, so joining while
  // holding it would deadlock.
  FHandler.join();
}

std::u16string TFakeConsole::OutputText() const { return text::Utf8ToUtf16Lossless(Output); }

void TFakeConsole::PressKey(char16_t Char) {
  Records.push_back({kKeyEvent, true, Char});
  Records.push_back({kKeyEvent, false, Char});
}

bool TFakeConsole::HasEnded() {
  // The handler's calls must keep working after the process has ended, and must not advance Calls
  // or start another interrupt.
  if (OnHandlerThread) return false;
  // The count rises before the comparison, so InterruptAtCall = 1 strikes in the first call,
  // before its effect, and 0 never matches. Calls after the end are not counted.
  if (!Ended && ++Calls == InterruptAtCall) Interrupt();
  return Ended;
}

void TFakeConsole::Interrupt() {
  if (!HandlerInstalled) {
    // The system's own handling ends the process at once.
    ModesWhileEnding.push_back({InputMode, OutputMode});
    Ended = true;
    return;
  }
  // Held until the wait below releases it, so the handler cannot change a flag between the test of
  // the condition and the sleep.
  std::unique_lock Lock(FLockState);
  FHandler = std::thread([this] {
    OnHandlerThread = true;
    PutModesBackOnInterrupt(*this);
    const std::lock_guard Returned(FLockState);
    HandlerRan = FHandlerReturned = true;
    ModesWhileEnding.push_back({InputMode, OutputMode});
    FLockChanged.notify_all();
  });
  // The handler runs until it returns or waits for the lock that the program holds.
  FLockChanged.wait(Lock, [this] { return FHandlerWaits || FHandlerReturned; });
}

void TFakeConsole::HandlerTakesTheLock() {
  std::unique_lock Lock(FLockState);
  if (FLockOwner != TLockOwner::None) {
    // Wakes Interrupt, which lets the program run on to its UnlockModes while this thread sleeps.
    FHandlerWaits = true;
    FLockChanged.notify_all();
    FLockChanged.wait(Lock, [this] { return FLockOwner == TLockOwner::None; });
    FHandlerWaits = false;
  }
  // The handler never gives this back, so a later LockModes of the program finds it and ends the
  // process.
  FLockOwner = TLockOwner::Handler;
}

bool TFakeConsole::HandlerHasReturned() {
  const std::lock_guard Lock(FLockState);
  return FHandlerReturned;
}

void TFakeConsole::LockModes() {
  if (OnHandlerThread) {
    HandlerTakesTheLock();
    return;
  }
  // Must come before FLockState is taken, because Interrupt locks the same non-recursive mutex. An
  // interrupt due at this call finds the lock free, so the handler gets it first.
  if (HasEnded()) return;
  std::unique_lock Lock(FLockState);
  if (FLockOwner == TLockOwner::Handler) {
    // Kept by the handler: the program waits here until the process ends.
    FLockChanged.wait(Lock, [this] { return FHandlerReturned; });
    Ended = true;
    return;
  }
  if (FLockOwner == TLockOwner::Program) ++LockMisuses;
  FLockOwner = TLockOwner::Program;
}

void TFakeConsole::UnlockModes() {
  // An interrupt due at this call still finds the program holding the lock: the handler waits,
  // HasEnded returns false, and the release below lets the handler finish.
  if (HasEnded()) return;
  std::unique_lock Lock(FLockState);
  if (FLockOwner != TLockOwner::Program) {
    ++LockMisuses;
    return;
  }
  FLockOwner = TLockOwner::None;
  FLockChanged.notify_all();
  // A handler that waits for the lock takes it now and runs before the program goes on.
  if (FHandlerWaits) FLockChanged.wait(Lock, [this] { return FHandlerReturned; });
}

void TFakeConsole::InstallInterruptHandler() {
  if (!HasEnded()) HandlerInstalled = true;
}

std::optional<std::uint32_t> TFakeConsole::GetMode(TStdHandle Handle) {
  // The result is ignored: the call counts and may be interrupted, but a mode can still be read
  // after the end.
  HasEnded();
  const bool IsConsole = Handle == TStdHandle::Input ? InputIsConsole : Kind == TOutputKind::Console;
  if (!IsConsole) return std::nullopt;
  return Handle == TStdHandle::Input ? InputMode : OutputMode;
}

void TFakeConsole::SetMode(TStdHandle Handle, std::uint32_t Mode) {
  if (HasEnded()) return;
  if (Handle == TStdHandle::Input && InputIsConsole) InputMode = Mode;
  if (Handle == TStdHandle::Output && Kind == TOutputKind::Console) {
    OutputMode = Mode;
    OutputModesSet.push_back(Mode);
  }
  // Covers the stretch in which the handler is done but the program has not ended yet.
  // HandlerHasReturned locks FLockState, so the caller must not hold it.
  if (!OnHandlerThread && HandlerHasReturned()) ModesWhileEnding.push_back({InputMode, OutputMode});
}

TRecordRead TFakeConsole::ReadInputRecord(TInputRecord& Record) {
  if (HasEnded()) return TRecordRead::Ended(TIoResult::EndOfInput());
  // The snapshots precede every exit below, so a read that throws or finds no console records them
  // too.
  OutputAtRead = Output;
  OutputModeAtRead = OutputMode;
  ErrorTextAtRead = ErrorText;
  InputModeAtRead = InputMode;
  if (ReadThrowsBadAlloc) throw std::bad_alloc();
  if (!InputIsConsole) return TRecordRead::NotConsole();
  if (Records.empty()) return TRecordRead::Ended(RecordsEnd);
  Record = Records.front();
  Records.pop_front();
  if (IsKeyWithChar(Record)) Records.clear();
  return TRecordRead::Taken();
}

void TFakeConsole::DiscardInput() {
  if (HasEnded()) return;
  ++InputDiscards;
  // Leaves RecordsAfterDiscard empty, so a second discard just empties the queue.
  Records = std::exchange(RecordsAfterDiscard, {});
}

TIoResult TFakeConsole::ReadStreamChar(char16_t& Char) {
  if (HasEnded()) return TIoResult::EndOfInput();
  OutputAtRead = Output;
  OutputModeAtRead = OutputMode;
  if (StreamInput.empty()) return TIoResult::EndOfInput();
  Char = StreamInput.front();
  StreamInput.erase(0, 1);
  return TIoResult::Done();
}

std::string TFakeConsole::Encode(std::u16string_view Text, TOutputKind OutKind) {
  return OutKind == TOutputKind::CharDevice ? text::Utf16ToUtf8Lossless(Text) : text::Utf16ToCp1252(Text);
}

bool TFakeConsole::NextWriteFails() {
  ++Writes;
  WriteModes.push_back(OutputMode);
  // A failing write is counted and its mode recorded as well. With a range of 2 to 3, write 1
  // succeeds, 2 and 3 return WriteResult, and 4 succeeds again.
  return !WriteResult.IsDone() && Writes >= FirstFailingWrite && Writes <= LastFailingWrite;
}

TIoResult TFakeConsole::WriteConsoleText(std::u16string_view Text) {
  if (HasEnded()) return TIoResult::Done();
  if (NextWriteFails()) return WriteResult;
  ConsoleWrites.emplace_back(Text);
  Output += text::Utf16ToUtf8Lossless(Text);
  return TIoResult::Done();
}

TIoResult TFakeConsole::WriteOutput(const char* Data, std::size_t Size) {
  if (HasEnded()) return TIoResult::Done();
  if (NextWriteFails()) return WriteResult;
  Output.append(Data, Size);
  return TIoResult::Done();
}

void TFakeConsole::WriteErrorText(std::u16string_view Text) {
  if (!HasEnded()) ErrorText += Text;
}

std::uint32_t TFakeSystem::SetErrorMode(std::uint32_t Mode) {
  ErrorModesSet.push_back(Mode);
  return std::exchange(ErrorMode, Mode);
}

char16_t TFakeSystem::UpperCase(char16_t Unit) { return text::SimpleUpperCase(Unit); }

bool TFakeSystem::FileExists(const std::u16string& Name) {
  ExistenceTests.push_back(Name);
  return Files.count(Name) != 0;
}

bool TFakeSystem::EntryExists(const std::u16string& Name) const {
  return Files.count(Name) != 0 || Directories.count(Name) != 0 || DanglingLinks.count(Name) != 0;
}

TOpenedFile TFakeSystem::OpenFile(const std::u16string& Name) {
  // Looked up first, so a name that is also in Files still fails with its scripted error.
  if (auto Error = OpenErrors.find(Name); Error != OpenErrors.end()) return TOpenedFile::Failed(Error->second);
  auto File = Files.find(Name);
  if (File == Files.end()) return TOpenedFile::Failed(2);
  return TOpenedFile::Done(std::make_unique<TFakeFile>(File->second, FileScript, &FileRecord));
}

TFakePlatform::TFakePlatform()
    : FPreviousDevice(SetConsoleDevice(&Console)),
      FPreviousSystem(SetSystem(&System)) {
  // A channel that has not opened yet: it opens on the fake console at its first text.
  runtime::StdOut() = runtime::TOutputChannel();
}

TFakePlatform::~TFakePlatform() {
  // Replaced while the fake is still installed, so that no channel opened on the fake console
  // outlives it. Console and System are destroyed only after this body has put the previous ones
  // back.
  runtime::StdOut() = runtime::TOutputChannel();
  SetConsoleDevice(FPreviousDevice);
  SetSystem(FPreviousSystem);
}

}  // namespace platform::test
