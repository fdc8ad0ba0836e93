#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_result.h"

// The process's standard handles as the console module sees them: modes, key
// records, standard output's type, code page and bytes. One implementation per
// target (platform/posix, platform/win32); tests install a fake.
namespace platform {

/// What standard output is, as the output channel asks when it opens.
enum class TOutputKind {
  Console,     ///< a console (a terminal on POSIX): given UTF-16 text to show as it stands, written out per text
  CharDevice,  ///< a character device that is no console (NUL, COM1): console code page, written out per text
  Other,       ///< a disk file or a pipe: ANSI code page, written when the buffer fills
  Unknown      ///< no usable handle: the channel does not open
};

enum class TStdHandle { Input, Output };

/// Bit of a handle's console mode: processed output on the output handle,
/// processed input (Ctrl+C handled by the system) on the input handle.
inline constexpr std::uint32_t kProcessedMode = 1;
/// Bit of the output handle's console mode: virtual-terminal processing, which
/// Windows Terminal and every pseudo console switch on. The program never changes
/// it: what it writes to a console holds no control character that the bit would
/// treat otherwise. The POSIX device never reports it.
inline constexpr std::uint32_t kVirtualTerminalOutput = 4;
/// Bit of the input handle's console mode: virtual-terminal input. While it is on,
/// the console delivers a key without a character as an escape sequence of
/// characters (an arrow as ESC [ A) and Backspace as 127, so it is off while the
/// program waits for a key. The POSIX device never reports it.
inline constexpr std::uint32_t kVirtualTerminalInput = 0x200;

/// The fields of one console input record that key reading looks at.
struct TInputRecord {
  std::uint16_t EventType = 0;  ///< 1 for a key event
  bool KeyDown = false;
  char16_t UnicodeChar = 0;     ///< 0 for a key that yields no character
  std::uint16_t VirtualKeyCode = 0;  ///< the key's virtual-key code (kAltKey for Alt)
};
inline constexpr std::uint16_t kKeyEvent = 1;
/// Virtual-key code of the Alt key.
inline constexpr std::uint16_t kAltKey = 0x12;

/// Whether a record is a key with a character: a key press that yields one, or the
/// release of the Alt key that carries the character typed as Alt and digits on the
/// numeric keypad (or pasted from outside the keyboard layout). Every other release
/// is no key.
constexpr bool IsKeyWithChar(const TInputRecord& Record) {
  return Record.EventType == kKeyEvent && Record.UnicodeChar != 0 &&
         (Record.KeyDown || Record.VirtualKeyCode == kAltKey);
}

/// How a read of one console input record ended.
struct [[nodiscard]] TRecordRead {
  /// false: standard input is no console, and nothing was taken.
  bool IsConsole = true;
  /// On a console: Done when a record was taken; EndOfInput when the console's input
  /// has ended, or Failed with the Windows error code of the read, and then no record
  /// will come.
  TIoResult Io;

  static constexpr TRecordRead Taken() { return {}; }
  static constexpr TRecordRead NotConsole() { return {false, {}}; }
  /// The console's input has ended or its read failed, as Io (not Done) says.
  static constexpr TRecordRead Ended(TIoResult Io) { return {true, Io}; }

  constexpr bool IsTaken() const { return IsConsole && Io.IsDone(); }
  friend constexpr bool operator==(const TRecordRead&, const TRecordRead&) = default;
};

class TConsoleDevice {
 public:
  virtual ~TConsoleDevice() = default;

  /// Takes the standard input and output handles; examines neither.
  virtual void TakeStdHandles() = 0;

  /// Console mode of a handle; std::nullopt when the handle is not a console, which
  /// is an answer, not a failure.
  virtual std::optional<std::uint32_t> GetMode(TStdHandle Handle) = 0;
  /// Sets a handle's console mode; a handle that is not a console ignores it.
  virtual void SetMode(TStdHandle Handle, std::uint32_t Mode) = 0;

  /// Waits for and takes one console input record: Taken; NotConsole when standard
  /// input is not a console (then nothing was taken); Ended when the console's input
  /// has ended (a terminal hung up) or its read failed. A key with a character
  /// (IsKeyWithChar) ends the reading of a key: the input already waiting behind it
  /// (the rest of a paste, keys typed ahead) is discarded, so that it never reaches
  /// the next reader.
  virtual TRecordRead ReadInputRecord(TInputRecord& Record) = 0;
  /// Discards the console input waiting now; nothing when standard input is not a
  /// console.
  virtual void DiscardInput() = 0;
  /// The lock that orders the program's changes of a console mode with the interrupt
  /// handler (console_modes.h): held by the program around each change, never across
  /// a wait, and taken for good by the handler. Not recursive.
  virtual void LockModes() = 0;
  virtual void UnlockModes() = 0;
  /// Installs the interrupt handler for the rest of the run; once installed, a call
  /// does nothing. On Ctrl+C, Ctrl+Break or the console's closing the handler runs
  /// PutModesBackOnInterrupt (console_modes.h) on a thread of its own, then the
  /// system ends the process as it does without a handler.
  virtual void InstallInterruptHandler() = 0;
  /// Reads one character from standard input as a byte stream, decoded as the
  /// target decodes keys: Done with Char set, EndOfInput at the end of input with no
  /// character, or Failed with the Windows error code of the read.
  virtual TIoResult ReadStreamChar(char16_t& Char) = 0;

  /// Kind of standard output; asked once, when the output channel opens. Fixes the
  /// code page of standard output for the rest of the run: the console output code
  /// page for a character device, the ANSI code page for a file or a pipe.
  virtual TOutputKind OutputKind() = 0;
  /// Standard output's conversion to bytes in that code page; Kind is what
  /// OutputKind gave, never Console. Never fails: missing characters are replaced.
  virtual std::string Encode(std::u16string_view Text, TOutputKind Kind) = 0;
  /// Shows Text on the console that standard output is, each unit as it stands:
  /// Done, or Failed with the Windows error code of the write.
  virtual TIoResult WriteConsoleText(std::u16string_view Text) = 0;
  /// Writes all bytes to standard output: Done, NothingWritten when the system takes
  /// no byte of a write that it reports as done, or Failed with the Windows error
  /// code of the write.
  virtual TIoResult WriteOutput(const char* Data, std::size_t Size) = 0;

  /// Writes the runtime's failure report to standard error, unbuffered: on a console
  /// as processed output shows it (every control character but BEL, BS, TAB, LF and
  /// CR as its symbol), elsewhere in the target's code page for it (OEM on Windows,
  /// UTF-8 on POSIX). Errors are ignored.
  virtual void WriteErrorText(std::u16string_view Text) = 0;
};

/// The device in use: the target's own unless a test has installed another.
TConsoleDevice& ConsoleDevice();
/// Installs Device (nullptr: the target's own) and returns the one it replaces.
TConsoleDevice* SetConsoleDevice(TConsoleDevice* Device);
/// The target's own device.
TConsoleDevice& RealConsoleDevice();

}  // namespace platform
