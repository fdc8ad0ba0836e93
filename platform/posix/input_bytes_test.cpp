// Standard input as a source of bytes: pipes, files and a pseudo-terminal.
#include "platform/posix/input_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/paste_discard.h"
#include "platform/posix/test_support.h"

namespace platform::posix::test {

using text::TByteRead;

TEST(PosixInputBytes, ReadsWaitsAndEnds) {
  int Ends[2];
  ASSERT_EQ(pipe(Ends), 0);
  ASSERT_EQ(write(Ends[1], "ab", 2), 2);
  const TRedirect In(0, Ends[0]);
  TInputBytes Input;
  std::uint8_t Byte = 0;
  EXPECT_EQ(Input.Next(10, Byte), TByteRead::Byte);
  EXPECT_EQ(Byte, 'a');
  Input.PutBack("xy");  // a pipe cannot seek: kept in front
  std::string Read;
  while (Input.Next(0, Byte) == TByteRead::Byte) Read += static_cast<char>(Byte);
  EXPECT_EQ(Read, "xyb");
  // Nothing comes within the wait; the writer gone, the end.
  EXPECT_EQ(Input.Next(10, Byte), TByteRead::Timeout);
  close(Ends[1]);
  EXPECT_EQ(Input.Next(10, Byte), TByteRead::End);
  EXPECT_EQ(Input.Next(text::kWaitForever, Byte), TByteRead::End);
  close(Ends[0]);
}

TEST(PosixInputBytes, InputLeftNonBlockingIsWaitedOnAndLeftSo) {
  int Ends[2];
  ASSERT_EQ(pipe(Ends), 0);
  ASSERT_EQ(fcntl(Ends[0], F_SETFL, fcntl(Ends[0], F_GETFL) | O_NONBLOCK), 0);
  std::thread Writer([&Ends] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (void)!write(Ends[1], "a", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (void)!write(Ends[1], "b", 1);
  });
  std::uint8_t First = 0;
  std::uint8_t Second = 0;
  TByteRead FirstRead;
  TByteRead SecondRead;
  {
    const TRedirect In(0, Ends[0]);
    TInputBytes Input;
    FirstRead = Input.Next(text::kWaitForever, First);
    SecondRead = Input.Next(5000, Second);
  }
  Writer.join();
  EXPECT_EQ(FirstRead, TByteRead::Byte);
  EXPECT_EQ(First, 'a');
  EXPECT_EQ(SecondRead, TByteRead::Byte);
  EXPECT_EQ(Second, 'b');
  EXPECT_NE(fcntl(Ends[0], F_GETFL) & O_NONBLOCK, 0);
  close(Ends[0]);
  close(Ends[1]);
}

TEST(PosixInputBytes, BytesPutBackGoBackIntoAFile) {
  TTempDir Dir;
  WriteFile(Dir / "in.txt", "abc");
  const int File = open((Dir / "in.txt").c_str(), O_RDONLY);
  const TRedirect In(0, File);
  TInputBytes Input;
  std::uint8_t Byte = 0;
  ASSERT_EQ(Input.Next(text::kWaitForever, Byte), text::TByteRead::Byte);
  ASSERT_EQ(Input.Next(text::kWaitForever, Byte), text::TByteRead::Byte);
  Input.PutBack("b");
  EXPECT_EQ(lseek(0, 0, SEEK_CUR), 1);
  close(File);
}

TEST(PosixInputBytes, AFailedReadGivesItsErrno) {
  const TRedirect In(0, -1);
  TInputBytes Input;
  std::uint8_t Byte = 0;
  EXPECT_EQ(Input.Next(text::kWaitForever, Byte), TByteRead::Error);
  EXPECT_EQ(Input.Error(), EBADF);
  EXPECT_EQ(Input.Next(10, Byte), TByteRead::Error);
}

TEST(PosixInputBytes, DiscardingTakesTheTerminalsWaitingInput) {
  TPty Pty;
  const TRedirect In(0, Pty.Slave());
  Pty.Type("abc\n");
  TInputBytes Input;
  Input.PutBack("z");
  Input.DiscardWaiting();
  EXPECT_EQ(Pty.Waiting(), "");
  std::uint8_t Byte = 0;
  EXPECT_EQ(Input.Next(0, Byte), TByteRead::Timeout);
}

namespace {
/// The terminal in non-canonical mode, as while a key is read: each byte is input
/// as soon as it arrives.
void KeyReadingSettings(const TPty& Pty) {
  struct termios Settings = Pty.Settings();
  Settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  Pty.SetSettings(Settings);
}
}  // namespace

// The discard that goes on while a paste arrives in pieces is shown end to end
// (tests/e2e/test_terminal.py); here its limit.
TEST(PosixInputBytes, DiscardingEndsAfterASecondWhenInputNeverStops) {
  TPty Pty;
  KeyReadingSettings(Pty);
  const TRedirect In(0, Pty.Slave());
  std::atomic<bool> Stop{false};
  std::thread Typist([&] {
    while (!Stop) {
      Pty.Type("x");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  TInputBytes Input;
  const auto Start = std::chrono::steady_clock::now();
  Input.DiscardWaiting();
  const auto Took = std::chrono::steady_clock::now() - Start;
  // Keys typed from now on are the next reader's.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Stop = true;
  Typist.join();
  // Discarding went on until the limit (read from a clock in whole milliseconds).
  EXPECT_GE(Took, std::chrono::milliseconds(kPasteLimitMs - kPasteQuietMs));
  EXPECT_LT(Took, std::chrono::seconds(10));  // a bound, not a measurement: it ends
  EXPECT_NE(Pty.Waiting(), "");
}

}  // namespace platform::posix::test
