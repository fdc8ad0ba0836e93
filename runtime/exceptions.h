#pragma once

#include <string>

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

/// Raised by the output channel (and the stream key read) with the system's error
/// code, or 105 when standard output could not be opened, 100 at end of input.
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

/// Memory exhausted; std::bad_alloc is reported under this class.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory();
  std::u16string ClassName() const override;
};

/// Raised while loading a file's text when its bytes are not text of the encoding
/// its byte-order mark names: an ill-formed UTF-8 sequence, or one lone byte after
/// a UTF-16 mark. The file lookup turns it into its load-failure message.
class EEncodingError : public Exception {
 public:
  EEncodingError();
  std::u16string ClassName() const override;
};
