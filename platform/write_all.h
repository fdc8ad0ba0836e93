#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/io_result.h"

// The loop that hands a byte buffer to a system's write call piece by piece,
// without trusting the count that the call reports further than it can be trusted.
// Target-independent; both targets' devices write standard output and standard
// error through it.
namespace platform {

/// What one write call did: Done or Failed, and the byte count that the call
/// reported.
struct [[nodiscard]] TWriteReport {
  TIoResult Result;
  std::uint64_t Reported = 0;
};

/// Writes Size bytes from Data through Write(const char* Piece, std::size_t PieceSize),
/// which returns a TWriteReport, each byte once. A reported count is never taken
/// beyond the piece asked for. On a console (Console true) a successful call has
/// written its whole piece, whatever count it reports: some consoles count
/// characters instead of bytes, or report twice the bytes. On a file or a pipe a
/// shorter count leaves the rest for the next call. Returns Done, the failed call's
/// result, or NothingWritten when a file or pipe takes no byte.
template <typename TWrite>
TIoResult WriteAllBytes(const char* Data, std::size_t Size, bool Console, TWrite&& Write) {
  while (Size > 0) {
    const std::size_t Piece = Size < kMaxIoPiece ? Size : kMaxIoPiece;
    const TWriteReport Report = Write(Data, Piece);
    if (!Report.Result.IsDone()) return Report.Result;
    std::size_t Done = Piece;
    if (!Console && Report.Reported < Piece) {
      // A write that takes nothing would never finish.
      if (Report.Reported == 0) return TIoResult::NothingWritten();
      Done = static_cast<std::size_t>(Report.Reported);
    }
    Data += Done;
    Size -= Done;
  }
  return TIoResult::Done();
}

}  // namespace platform
