#pragma once

#include <cstddef>

// How a read or a write of the platform layer ended: one outcome, and the system's
// error code when the call failed; and how much one system call is handed.
// Target-independent.
namespace platform {

/// The largest piece of a buffer handed to one system read or write call, which
/// every target takes whole: a count that a DWORD and a 32-bit ssize_t hold.
inline constexpr std::size_t kMaxIoPiece = 0x40000000;

/// How a read or a write ended.
enum class TIoOutcome {
  Done,            ///< read or written as asked
  EndOfInput,      ///< a read found the end of the input and nothing to give
  NothingWritten,  ///< the system reported a write as done without taking a byte
  Failed,          ///< the system call failed: the result's Code says why
};

/// The result of a read or a write: its outcome and, when it failed, the Windows
/// error code of the failure (on POSIX mapped from errno to the code of the same
/// failure); Code is 0 for every other outcome.
struct TIoResult {
  TIoOutcome Outcome = TIoOutcome::Done;
  int Code = 0;

  static constexpr TIoResult Done() { return {}; }
  static constexpr TIoResult EndOfInput() { return {TIoOutcome::EndOfInput, 0}; }
  static constexpr TIoResult NothingWritten() { return {TIoOutcome::NothingWritten, 0}; }
  static constexpr TIoResult Failed(int ErrorCode) { return {TIoOutcome::Failed, ErrorCode}; }

  constexpr bool IsDone() const { return Outcome == TIoOutcome::Done; }
  friend constexpr bool operator==(const TIoResult&, const TIoResult&) = default;
};

}  // namespace platform
