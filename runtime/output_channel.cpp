#include "runtime/output_channel.h"

#include <algorithm>
#include <cstdint>

#include "runtime/exceptions.h"
#include "text/text.h"
#include "text/utf8.h"

namespace runtime {

platform::TConsoleDevice& TOutputChannel::Device() const {
  return FDevice != nullptr ? *FDevice : platform::ConsoleDevice();
}

void TOutputChannel::Write(std::u16string_view Text) {
  if (Text.empty()) return;
  if (FState == TState::Unopened) {
    FKind = Device().OutputKind();
    FState = FKind == platform::TOutputKind::Unknown ? TState::Failed : TState::Open;
  }
  if (FState == TState::Failed) {
    Fail(kIoNotOpen);
    return;
  }
  if (FKind == platform::TOutputKind::Console) {
    ShowOnConsole(Text);
    return;
  }
  const std::string Bytes = Device().Encode(Text, FKind);
  for (std::size_t Done = 0; Done < Bytes.size();) {
    const std::size_t Take = std::min(kBufferSize - FBuffer.size(), Bytes.size() - Done);
    FBuffer.append(Bytes, Done, Take);
    Done += Take;
    if (FBuffer.size() == kBufferSize) {
      WriteBuffer();
      // A failed write drops the rest of the text.
      if (FPendingError != 0) return;
    }
  }
}

void TOutputChannel::ShowOnConsole(std::u16string_view Text) {
  // Consoles differ in what they do with a control character (a symbol, nothing, or
  // an escape sequence obeyed) and show U+0080 to U+009F as "?" through code page
  // 850; so the channel draws the symbols itself, and every console shows the same.
  // A console whose mode cannot be had shows as processed output does.
  const std::uint32_t Mode = Device().GetMode(platform::TStdHandle::Output).value_or(platform::kProcessedMode);
  for (const char16_t Unit : text::ShownOnConsole(Text, (Mode & platform::kProcessedMode) != 0)) {
    FShown.push_back(Unit);
    if (FShown.size() < kConsoleUnits) continue;
    // The console would show the two halves of a pair written apart as two unknown
    // characters: the first half waits for the next write.
    const char16_t Last = FShown.back();
    const bool PairOpen = text::IsHighSurrogate(Last);
    if (PairOpen) FShown.pop_back();
    WriteBuffer();
    // A failed write drops the rest of the text.
    if (FPendingError != 0) return;
    if (PairOpen) FShown.push_back(Last);
  }
}

void TOutputChannel::WriteOutIfCharDevice() {
  if (FState == TState::Open &&
      (FKind == platform::TOutputKind::Console || FKind == platform::TOutputKind::CharDevice)) {
    WriteBuffer();
  }
}

void TOutputChannel::WriteOut() {
  if (FState == TState::Open) WriteBuffer();
}

int TOutputChannel::TakeError() {
  const int Code = FPendingError;
  FPendingError = 0;
  return Code;
}

void TOutputChannel::WriteBuffer() {
  platform::TIoResult Result;
  if (FKind == platform::TOutputKind::Console) {
    if (FShown.empty()) return;
    Result = Device().WriteConsoleText(FShown);
    FShown.clear();
  } else {
    if (FBuffer.empty()) return;
    Result = Device().WriteOutput(FBuffer.data(), FBuffer.size());
    FBuffer.clear();
  }
  if (!Result.IsDone()) Fail(InOutErrorCode(Result));
}

void TOutputChannel::Fail(int Code) {
  FPendingError = Code;
  if (FFirstError == 0) FFirstError = Code;
}

TOutputChannel& StdOut() {
  static TOutputChannel Channel;
  return Channel;
}

bool StdOutReaderGone() { return IsReaderGone(StdOut().FirstError()); }

}  // namespace runtime
