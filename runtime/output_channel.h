#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/console_device.h"

namespace runtime {

/// The runtime's standard-output text channel. A file, a pipe or a character device
/// that is no console gets the text converted to its code page, gathered in a
/// 128-byte buffer. A console is given the text as UTF-16, with every control
/// character shown as its symbol by the channel itself (processed output leaves
/// BEL, BS, TAB, LF and CR to act), in writes of at most 128 bytes that never part
/// the two halves of a surrogate pair. Failures stay as a pending error code.
class TOutputChannel {
 public:
  static constexpr std::size_t kBufferSize = 128;

  /// Device nullptr: the device installed when the channel opens.
  explicit TOutputChannel(platform::TConsoleDevice* Device = nullptr) : FDevice(Device) {}

  /// Converts and buffers Text; writes the buffer whenever it is full. Opens the
  /// channel at the first text. An empty text does nothing.
  void Write(std::u16string_view Text);
  /// On a console or other character device writes the buffer out now, so that each
  /// text is seen at once; a file or a pipe keeps it until the buffer is full.
  void WriteOutIfCharDevice();
  /// Writes the buffer out now, whatever standard output is: before a wait for a
  /// key, so that a reader at the other end of a pipe sees everything written so
  /// far, and at the end of the run. A failure stays pending like that of any other
  /// write.
  void WriteOut();
  /// The pending error code (0 for none), cleared by the call.
  int TakeError();
  /// The error code of the first write of the run that failed (105 when the channel
  /// did not open), 0 while none has; taking the pending code leaves it. The end of
  /// the run asks it, so that no failed write ends a run as a success.
  int FirstError() const { return FFirstError; }

 private:
  enum class TState { Unopened, Open, Failed };
  static constexpr std::size_t kConsoleUnits = kBufferSize / sizeof(char16_t);

  platform::TConsoleDevice& Device() const;
  /// Buffers Text as a console shows it in the output mode of the moment.
  void ShowOnConsole(std::u16string_view Text);
  /// Hands what the buffer holds to the device and empties the buffer.
  void WriteBuffer();
  /// Makes Code the pending error code, and the first one if none came before.
  void Fail(int Code);

  platform::TConsoleDevice* FDevice;
  TState FState = TState::Unopened;
  platform::TOutputKind FKind = platform::TOutputKind::Unknown;
  int FPendingError = 0;
  int FFirstError = 0;
  std::string FBuffer;        ///< bytes for what is no console
  std::u16string FShown;      ///< what a console is to show
};

/// The process's standard-output channel.
TOutputChannel& StdOut();

/// Whether a write to standard output has failed because the reader of the pipe has
/// gone (IsReaderGone): nothing written after it reaches anyone, so the failure
/// handlers give no beep for it.
bool StdOutReaderGone();

}  // namespace runtime
