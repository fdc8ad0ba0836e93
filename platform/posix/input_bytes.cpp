#include "platform/posix/input_bytes.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "platform/paste_discard.h"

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
  bool Terminal = true;
  DiscardUntilQuiet(
      // A flush fails where standard input is no terminal: nothing arrives in pieces there.
      [&Terminal] { Terminal = tcflush(kStdIn, TCIFLUSH) == 0; },
      [&Terminal](std::uint32_t Ms) {
        if (!Terminal) return false;
        struct pollfd Wait {};
        Wait.fd = kStdIn;
        Wait.events = POLLIN;
        const int Ready = poll(&Wait, 1, static_cast<int>(Ms));
        // Interrupted (a stop and its continue): look again. A terminal that has gone
        // stays readable for ever: no more input will come.
        if (Ready < 0) return errno == EINTR;
        return Ready > 0 && (Wait.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
      },
      [] {
        const auto Now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Now).count());
      });
}

}  // namespace platform::posix
