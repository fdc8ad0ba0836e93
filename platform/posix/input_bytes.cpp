#include "platform/posix/input_bytes.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/paste_discard.h"
#include "platform/posix/terminal.h"

namespace platform::posix {
namespace {
constexpr int kStdIn = 0;

/// Waits at most WaitMs (0 or more) for standard input to be readable: 1 when it
/// is, 0 when the time is over, -1 with errno when the wait fails. A stop and its
/// continue interrupt a wait (EINTR): the handlers have given the terminal its key
/// mode again before this code runs (terminal.cpp), so the wait simply goes on, for
/// the time that is left. A wait without a bound is WaitForInputAcrossContinues.
int WaitReadable(int WaitMs) {
  const std::uint64_t End = SteadyNowMs() + static_cast<std::uint64_t>(WaitMs);
  for (int Left = WaitMs;;) {
    struct pollfd Wait {};
    Wait.fd = kStdIn;
    Wait.events = POLLIN;
    const int Ready = poll(&Wait, 1, Left);
    if (Ready >= 0 || errno != EINTR) return Ready;
    const std::uint64_t Now = SteadyNowMs();
    if (Now >= End) return 0;
    Left = static_cast<int>(End - Now);
  }
}
}  // namespace

std::uint64_t SteadyNowMs() {
  const auto Now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Now).count());
}

text::TByteRead TInputBytes::Next(int WaitMs, std::uint8_t& Byte) {
  if (!FPending.empty()) {
    Byte = static_cast<std::uint8_t>(FPending.front());
    FPending.erase(0, 1);
    return text::TByteRead::Byte;
  }
  for (;;) {
    // A wait for as long as it takes goes on across a stop and its continue, and
    // lets a key wait draw its prompt again after it (terminal.h).
    const int Ready = WaitMs == text::kWaitForever ? WaitForInputAcrossContinues() : WaitReadable(WaitMs);
    if (Ready < 0) {
      FError = errno;
      return text::TByteRead::Error;
    }
    if (Ready == 0) return text::TByteRead::Timeout;
    // read starts again by itself after a signal (SA_RESTART). On standard input left
    // non-blocking another reader may have taken the input meanwhile: wait again.
    const ssize_t Got = read(kStdIn, &Byte, 1);
    if (Got > 0) return text::TByteRead::Byte;
    if (Got == 0) return text::TByteRead::End;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      FError = errno;
      return text::TByteRead::Error;
    }
  }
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
      SteadyNowMs);
}

void TInputBytes::DiscardPaste(std::uint64_t KeyAtMs) {
  const bool MayGoOn = DiscardUntilPasteEnd(
      KeyAtMs,
      [this](char* Buffer, std::size_t Size, std::uint32_t WaitMs) -> std::int64_t {
        // Bytes put back belong to the paste too.
        if (!FPending.empty()) {
          const std::size_t Got = std::min(Size, FPending.size());
          std::memcpy(Buffer, FPending.data(), Got);
          FPending.erase(0, Got);
          return static_cast<std::int64_t>(Got);
        }
        const int Ready = WaitReadable(static_cast<int>(WaitMs));
        if (Ready < 0) return -1;
        if (Ready == 0) return 0;
        const ssize_t Got = read(kStdIn, Buffer, Size);
        if (Got > 0) return Got;
        // Taken by another reader meanwhile, or interrupted: look again.
        if (Got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        return -1;  // the end of the input (a terminal that has gone), or a failure
      },
      SteadyNowMs);
  if (MayGoOn) DiscardWaiting();
}

}  // namespace platform::posix
