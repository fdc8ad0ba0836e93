#include "platform/write_all.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace platform::test {

namespace {


// A system write call that takes a scripted share of each piece and reports a count
// of its own, as consoles, files and pipes have been seen to.
struct TScriptedWrite {
  /// Takes: share of each piece really written; Reports: count reported, as a share
  /// of the bytes written; FailingCall: 1-based call that fails with error 5, or 0.
  explicit TScriptedWrite(double TakesShare = 1.0, double ReportsShare = 1.0, int FailsAt = 0)
      : Takes(TakesShare), Reports(ReportsShare), FailingCall(FailsAt) {}

  double Takes;
  double Reports;
  int FailingCall;

  std::string Written;
  int Calls = 0;

  TWriteReport operator()(const char* Piece, std::size_t Size) {
    ++Calls;
    if (Calls == FailingCall) return {TIoResult::Failed(5), 0};
    const auto Taken = static_cast<std::size_t>(std::ceil(static_cast<double>(Size) * Takes));
    Written.append(Piece, Taken);
    return {TIoResult::Done(), static_cast<std::uint64_t>(static_cast<double>(Taken) * Reports)};
  }
};

TEST(WriteAllBytes, EveryByteIsWrittenOnceWhateverTheCountSays) {
  // Distinct bytes, so that a byte written twice or a read past the end shows.
  std::string Bytes;
  for (int i = 0; i < 128; ++i) Bytes += static_cast<char>('0' + i % 64);
  const struct {
    const char* Name;
    bool Console;
    double Takes, Reports;
    int Calls;
  } Cases[] = {
      {"console, exact count", true, 1.0, 1.0, 1},
      {"console reporting twice the bytes", true, 1.0, 2.0, 1},
      {"console reporting characters, fewer than the bytes", true, 1.0, 0.5, 1},
      {"console reporting nothing", true, 1.0, 0.0, 1},
      {"pipe, exact count", false, 1.0, 1.0, 1},
      {"pipe reporting twice the bytes", false, 1.0, 2.0, 1},
      {"pipe taking half of each piece", false, 0.5, 1.0, 8},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TScriptedWrite Write(Case.Takes, Case.Reports);
    EXPECT_EQ(WriteAllBytes(Bytes.data(), Bytes.size(), Case.Console, Write), TIoResult::Done());
    EXPECT_EQ(Write.Written, Bytes);
    EXPECT_EQ(Write.Calls, Case.Calls);
  }
}

TEST(WriteAllBytes, FailureAndAPipeThatTakesNothingStopTheLoop) {
  const std::string Bytes(100, 'x');
  TScriptedWrite Failing(0.5, 1.0, 2);
  EXPECT_EQ(WriteAllBytes(Bytes.data(), Bytes.size(), false, Failing), TIoResult::Failed(5));
  EXPECT_EQ(Failing.Written, std::string(50, 'x'));

  TScriptedWrite TakesNothing(0.0);
  EXPECT_EQ(WriteAllBytes(Bytes.data(), Bytes.size(), false, TakesNothing), TIoResult::NothingWritten());
  EXPECT_EQ(TakesNothing.Calls, 1);
}

TEST(WriteAllBytes, NothingToWriteCallsNothing) {
  TScriptedWrite Write;
  EXPECT_EQ(WriteAllBytes("", 0, true, Write), TIoResult::Done());
  EXPECT_EQ(Write.Calls, 0);
}

}  // namespace

}  // namespace platform::test
