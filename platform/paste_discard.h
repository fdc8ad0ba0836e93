#pragma once

#include <cstdint>

// The rule that ends a key read: what follows the key on the input (the rest of a
// paste, keys typed ahead) is thrown away, also where it goes on arriving in pieces,
// as terminals deliver a long paste. Target-independent; the Windows device applies
// it to the console input.
namespace platform {

/// Input quiet for this long ends the discarding.
inline constexpr std::uint32_t kPasteQuietMs = 50;
/// The discarding ends after this long in all, however the input goes on.
inline constexpr std::uint32_t kPasteLimitMs = 1000;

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

}  // namespace platform
