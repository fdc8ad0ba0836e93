/*
 * Checks the two rules that throw away input after a key: discarding until the input is quiet, and
 * discarding up to a paste's end mark. Both rules take their clock, wait and read as callables, so
 * scripted arrivals replace a console and 30 seconds pass without real waiting. A wait moves the
 * scripted clock to the next arrival or by the whole time asked for, which makes each end time
 * exact. The tables then compare the final clock and the arrivals still queued, which are what the
 * next reader would get.
 */
#include "platform/paste_discard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace platform::test {

namespace {

// Input arriving at scripted moments, on a clock that moves only while waiting.
struct TScriptedInput {
  explicit TScriptedInput(std::deque<std::uint64_t> Times) : Arrivals(std::move(Times)) {}

  std::deque<std::uint64_t> Arrivals;  ///< milliseconds after the key, ascending
  std::uint64_t Now = 0;

  // An arrival due exactly at Now is taken too; otherwise the next wait would report it again
  // without moving the clock.
  void Discard() {
    while (!Arrivals.empty() && Arrivals.front() <= Now) Arrivals.pop_front();
  }
  // A true answer only brings the clock to the arrival and leaves it queued for Discard. An
  // arrival exactly Ms away still counts as in time.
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

// Last is included when the steps hit it. Step must not be 0, or the loop would not end.
std::deque<std::uint64_t> Every(std::uint64_t Step, std::uint64_t First, std::uint64_t Last) {
  std::deque<std::uint64_t> Times;
  for (std::uint64_t T = First; T <= Last; T += Step) Times.push_back(T);
  return Times;
}

// The end is the last discarded arrival plus 50 ms of quiet: 490 + 50 = 540. For endless input the
// wait at 990 is cut to the 10 ms left, the arrival at 1000 is still discarded, and 400 of 500
// stay.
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
  // The clock stands still at 7, so the time limit can't end the loop; only the false answer does.
  DiscardUntilQuiet([&] { ++Discards; },
                              [&](std::uint32_t) {
                                ++Waits;
                                return false;
                              },
                              [] { return std::uint64_t{7}; });
  EXPECT_EQ(Discards, 1);
  EXPECT_EQ(Waits, 1);
}

TEST(PasteEndFinder, FindsTheEndMarkCutAnywhere) {
  const std::string Stream = "abc\x1B\x1B[20\x1B[200~\x1B[201x\x1B[201~rest";
  const std::size_t MarkEnd = Stream.find("\x1B[201~") + 6;
  // Each cut splits the stream between two calls on one finder, so the second call succeeds only
  // if the partial match is carried over. The near misses before the mark must not count.
  for (std::size_t Cut = 0; Cut <= Stream.size(); ++Cut) {
    SCOPED_TRACE(Cut);
    TPasteEndFinder Finder;
    const bool InFirst = Finder.Feed(std::string_view(Stream).substr(0, Cut));
    EXPECT_EQ(InFirst, Cut >= MarkEnd);
    if (!InFirst) {
      EXPECT_TRUE(Finder.Feed(std::string_view(Stream).substr(Cut)));
    }
  }
  TPasteEndFinder Finder;
  // Each sequence breaks off late: the first at its second 0, the second at the 0 after 201, the
  // third at the ~ after 20.
  EXPECT_FALSE(Finder.Feed("\x1B[200~\x1B[2010~\x1B[20~1~"));
}

// Pieces of input arriving at scripted moments, on a clock that moves only while
// waiting, read in pieces as they came.
struct TScriptedPaste {
  std::deque<std::pair<std::uint64_t, std::string>> Pieces;  ///< arrival, ascending
  bool Ends = false;  ///< the input ends after the last piece
  std::uint64_t Now = 0;

