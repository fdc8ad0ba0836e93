#include "platform/posix/input_bytes.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace platform::posix {
namespace {
constexpr int kStdIn = 0;
}  // namespace

text::TByteRead TInputBytes::Next(int WaitMs, std::uint8_t& Byte) {
  if (!FPending.empty()) {
    Byte = static_cast<std::uint8_t>(FPending.front());
    FPending.erase(0, 1);
    return text::TByteRead::Byte;
  }
  // A stop and its continue interrupt a wait (EINTR from poll; read starts again by
  // itself, SA_RESTART): the handlers have given the terminal its key mode again
  // before this code runs (terminal.cpp), so the wait simply goes on.
  if (WaitMs != text::kWaitForever) {
    struct pollfd Wait {};
    Wait.fd = kStdIn;
    Wait.events = POLLIN;
    int Ready;
    do {
      Ready = poll(&Wait, 1, WaitMs);
    } while (Ready < 0 && errno == EINTR);
    if (Ready < 0) {
      FError = errno;
      return text::TByteRead::Error;
    }
    if (Ready == 0) return text::TByteRead::Timeout;
  }
  ssize_t Got;
  do {
    Got = read(kStdIn, &Byte, 1);
  } while (Got < 0 && errno == EINTR);
  if (Got < 0) {
    FError = errno;
    return text::TByteRead::Error;
  }
  return Got == 0 ? text::TByteRead::End : text::TByteRead::Byte;
}

void TInputBytes::PutBack(std::string_view Bytes) {
  if (Bytes.empty()) return;
  // A terminal or a pipe cannot seek: the bytes wait here.
  if (FPending.empty() && lseek(kStdIn, -static_cast<off_t>(Bytes.size()), SEEK_CUR) != -1) return;
  // Assigned, not inserted: GCC 12 for aarch64 warns of overlap (-Wrestrict) on insert at 0.
  FPending = std::string(Bytes) + FPending;
}

void TInputBytes::DiscardWaiting() {
  FPending.clear();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point End = Clock::now() + std::chrono::milliseconds(kDiscardLimitMs);
  for (;;) {
    if (tcflush(kStdIn, TCIFLUSH) != 0) return;  // no terminal: nothing arrives in pieces
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(End - Clock::now()).count();
    if (Left <= 0) return;
    struct pollfd Wait {};
    Wait.fd = kStdIn;
    Wait.events = POLLIN;
    const int Ready = poll(&Wait, 1, static_cast<int>(std::min<decltype(Left)>(Left, kQuietMs)));
    if (Ready < 0 && errno == EINTR) continue;
    // Quiet for long enough, a failed wait, or a terminal that has gone (it would
    // stay readable): done.
    if (Ready <= 0 || (Wait.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return;
  }
}

}  // namespace platform::posix
