#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

// How the signal handlers and the program share the terminal.
//
// The handlers call only functions that POSIX lists as async-signal-safe
// (tcgetpgrp, getpgrp, tcsetattr, write, poll, sigaction, sigprocmask, sigemptyset,
// sigaddset, raise), and they read five values: the descriptor of the terminal, the
// settings found before the first change, the settings the program gave last, the
// descriptor for the bracketed-paste switches and whether bracketed paste is
// given. The program writes those values only while every handled signal is
// blocked, or before the handlers can see them, so a handler never sees one half
// written.
//
// A continue gives the terminal its key-reading mode again inside the handler, not
// in the read loop: a flag set by the handler and tested before each poll or read
// leaves a gap between the test and the call, and a continue that falls into it
// leaves the read waiting in the canonical mode that the shell put back, until
// Enter. In the handler the mode is back before any read can see the terminal. The
// read loops only go on after EINTR (input_bytes.cpp); the handlers are installed
// with SA_RESTART, so an interrupted read or tcsetattr starts again by itself.
//
// What a continue calls for beyond the settings (the prompt of a key wait drawn
// again) writes to the terminal and so is no work for a handler: the handler of
// SIGCONT only counts the continue, and the wait for input does the work. That wait
// keeps SIGCONT blocked but while it waits (pselect), so that no continue falls
// between its look at the count and the wait.
namespace platform::posix {
namespace {
constexpr int kStdIn = 0;

extern "C" void OnEndingSignal(int Signal);
extern "C" void OnStopSignal(int Signal);
extern "C" void OnContinue(int Signal);

struct THandledSignal {
  int Signal;
  void (*Handler)(int);
};

// Every catchable signal whose default action ends the process, but the real-time
// signals and SIGPIPE (ignored for the whole run, so that a write to a pipe without
// reader fails instead); then the stops and the continue.
constexpr THandledSignal kHandledSignals[] = {
    {SIGINT, OnEndingSignal},    {SIGTERM, OnEndingSignal}, {SIGHUP, OnEndingSignal},
    {SIGQUIT, OnEndingSignal},   {SIGUSR1, OnEndingSignal}, {SIGUSR2, OnEndingSignal},
    {SIGALRM, OnEndingSignal},   {SIGVTALRM, OnEndingSignal}, {SIGPROF, OnEndingSignal},
    {SIGXCPU, OnEndingSignal},   {SIGXFSZ, OnEndingSignal},
#ifdef SIGPOLL
    {SIGPOLL, OnEndingSignal},
#endif
#ifdef SIGPWR
    {SIGPWR, OnEndingSignal},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, OnEndingSignal},
#endif
#ifndef ZEICHENWERT_SANITIZED
    // A sanitizer reports these itself; its build leaves them to it.
    {SIGSEGV, OnEndingSignal},   {SIGBUS, OnEndingSignal},  {SIGFPE, OnEndingSignal},
    {SIGILL, OnEndingSignal},    {SIGABRT, OnEndingSignal}, {SIGSYS, OnEndingSignal},
    {SIGTRAP, OnEndingSignal},
#endif
    {SIGTSTP, OnStopSignal},     {SIGTTIN, OnStopSignal},   {SIGTTOU, OnStopSignal},
    {SIGCONT, OnContinue},
};

// The terminal's descriptor (-1: nothing changed), the settings found before the
// first change of the current use and the settings the program gave last. Written
// only while no handler can run; read by the handlers.
volatile std::sig_atomic_t FoundFd = -1;
struct termios FoundSettings;
struct termios GivenSettings;
// Which signals have our handler, to be given back their default.
bool HandlerInstalled[std::size(kHandledSignals)] = {};
bool ExitHookRegistered = false;
// The descriptor that the bracketed-paste switches are written to (-1: none are
// written), whether it was opened here, and whether bracketed paste is given.
volatile std::sig_atomic_t PasteFd = -1;
bool PasteFdOwned = false;
volatile std::sig_atomic_t PasteGiven = 0;
void (*EndOfUseWork)() = nullptr;
// How often the process has been continued, counted by the handler of SIGCONT; the
// count the continue work has seen, and the work.
volatile std::sig_atomic_t Continues = 0;
std::sig_atomic_t ContinuesSeen = 0;
void (*ContinueWork)() = nullptr;

constexpr char kPasteOn[] = "\x1B[?2004h";
constexpr char kPasteOff[] = "\x1B[?2004l";

// The signals that a fault raises in the thread that caused it.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

sigset_t HandledSet() {
  sigset_t Set;
  sigemptyset(&Set);
  for (const auto& Handled : kHandledSignals) sigaddset(&Set, Handled.Signal);
  return Set;
}

/// The handler of Signal, every handled signal blocked while it runs.
/// Async-signal-safe.
bool Install(int Signal, void (*Handler)(int)) {
  struct sigaction Action {};
  Action.sa_handler = Handler;
  Action.sa_mask = HandledSet();
  Action.sa_flags = SA_RESTART;
  return sigaction(Signal, &Action, nullptr) == 0;
}

void SetDefaultAction(int Signal) {
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  sigemptyset(&Default.sa_mask);
  sigaction(Signal, &Default, nullptr);
}

/// Async-signal-safe.
bool InForegroundOf(int Fd) {
  const pid_t Group = tcgetpgrp(Fd);
  return Group == -1 || Group == getpgrp();
}

/// Gives the terminal Fd the Settings without being stopped for it (the caller
/// knows that the process is in the foreground). Async-signal-safe.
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

/// Writes a switch of bracketed paste to the terminal. A non-blocking terminal that
/// cannot take it at once is waited on a little, never for long: a handler writes
/// it too. Async-signal-safe.
void WritePasteSwitch(const char (&Switch)[9]) {
  const int Fd = PasteFd;
  if (Fd < 0) return;
  constexpr std::size_t kSize = sizeof Switch - 1;
  std::size_t Done = 0;
  for (int Waits = 0; Done < kSize;) {
    const ssize_t Written = write(Fd, Switch + Done, kSize - Done);
    if (Written > 0) {
      Done += static_cast<std::size_t>(Written);
    } else if (Written < 0 && errno == EINTR) {
      continue;
    } else if (Written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ++Waits <= 10) {
      struct pollfd Wait {};
      Wait.fd = Fd;
      Wait.events = POLLOUT;
      poll(&Wait, 1, 100);
    } else {
      return;
    }
  }
}

/// Puts the settings found back when the terminal is this process's to change,
/// bracketed paste off. Async-signal-safe.
void PutFoundSettings() {
  const int Fd = FoundFd;
  if (Fd < 0 || !InForegroundOf(Fd)) return;
  // Written while the key mode still has flow control off, so that output stopped
  // with Ctrl+S cannot hold the switch up.
  if (PasteGiven != 0) WritePasteSwitch(kPasteOff);
  PutSettings(Fd, FoundSettings);
}

/// Gives the terminal the settings the program gave last, bracketed paste too, when
/// it is this process's to change. Async-signal-safe.
void PutGivenSettings() {
  const int Fd = FoundFd;
  if (Fd < 0 || !InForegroundOf(Fd)) return;
  PutSettings(Fd, GivenSettings);
  if (PasteGiven != 0) WritePasteSwitch(kPasteOn);
}

extern "C" void OnEndingSignal(int Signal) {
  const int SavedErrno = errno;
  PutFoundSettings();
  // The signal is blocked while this handler runs: raised again with its default
  // action, it ends the process with its own status as soon as the handler returns
  // (a fault comes back at once from the instruction that caused it).
  SetDefaultAction(Signal);
  raise(Signal);
  errno = SavedErrno;
}

extern "C" void OnStopSignal(int Signal) {
  const int SavedErrno = errno;
  PutFoundSettings();
  SetDefaultAction(Signal);
  raise(Signal);
  sigset_t Only;
  sigemptyset(&Only);
  sigaddset(&Only, Signal);
  // The process stops here, with the default action, until it is continued. In an
  // orphaned process group the system discards the stop and it goes on at once.
  sigprocmask(SIG_UNBLOCK, &Only, nullptr);
  sigprocmask(SIG_BLOCK, &Only, nullptr);
  Install(Signal, OnStopSignal);
  // Continued in the foreground, or never stopped: the program's settings again.
  // The handler of SIGCONT, blocked until now, does the same when it runs next.
  PutGivenSettings();
  errno = SavedErrno;
}

extern "C" void OnContinue(int) {
  // Continued after any stop, SIGSTOP too, which cannot be caught: the shell may
  // have given the terminal settings of its own meanwhile. In the background the
  // terminal is the shell's; the continue after fg comes here again.
  const int SavedErrno = errno;
  PutGivenSettings();
  // Every handled signal is blocked here: nothing else writes the count meanwhile.
  Continues = static_cast<std::sig_atomic_t>(Continues + 1);
  errno = SavedErrno;
}

/// Handles each signal whose action is still the default (an ignored signal stays
/// ignored, a handler of someone else stays in place).
void InstallHandlers() {
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
    struct sigaction Current {};
    HandlerInstalled[i] = sigaction(kHandledSignals[i].Signal, nullptr, &Current) == 0 &&
                          (Current.sa_flags & SA_SIGINFO) == 0 && Current.sa_handler == SIG_DFL &&
                          Install(kHandledSignals[i].Signal, kHandledSignals[i].Handler);
  }
}