  // Keeps the callback's contract: a negative number once the input has ended, 0 after the full
  // wait, otherwise the byte count. A piece larger than Size is handed out over several reads at
  // the same moment.
  std::int64_t ReadSome(char* Buffer, std::size_t Size, std::uint32_t WaitMs) {
    if (Pieces.empty()) {
      if (Ends) return -1;
      Now += WaitMs;
      return 0;
    }
    auto& [At, Bytes] = Pieces.front();
    if (At > Now + WaitMs) {
      Now += WaitMs;
      return 0;
    }
    // Pieces due before Now are read at once, without turning the clock back.
    Now = std::max(Now, At);
    const std::size_t Got = std::min(Size, Bytes.size());
    std::copy_n(Bytes.data(), Got, Buffer);
    Bytes.erase(0, Got);
    if (Bytes.empty()) Pieces.pop_front();
    return static_cast<std::int64_t>(Got);
  }
  bool Run(std::uint64_t KeyAtMs) {
    return DiscardUntilPasteEnd(
        KeyAtMs, [this](char* Buffer, std::size_t Size, std::uint32_t WaitMs) { return ReadSome(Buffer, Size, WaitMs); },
        [this] { return Now; });
  }
};

std::deque<std::pair<std::uint64_t, std::string>> PiecesEvery(std::uint64_t Step, std::uint64_t Last,
                                                              const std::string& Piece) {
  std::deque<std::pair<std::uint64_t, std::string>> Pieces;
  for (std::uint64_t T = 0; T <= Last; T += Step) Pieces.emplace_back(T, Piece);
  return Pieces;
}

TEST(DiscardUntilPasteEnd, EndsAtTheEndMarkHoweverLongThePastePausesButAfter30Seconds) {
  const std::string End = "\x1B[201~";
  // Larger than the 4096-byte read buffer, so each half takes two reads.
  const std::string Half(5 * 1024, 'p');
  auto OverTwoSeconds = PiecesEvery(20, 1980, "ppppp");
  OverTwoSeconds.emplace_back(2000, "pp" + End);
  auto Endless = PiecesEvery(100, 60000, "p");
  const struct {
    const char* Name;
    std::deque<std::pair<std::uint64_t, std::string>> Pieces;
    bool Ends;
    std::uint64_t KeyAtMs;
    bool MayGoOn;              ///< the result: input may follow
    std::uint64_t EndMs;       ///< when the discarding ends
    std::size_t PiecesLeft;    ///< arrivals left to the quiet rule
  } Cases[] = {
      {"10 KiB with a pause of 150 ms", {{0, Half}, {150, Half + End}, {200, "x"}}, false, 0, true, 150, 1},
      {"over 2 s in small pieces", OverTwoSeconds, false, 0, true, 2000, 0},
      {"the end mark cut between pieces", {{10, "abc\x1B[2"}, {600, "01~"}, {700, "x"}}, false, 0, true, 600, 1},
      {"typed ahead behind the end mark", {{0, "p" + End + "ls\r"}}, false, 0, true, 0, 0},
      // The paste ends in what begins a sequence, or the end mark: the mark still ends it.
      {"ending in ESC", {{0, "p\x1B"}, {100, End}, {200, "x"}}, false, 0, true, 100, 1},
      {"ending in ESC [ 2 0", {{0, "p\x1B[20"}, {100, End}, {200, "x"}}, false, 0, true, 100, 1},
      {"ending in ESC [ 2 0 1, in one piece", {{0, "p\x1B[201" + End}, {200, "x"}}, false, 0, true, 0, 1},
      {"no end mark: 30 s after the key", Endless, false, 0, true, 30000, 300},
      {"quiet without end mark", {{0, "p"}}, false, 0, true, 30000, 0},
      {"the input ends", {{0, "p"}, {400, "p"}}, true, 0, false, 400, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TScriptedPaste Input{Case.Pieces, Case.Ends};
    EXPECT_EQ(Input.Run(Case.KeyAtMs), Case.MayGoOn);
    EXPECT_EQ(Input.Now, Case.EndMs);
    EXPECT_EQ(Input.Pieces.size(), Case.PiecesLeft);
  }
  // The limit counts from the key, not from the start of the discarding.
  TScriptedPaste Late{PiecesEvery(100, 60000, "p"), false, 20000};
  // Reading starts at 20000, so only 10 s remain; a limit counted from the start would end at
  // 50000.
  EXPECT_TRUE(Late.Run(0));
  EXPECT_EQ(Late.Now, 30000u);
}

}  // namespace

}  // namespace platform::test
