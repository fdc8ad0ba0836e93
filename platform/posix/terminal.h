#pragma once

#include <termios.h>

// The terminal on standard input: its settings changed for the run and put back as
// they were found, at the end of the run and when a terminating signal ends the
// process; its key-reading mode. POSIX-only code.
namespace platform::posix {

/// Gives standard input's terminal Settings, at once (TCSANOW). The first change of
/// a use of the terminal keeps the settings found before it; from then on until
/// the end of the use each of SIGINT, SIGTERM, SIGHUP and SIGQUIT, where its action
/// is still the default, puts them back and then ends the process with its own
/// status. In a background job this stops the process until it is in the
/// foreground again (SIGTTOU). False when the terminal refuses the settings.
bool ChangeTerminal(const struct termios& Settings);

/// The end of a use of the terminal, run at the exit of the process: puts back the
/// settings found before the first change (nothing when nothing was changed, so a
/// background job never writes its terminal) and gives the terminating signals
/// their default action again. A later change begins a new use.
void EndTerminalUse();

/// The terminal in key-reading mode for its lifetime: non-canonical, no echo, one
/// byte at a time, CR not turned into LF, no flow control; the signal keys stay as
/// they were, but suspend and quit read as keys. Afterwards the settings from
/// before are put back with TCSANOW, so keys typed ahead stay in the terminal.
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
