#pragma once

#include "platform/io_result.h"
#include "text/key_decoder.h"

// A read of standard input's bytes as the platform layer reports it. Target-independent.
namespace platform {

/// The result of a read from a byte source (text/key_decoder.h) that waits as long
/// as it takes: Done for a byte, Failed with ErrorCode (the Windows error code of the
/// source's failed read) for an error, EndOfInput for the end and for a wait that is
/// over, which such a read never gives.
constexpr TIoResult ByteReadResult(text::TByteRead Read, int ErrorCode) {
  switch (Read) {
    case text::TByteRead::Byte:
      return TIoResult::Done();
    case text::TByteRead::Error:
      return TIoResult::Failed(ErrorCode);
    case text::TByteRead::End:
    case text::TByteRead::Timeout:
      break;
  }
  return TIoResult::EndOfInput();
}

}  // namespace platform
