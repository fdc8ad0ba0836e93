#pragma once

#include <new>
#include <string>

#include "platform/io_result.h"

namespace runtime {

/// Root of the runtime's failure classes. The file lookup turns every failure of
/// its own work into its load-failure message; the driver reports any other one
/// as "ClassName: Message"; what escapes both ends the run with exit code 1.
class Exception {
 public:
  explicit Exception(std::u16string Message);
  virtual ~Exception() = default;

  /// Name of the failure's class, e.g. "EInOutError".
  virtual std::u16string ClassName() const;
  const std::u16string& Message() const { return FMessage; }
  /// Code address that raised the failure; shown by the uncaught-failure report.
  const void* Address() const { return FAddress; }

 protected:
  Exception(std::u16string Message, const void* Address);

 private:
  std::u16string FMessage;
  const void* FAddress;
};

/// Error codes of EInOutError with a meaning of their own. The other codes are the
/// Windows error codes of failed system calls (a full disk makes a write fail with
/// 112), on POSIX mapped from errno to the code of the same failure.
inline constexpr int kIoFileNotFound = 2;       ///< "Datei nicht gefunden"
inline constexpr int kIoPathNotFound = 3;       ///< "Ungültiger Dateiname"
inline constexpr int kIoTooManyOpenFiles = 4;   ///< "Zu viele geöffnete Dateien"
inline constexpr int kIoAccessDenied = 5;       ///< "Dateizugriff verweigert"
/// Reading at the end of input: the key read with no character left, on a console or
/// a stream.
inline constexpr int kIoReadPastEnd = 100;
/// A write that the system reports as done with no byte written.
inline constexpr int kIoDiskFull = 101;
/// Standard output has no usable handle: every write of the channel fails so.
inline constexpr int kIoNotOpen = 105;
inline constexpr int kIoInvalidNumber = 106;    ///< "Ungültige numerische Eingabe"
/// A write to a pipe whose reader has gone: ERROR_NO_DATA on Windows,
/// ERROR_PIPE_NOT_CONNECTED under Wine, and the code POSIX gives EPIPE.
inline constexpr int kIoPipeClosing = 232;
inline constexpr int kIoPipeNotConnected = 233;

/// Whether ErrorCode is that of a write to a pipe whose reader has gone. A writer in a
/// pipeline whose reader has quit ends quietly: no report, no beep, exit code 1.
constexpr bool IsReaderGone(int ErrorCode) {
  return ErrorCode == kIoPipeClosing || ErrorCode == kIoPipeNotConnected;
}

/// The error code of EInOutError for a read or a write of the platform layer that
/// did not complete: kIoReadPastEnd at the end of input, kIoDiskFull for a write
/// that took no byte, the system's code of a failed call; 0 for one that did.
int InOutErrorCode(const platform::TIoResult& Result);

/// A failed input or output, with its error code. Raised by WriteText when the
/// standard-output channel holds an error, by ReadKeyChar when standard input, a
/// console or a stream, fails or has ended, by the file lookup when the file cannot
/// be opened, and by the file-text engine when it cannot be read (which the file
/// lookup turns into its load-failure message).
class EInOutError : public Exception {
 public:
  explicit EInOutError(int ErrorCode);
  std::u16string ClassName() const override;
  int ErrorCode() const { return FErrorCode; }

  /// The runtime's German text for an error code: "E/A-Fehler %d" for codes it has none for.
  static std::u16string MessageFor(int ErrorCode);

 private:
  int FErrorCode;
};

/// Memory exhausted. Nothing raises it directly: CallTranslatingBadAlloc turns
/// std::bad_alloc into it where failures are reported.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory();
  std::u16string ClassName() const override;
};

/// Calls Body; a std::bad_alloc that escapes it comes out as EOutOfMemory, the
/// class under which exhausted memory is reported.
template <typename TBody>
void CallTranslatingBadAlloc(TBody&& Body) {
  try {
    Body();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

/// Raised while loading a file's text when its bytes are not text of the encoding
/// its byte-order mark names: an ill-formed UTF-8 sequence, or one lone byte after
/// a UTF-16 mark. The file lookup turns it into its load-failure message.
class EEncodingError : public Exception {
 public:
  EEncodingError();
  std::u16string ClassName() const override;
};

}  // namespace runtime

using runtime::Exception;
using runtime::EInOutError;
using runtime::EOutOfMemory;
