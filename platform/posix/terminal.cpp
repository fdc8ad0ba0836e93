#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace platform::posix {
namespace {
constexpr int kStdIn = 0;
constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The settings found before the first change of the current use, and a descriptor
// of the terminal they belong to (-1: nothing changed). Written only while no
// handler can run on them; read by the handler.
struct termios FoundSettings;
volatile std::sig_atomic_t FoundFd = -1;
// Which terminating signals have our handler, to be given back their default.
bool HandlerInstalled[std::size(kTerminatingSignals)] = {};
bool ExitHookRegistered = false;

/// Gives the terminal Fd the Settings, even from a background process group.
/// Async-signal-safe.
void PutSettings(int Fd, const struct termios& Settings) {
  sigset_t Block;
  sigset_t Previous;
  sigemptyset(&Block);
  sigaddset(&Block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &Block, &Previous);
  while (tcsetattr(Fd, TCSANOW, &Settings) != 0 && errno == EINTR) {
  }
  sigprocmask(SIG_SETMASK, &Previous, nullptr);
}

void SetDefaultAction(int Signal) {
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  sigemptyset(&Default.sa_mask);
  sigaction(Signal, &Default, nullptr);
}

extern "C" void OnTerminatingSignal(int Signal) {
  const int SavedErrno = errno;
  const int Fd = FoundFd;
  if (Fd >= 0) {
    PutSettings(Fd, FoundSettings);
    FoundFd = -1;
  }
  // The default action, once this handler returns, ends the process with the
  // signal's own status.
  SetDefaultAction(Signal);
  raise(Signal);
  errno = SavedErrno;
}

/// Handles each terminating signal whose action is still the default (an ignored
/// signal stays ignored, a handler of someone else stays in place).
void InstallHandlers() {
  struct sigaction Handler {};
  Handler.sa_handler = OnTerminatingSignal;
  sigemptyset(&Handler.sa_mask);
  for (const int Signal : kTerminatingSignals) sigaddset(&Handler.sa_mask, Signal);
  for (std::size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
    struct sigaction Current {};
    HandlerInstalled[i] = sigaction(kTerminatingSignals[i], nullptr, &Current) == 0 &&
                          (Current.sa_flags & SA_SIGINFO) == 0 && Current.sa_handler == SIG_DFL &&
                          sigaction(kTerminatingSignals[i], &Handler, nullptr) == 0;
  }
}

/// Keeps the settings the terminal has now, before the first change of a use.
void BeginUse() {
  struct termios Found;
  if (tcgetattr(kStdIn, &Found) != 0) return;
  // A descriptor of its own, so that the settings go back to this terminal whatever
  // standard input is by then.
  int Fd = fcntl(kStdIn, F_DUPFD_CLOEXEC, 3);
  if (Fd < 0) Fd = kStdIn;
  FoundSettings = Found;
  // The handler sees the settings before it sees the descriptor.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  FoundFd = Fd;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  InstallHandlers();
  if (!ExitHookRegistered) {
    ExitHookRegistered = true;
    std::atexit([] { EndTerminalUse(); });
  }
}
}  // namespace

bool ChangeTerminal(const struct termios& Settings) {
  if (FoundFd < 0) BeginUse();
  int Result;
  while ((Result = tcsetattr(kStdIn, TCSANOW, &Settings)) != 0 && errno == EINTR) {
  }
  return Result == 0;
}

void EndTerminalUse() {
  if (FoundFd < 0) return;
  // No handler runs halfway through; a signal that comes meanwhile takes its
  // default action afterwards, with the terminal already put back.
  sigset_t Block;
  sigset_t Previous;
  sigemptyset(&Block);
  for (const int Signal : kTerminatingSignals) sigaddset(&Block, Signal);
  sigprocmask(SIG_BLOCK, &Block, &Previous);
  const int Fd = FoundFd;
  PutSettings(Fd, FoundSettings);
  FoundFd = -1;
  for (std::size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
    if (HandlerInstalled[i]) SetDefaultAction(kTerminatingSignals[i]);
    HandlerInstalled[i] = false;
  }
  if (Fd != kStdIn) close(Fd);
  sigprocmask(SIG_SETMASK, &Previous, nullptr);
}

TKeyReadMode::TKeyReadMode(const struct termios& Before) : FBefore(Before) {
  struct termios Raw = Before;
  Raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  Raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  Raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  Raw.c_cc[VQUIT] = _POSIX_VDISABLE;
#ifdef VDSUSP
  Raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  Raw.c_cc[VMIN] = 1;
  Raw.c_cc[VTIME] = 0;
  ChangeTerminal(Raw);
}

TKeyReadMode::~TKeyReadMode() { PutSettings(kStdIn, FBefore); }

}  // namespace platform::posix
