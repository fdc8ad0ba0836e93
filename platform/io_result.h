#pragma once

#include <cstddef>
#include <utility>

// How a call of the platform layer that can fail ended: one outcome, the system's
// error code when it failed, and the value it gives; and how much one system call
// is handed. Every service that can fail answers so. Target-independent.
namespace platform {

/// The largest piece of a buffer handed to one system read or write call, which
/// every target takes whole: a count that a DWORD and a 32-bit ssize_t hold.
inline constexpr std::size_t kMaxIoPiece = 0x40000000;

/// How a call ended.
enum class TIoOutcome {
  Done,            ///< done as asked: read, written, opened or started
  EndOfInput,      ///< a read found the end of the input and nothing to give
  NothingWritten,  ///< the system reported a write as done without taking a byte
  Failed,          ///< the system call failed: the result's Code says why
};

/// The result of a call: its outcome and, when it failed, the Windows error code of
/// the failure (on POSIX mapped from errno to the code of the same failure); Code
/// is 0 for every other outcome.
struct [[nodiscard]] TIoResult {
  TIoOutcome Outcome = TIoOutcome::Done;
  int Code = 0;

  static constexpr TIoResult Done() { return {}; }
  static constexpr TIoResult EndOfInput() { return {TIoOutcome::EndOfInput, 0}; }
  static constexpr TIoResult NothingWritten() { return {TIoOutcome::NothingWritten, 0}; }
  static constexpr TIoResult Failed(int ErrorCode) { return {TIoOutcome::Failed, ErrorCode}; }

  constexpr bool IsDone() const { return Outcome == TIoOutcome::Done; }
  friend constexpr bool operator==(const TIoResult&, const TIoResult&) = default;
};

/// The result of a call that gives a value: the Value when it is Done, T's empty
/// value otherwise.
template <class T>
struct [[nodiscard]] TResult : TIoResult {
  T Value{};

  static constexpr TResult Done(T Given) { return {TIoResult::Done(), std::move(Given)}; }
  static constexpr TResult Failed(int ErrorCode) { return {TIoResult::Failed(ErrorCode), T{}}; }
};

}  // namespace platform
