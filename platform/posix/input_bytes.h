#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/key_decoder.h"

// Standard input as a source of bytes for the key and character decoder.
// POSIX-only code.
namespace platform::posix {

/// Standard input byte by byte, with bytes put back read again first. Bytes put
/// back that came from a file go back into the file, so that no other reader of it
/// misses them. A read that would block on standard input left non-blocking
/// (O_NONBLOCK) waits as if it were not; the setting itself is never changed.
class TInputBytes : public text::TByteSource {
 public:
  /// The next byte; a bounded wait is a poll of standard input.
  text::TByteRead Next(int WaitMs, std::uint8_t& Byte) override;
  void PutBack(std::string_view Bytes) override;
  /// Discards the input already waiting, bytes put back and what the terminal on
  /// standard input has received and nobody has read yet, and then what goes on
  /// arriving, by the paste rule (paste_discard.h): a terminal delivers a long paste
  /// in pieces a few milliseconds apart.
  void DiscardWaiting();
  /// Discards the rest of a paste that the terminal marks, whose first character
  /// was read at KeyAtMs (SteadyNowMs): up to its end mark, however long it pauses,
  /// within the limit of the paste rule; then as DiscardWaiting.
  void DiscardPaste(std::uint64_t KeyAtMs);
  /// errno of the last failed read.
  int Error() const { return FError; }

 private:
  std::string FPending;
  int FError = 0;
};

/// A steady clock in milliseconds, the clock of the paste rule.
std::uint64_t SteadyNowMs();

}  // namespace platform::posix
