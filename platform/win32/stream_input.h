#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io_result.h"
#include "text/key_decoder.h"

// Windows only: standard input that is no console, read as a stream of bytes and
// decoded one character at a time.
namespace platform::win32 {

/// A handle's bytes one at a time, with bytes put back read again first. Bytes put
/// back that came from a disk file go back into the file, so that no other reader
/// of it misses them. The end of a pipe is the end of input. Reads wait as long as
/// it takes: a stream has no keys whose bytes would need a bounded wait.
class THandleBytes : public text::TByteSource {
 public:
  /// Reads from Handle from now on; bytes put back for another handle are dropped.
  void Take(HANDLE Handle);
  text::TByteRead Next(int WaitMs, std::uint8_t& Byte) override;
  void PutBack(std::string_view Bytes) override;
  /// The system's error code of the last failed read.
  int Error() const { return FError; }

 private:
  HANDLE FHandle = nullptr;
  std::string FPending;
  int FError = 0;
};

/// The next character of Bytes in the code page CodePage: UTF-8 (CP_UTF8) through
/// the one decoder, a byte that begins no well-formed sequence standing for itself
/// and the bytes after it read again; another code page one byte, or a lead byte and
/// the byte after it, a byte that the code page cannot decode standing for itself.
/// Done with Char set, EndOfInput at the end of input with no character, or Failed
/// with the system's error code of the read.
TIoResult ReadStreamChar(THandleBytes& Bytes, UINT CodePage, char16_t& Char);

}  // namespace platform::win32
