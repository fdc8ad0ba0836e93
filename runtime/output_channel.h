#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/console_device.h"

namespace runtime {

/// The runtime's standard-output text channel: converts UTF-16 text to the code
/// page of what standard output is, gathers the bytes in a 128-byte buffer and
/// keeps a pending error code instead of failing. A console's virtual-terminal
/// processing is off for each of its writes alone.
class TOutputChannel {
 public:
  static constexpr std::size_t kBufferSize = 128;

  /// Device nullptr: the device installed when the channel opens.
  explicit TOutputChannel(platform::TConsoleDevice* Device = nullptr) : FDevice(Device) {}

  /// Converts and buffers Text; writes the buffer whenever it is full. Opens the
  /// channel at the first text. An empty text does nothing.
  void Write(std::u16string_view Text);
  /// On a character device writes the buffer out at once; elsewhere does nothing.
  void Flush();
  /// Writes the buffer out now, whatever standard output is, so that a reader at
  /// the other end of a pipe sees everything written so far. A failure stays
  /// pending like that of any other write.
  void WriteOut();
  /// Writes out what is still buffered, at the end of the run.
  void Close();
  /// The pending error code (0 for none), cleared by the call.
  int TakeError();
  /// Back to the state before the first write (for tests).
  void Reset();

 private:
  enum class TState { Closed, Open, Failed };
  platform::TConsoleDevice& Device() const;
  void WriteBuffer();
  /// Hands the buffer to the device; returns what its WriteOutput gives.
  platform::TIoResult WriteToDevice();

  platform::TConsoleDevice* FDevice;
  TState FState = TState::Closed;
  platform::TOutputKind FKind = platform::TOutputKind::Unknown;
  int FPendingError = 0;
  std::string FBuffer;
};

/// The process's standard-output channel.
TOutputChannel& StdOut();

}  // namespace runtime
