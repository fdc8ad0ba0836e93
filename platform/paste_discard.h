#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The rules that end a key read: what follows the key on the input (the rest of a
// paste, keys typed ahead) is thrown away, also where it goes on arriving in pieces,
// as terminals deliver a long paste, and up to the end of a paste that the terminal
// marks, however long it pauses on its way. Target-independent; both targets apply
// the quiet rule after a key, the Windows device to the console input and the POSIX
// input (posix/input_bytes) to the terminal. The POSIX input alone applies the rule
// of a marked paste: only a terminal marks a paste.
namespace platform {

/// Input quiet for this long ends the discarding.
inline constexpr std::uint32_t kPasteQuietMs = 50;
/// The discarding ends after this long in all, however the input goes on.
inline constexpr std::uint32_t kPasteLimitMs = 1000;
/// The discarding of a paste that the terminal marks ends at its end mark, but no
/// later than this long after its first character.
inline constexpr std::uint32_t kMarkedPasteLimitMs = 30000;

/// Discards what is waiting (Discard()), then waits for more input and discards it
/// too, until none has come for kPasteQuietMs or kPasteLimitMs have passed since the
/// start. WaitForInput(Ms) waits at most Ms milliseconds and says whether input is
/// waiting (false also when waiting fails); NowMs() reads a steady clock in
/// milliseconds.
template <typename TDiscard, typename TWait, typename TNow>
void DiscardUntilQuiet(TDiscard&& Discard, TWait&& WaitForInput, TNow&& NowMs) {
  const std::uint64_t End = static_cast<std::uint64_t>(NowMs()) + kPasteLimitMs;
  Discard();
  for (;;) {
    const auto Now = static_cast<std::uint64_t>(NowMs());
    if (Now >= End) return;
    const std::uint64_t Left = End - Now;
    if (!WaitForInput(static_cast<std::uint32_t>(Left < kPasteQuietMs ? Left : kPasteQuietMs))) return;
    Discard();
  }
}

/// Finds the end mark of a paste, "ESC [ 201 ~", in bytes that come in pieces, the
/// mark cut anywhere.
class TPasteEndFinder {
 public:
  /// True when the end mark is complete within Bytes, with the pieces before.
  bool Feed(std::string_view Bytes) {
    static constexpr std::string_view kEndMark = "\x1B[201~";
    for (const char Byte : Bytes) {
      // ESC occurs in the mark only first, so a byte that breaks a partial match
      // starts a new one only when it is ESC.
      if (Byte == kEndMark[FMatched]) {
        if (++FMatched == kEndMark.size()) return true;
      } else {
        FMatched = Byte == kEndMark[0] ? 1 : 0;
      }
    }
    return false;
  }

 private:
  std::size_t FMatched = 0;
};

/// Reads and throws away a paste that the terminal marks, from after its first
/// character: everything up to its end mark, however long the paste pauses, but no
/// later than kMarkedPasteLimitMs after KeyAtMs, the moment of its first character.
/// ReadSome(Buffer, Size, WaitMs) waits at most WaitMs milliseconds for input and
/// reads what has come into Buffer: the number of bytes, 0 when none came in time,
/// or a negative number when none will come (the end of the input, a failure).
/// NowMs() reads the steady clock of KeyAtMs. True when more input may follow (the
/// end mark came, or the time is over): the quiet rule then takes what is left.
template <typename TReadSome, typename TNow>
bool DiscardUntilPasteEnd(std::uint64_t KeyAtMs, TReadSome&& ReadSome, TNow&& NowMs) {
  const std::uint64_t End = KeyAtMs + kMarkedPasteLimitMs;
  TPasteEndFinder Finder;
  char Buffer[4096];
  for (;;) {
    const auto Now = static_cast<std::uint64_t>(NowMs());
    if (Now >= End) return true;
    const std::int64_t Got = ReadSome(Buffer, sizeof Buffer, static_cast<std::uint32_t>(End - Now));
    if (Got < 0) return false;
    if (Finder.Feed(std::string_view(Buffer, static_cast<std::size_t>(Got)))) return true;
  }
}

}  // namespace platform