/// Whether the terminal is one that bracketed paste may be asked of: TERM names a
/// terminal type, and not "dumb" (a shell buffer in an editor would show the switch).
bool TermKnowsEscapeSequences() {
  const char* Term = std::getenv("TERM");
  return Term != nullptr && *Term != '\0' && std::strcmp(Term, "dumb") != 0;
}

/// A descriptor for writing to the terminal Fd: Fd itself when it is open for
/// writing, else the terminal opened anew by its name (Owned); -1 when neither.
int WritableTerminal(int Fd, bool& Owned) {
  Owned = false;
  const int Flags = fcntl(Fd, F_GETFL);
  if (Flags >= 0 && (Flags & O_ACCMODE) != O_RDONLY) return Fd;
  const char* Name = ttyname(Fd);
  if (Name == nullptr) return -1;
  const int Own = open(Name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  Owned = Own >= 0;
  return Own;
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
  GivenSettings = Found;
  PasteGiven = 0;
  PasteFd = TermKnowsEscapeSequences() ? WritableTerminal(Fd, PasteFdOwned) : -1;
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

/// Blocks every handled signal for its lifetime.
class THandlersHeld {
 public:
  THandlersHeld() {
    const sigset_t Handled = HandledSet();
    sigprocmask(SIG_BLOCK, &Handled, &FPrevious);
  }
  ~THandlersHeld() { sigprocmask(SIG_SETMASK, &FPrevious, nullptr); }
  THandlersHeld(const THandlersHeld&) = delete;
  THandlersHeld& operator=(const THandlersHeld&) = delete;

 private:
  sigset_t FPrevious;
};
}  // namespace

bool InForeground() { return InForegroundOf(kStdIn); }

sigset_t AsynchronousSignals() {
  sigset_t Set = HandledSet();
  for (const int Fault : kFaultSignals) sigdelset(&Set, Fault);
  return Set;
}

void WaitForForeground() {
  if (InForeground()) return;
  // tcdrain changes nothing, yet a background process that calls it is stopped
  // (SIGTTOU) until it is continued; continued in the background, the call starts
  // again and stops it again. It returns once the process is in the foreground, or
  // fails when the process cannot be stopped.
  while (tcdrain(kStdIn) != 0 && errno == EINTR) {
  }
}

bool ChangeTerminal(const struct termios& Settings) {
  if (FoundFd < 0) BeginUse();
  {
    const THandlersHeld Held;
    GivenSettings = Settings;
  }
  // In the background this stops the process (SIGTTOU) until it is in the
  // foreground; the continue gives the settings, and the call starts again.
  int Result;
  while ((Result = tcsetattr(kStdIn, TCSANOW, &Settings)) != 0 && errno == EINTR) {
  }
  return Result == 0;
}

void EndTerminalUse() {
  if (void (*Work)() = std::exchange(EndOfUseWork, nullptr)) Work();
  if (FoundFd < 0) return;
  // No handler runs halfway through; a signal that comes meanwhile takes its
  // default action afterwards, with the terminal already put back.
  const THandlersHeld Held;
  const int Fd = FoundFd;
  PutFoundSettings();
  FoundFd = -1;
  PasteGiven = 0;
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
    if (HandlerInstalled[i]) SetDefaultAction(kHandledSignals[i].Signal);
    HandlerInstalled[i] = false;
  }
  if (PasteFdOwned) close(PasteFd);
  PasteFd = -1;
  PasteFdOwned = false;
  if (Fd != kStdIn) close(Fd);
}

