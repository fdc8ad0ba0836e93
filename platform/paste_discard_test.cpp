#include "platform/paste_discard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>

namespace platform::test {

namespace {

// Input arriving at scripted moments, on a clock that moves only while waiting.
struct TScriptedInput {
  explicit TScriptedInput(std::deque<std::uint64_t> Times) : Arrivals(std::move(Times)) {}

  std::deque<std::uint64_t> Arrivals;  ///< milliseconds after the key, ascending
  std::uint64_t Now = 0;

  void Discard() {
    while (!Arrivals.empty() && Arrivals.front() <= Now) Arrivals.pop_front();
  }
  bool WaitForInput(std::uint32_t Ms) {
    if (!Arrivals.empty() && Arrivals.front() <= Now + Ms) {
      Now = std::max(Now, Arrivals.front());
      return true;
    }
    Now += Ms;
    return false;
  }
  void Run() {
    DiscardUntilQuiet([this] { Discard(); }, [this](std::uint32_t Ms) { return WaitForInput(Ms); },
                                [this] { return Now; });
  }
};

std::deque<std::uint64_t> Every(std::uint64_t Step, std::uint64_t First, std::uint64_t Last) {
  std::deque<std::uint64_t> Times;
  for (std::uint64_t T = First; T <= Last; T += Step) Times.push_back(T);
  return Times;
}

TEST(DiscardUntilQuiet, EndsAfterQuietOrAtTheLimit) {
  const struct {
    const char* Name;
    std::deque<std::uint64_t> Arrivals;
    std::uint64_t End;        ///< when the discarding ends
    std::size_t Left;         ///< arrivals left for the next reader
  } Cases[] = {
      {"nothing follows the key", {}, 50, 0},
      {"rest of the paste already waiting", {0, 0, 0}, 50, 0},
      // 10 KiB in pieces of 512 bytes, 5 ms apart, as a terminal delivers a paste.
      {"paste in pieces 5 ms apart", Every(5, 5, 100), 150, 0},
      {"pieces 49 ms apart", Every(49, 49, 490), 540, 0},
      {"a key typed 60 ms later", {60}, 50, 1},
      {"input that never stops", Every(10, 10, 5000), 1000, 400},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TScriptedInput Input(Case.Arrivals);
    Input.Run();
    EXPECT_EQ(Input.Now, Case.End);
    EXPECT_EQ(Input.Arrivals.size(), Case.Left);
  }
}

TEST(DiscardUntilQuiet, FailingWaitEndsAtOnce) {
  int Discards = 0;
  int Waits = 0;
  DiscardUntilQuiet([&] { ++Discards; },
                              [&](std::uint32_t) {
                                ++Waits;
                                return false;
                              },
                              [] { return std::uint64_t{7}; });
  EXPECT_EQ(Discards, 1);
  EXPECT_EQ(Waits, 1);
}

}  // namespace

}  // namespace platform::test
