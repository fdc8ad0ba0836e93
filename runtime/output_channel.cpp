#include "runtime/output_channel.h"

#include <algorithm>
#include <cstdint>

#include "runtime/exceptions.h"

namespace runtime {

platform::TConsoleDevice& TOutputChannel::Device() const {
  return FDevice != nullptr ? *FDevice : platform::ConsoleDevice();
}

void TOutputChannel::Write(std::u16string_view Text) {
  if (Text.empty()) return;
  if (FState == TState::Closed) {
    FKind = Device().OutputKind();
    FState = FKind == platform::TOutputKind::Unknown ? TState::Failed : TState::Open;
  }
  if (FState == TState::Failed) {
    FPendingError = kIoNotOpen;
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

void TOutputChannel::Flush() {
  if (FState == TState::Open && FKind == platform::TOutputKind::CharDevice) WriteBuffer();
}

void TOutputChannel::WriteOut() {
  if (FState == TState::Open) WriteBuffer();
}

void TOutputChannel::Close() {
  if (FState == TState::Open) WriteBuffer();
}

int TOutputChannel::TakeError() {
  const int Code = FPendingError;
  FPendingError = 0;
  return Code;
}

void TOutputChannel::Reset() {
  FState = TState::Closed;
  FKind = platform::TOutputKind::Unknown;
  FPendingError = 0;
  FBuffer.clear();
}

void TOutputChannel::WriteBuffer() {
  if (FBuffer.empty()) return;
  const platform::TIoResult Result = WriteToDevice();
  FBuffer.clear();
  if (!Result.IsDone()) FPendingError = InOutErrorCode(Result);
}

platform::TIoResult TOutputChannel::WriteToDevice() {
  platform::TConsoleDevice& Out = Device();
  std::uint32_t Mode = 0;
  // A console with virtual-terminal processing on would show no symbol for a
  // control character, drop U+0000 and obey escape sequences, those in a file name
  // too. Switched off for this write alone, the console shows the bytes as the
  // classic console does; between writes the mode is as it was found.
  if (FKind != platform::TOutputKind::CharDevice || !Out.GetMode(platform::TStdHandle::Output, Mode) ||
      (Mode & platform::kVirtualTerminalMode) == 0) {
    return Out.WriteOutput(FBuffer.data(), FBuffer.size());
  }
  Out.SetMode(platform::TStdHandle::Output, Mode & ~platform::kVirtualTerminalMode);
  const platform::TIoResult Result = Out.WriteOutput(FBuffer.data(), FBuffer.size());
  Out.SetMode(platform::TStdHandle::Output, Mode);
  return Result;
}

TOutputChannel& StdOut() {
  static TOutputChannel Channel;
  return Channel;
}

}  // namespace runtime