void SetEndOfUseWork(void (*Work)()) { EndOfUseWork = Work; }

void SetContinueWork(void (*Work)()) {
  ContinuesSeen = Continues;
  ContinueWork = Work;
}

int WaitForInputAcrossContinues() {
  // Outside the wait itself SIGCONT waits blocked, so that a continue between the
  // test of the count and the wait ends the wait at once instead of being missed.
  sigset_t Continue;
  sigset_t Previous;
  sigemptyset(&Continue);
  sigaddset(&Continue, SIGCONT);
  sigprocmask(SIG_BLOCK, &Continue, &Previous);
  int Ready;
  for (;;) {
    if (ContinueWork != nullptr && Continues != ContinuesSeen) {
      // The continue that ends this wait for the foreground is counted too: the work
      // runs once for it.
      sigprocmask(SIG_SETMASK, &Previous, nullptr);
      WaitForForeground();
      sigprocmask(SIG_BLOCK, &Continue, nullptr);
      ContinuesSeen = Continues;
      ContinueWork();
      continue;
    }
    fd_set Readable;
    FD_ZERO(&Readable);
    FD_SET(kStdIn, &Readable);
    Ready = pselect(kStdIn + 1, &Readable, nullptr, nullptr, nullptr, &Previous);
    if (Ready >= 0 || errno != EINTR) break;
  }
  const int SavedErrno = errno;
  sigprocmask(SIG_SETMASK, &Previous, nullptr);
  errno = SavedErrno;
  return Ready < 0 ? -1 : 1;
}

namespace {
/// Asks the terminal for bracketed paste, or switches it off. The flag and the
/// terminal change together, no handler between them, so that a handler never
/// leaves the terminal with bracketed paste on.
void SetBracketedPaste(bool On) {
  if (FoundFd < 0 || PasteFd < 0 || (PasteGiven != 0) == On) return;
  const THandlersHeld Held;
  PasteGiven = On ? 1 : 0;
  if (InForegroundOf(FoundFd)) WritePasteSwitch(On ? kPasteOn : kPasteOff);
}
}  // namespace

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
  SetBracketedPaste(true);
}

TKeyReadMode::~TKeyReadMode() {
  SetBracketedPaste(false);
  ChangeTerminal(FBefore);
}

}  // namespace platform::posix
