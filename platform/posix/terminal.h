#pragma once

#include <signal.h>
#include <termios.h>

// The terminal on standard input: its settings changed for the run and put back as
// they were found, at the end of the run and before a signal stops or ends the
// process; its key-reading mode. POSIX-only code.
namespace platform::posix {

/// True when the process may change standard input's terminal now: it is in the
/// terminal's foreground process group, or the terminal is not its controlling
/// terminal (then there is no foreground to be in).
bool InForeground();

/// In a background job, waits stopped (SIGTTOU) until the job is in the foreground;
/// returns at once when it is, or when the job cannot be stopped (SIGTTOU ignored,
/// an orphaned process group, standard input no terminal).
void WaitForForeground();

/// Gives standard input's terminal Settings, at once (TCSANOW). The first change of
/// a use of the terminal keeps the settings found before it. From then on until the
/// end of the use, where a signal's action is still the default:
/// - each signal that ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
///   SIGUSR2, SIGALRM and the others but the real-time ones and SIGPIPE, and the
///   fault signals SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT unless a sanitizer
///   handles them) puts the settings found back and ends the process by the signal;
/// - a stop (SIGTSTP, SIGTTIN, SIGTTOU) puts the settings found back before the
///   process stops, and the continue (SIGCONT, also after SIGSTOP) gives the
///   terminal the settings last given here again.
/// A process outside the terminal's foreground process group touches it at none of
/// these moments; a background job that changes its settings here is stopped until
/// it is in the foreground (SIGTTOU). False when the terminal refuses the settings.
bool ChangeTerminal(const struct termios& Settings);

/// The end of a use of the terminal, run at the exit of the process: first the work
/// set by SetEndOfUseWork, then puts back the settings found before the first change
/// (nothing when nothing was changed, or in a background job, so a background job
/// never writes its terminal), bracketed paste off, and gives the signals handled
/// their default action again. A later change begins a new use.
void EndTerminalUse();

/// Work (nullptr: none) that EndTerminalUse runs first, once, while the terminal
/// still has the settings given last and the signals are handled as during the
/// use: the end of a key read that goes on after the key (the rest of a paste).
void SetEndOfUseWork(void (*Work)());

/// Work (nullptr: none) that WaitForInputAcrossContinues runs after each continue of
/// the process (SIGCONT, after any stop) from now on, outside the signal handler: the
/// prompt of a key wait drawn again. Continues before the call are not counted.
void SetContinueWork(void (*Work)());

/// Waits until standard input has something to read: 1, or -1 with errno when the
/// wait fails. After a continue while the continue work is set, it first waits
/// stopped until the process is in the foreground, as a read of the terminal would
/// (continued with bg), then runs the work, then waits on. Never misses a continue
/// that comes just before the wait: SIGCONT is blocked but during the wait itself.
int WaitForInputAcrossContinues();

/// The signals that ChangeTerminal handles and that reach the process from outside
/// (a key, kill, a timer): every one of them but the faults, which the thread that
/// faulted raises itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP).
/// A thread that blocks them leaves their handlers to the thread that reads keys.
sigset_t AsynchronousSignals();

/// The terminal in key-reading mode for its lifetime: non-canonical, no echo, one
/// byte at a time, CR not turned into LF, no flow control; the signal keys stay as
/// they were, but suspend and quit read as keys. The terminal is asked for
/// bracketed paste too ("ESC [ ? 2004 h", and "ESC [ ? 2004 l" at the end), written
/// straight to the terminal that standard input is, only in the foreground, and
/// not at all when TERM is unset, empty or "dumb"; a stop or a signal that ends the
/// process switches it off with the settings found, and a continue asks for it
/// again. Afterwards the settings from before are put back with TCSANOW, so keys
/// typed ahead stay in the terminal.
class TKeyReadMode {
 public:
  explicit TKeyReadMode(const struct termios& Before);
  ~TKeyReadMode();
  TKeyReadMode(const TKeyReadMode&) = delete;
  TKeyReadMode& operator=(const TKeyReadMode&) = delete;

 private:
  struct termios FBefore;
};

}  // namespace platform::posix
