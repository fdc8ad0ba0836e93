// The terminal's settings through a pseudo-terminal: changed for a use, put back as
// found at its end and when a terminating signal ends the process.
#include "platform/posix/terminal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/posix/test_support.h"

using platform::posix::ChangeTerminal;
using platform::posix::EndTerminalUse;
using posix_test::Comparable;
using posix_test::TPty;
using posix_test::TRedirect;

namespace {
struct termios WithoutSignalKeys(struct termios Settings) {
  Settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  return Settings;
}

struct termios WithoutEcho(struct termios Settings) {
  Settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  return Settings;
}
}  // namespace

TEST(PosixTerminal, EndOfUsePutsBackTheSettingsFound) {
  TPty Pty;
  // Found without the signal keys (stty -isig), then changed twice.
  Pty.SetSettings(WithoutSignalKeys(Pty.Settings()));
  const auto Found = Comparable(Pty.Settings());
  {
    const TRedirect In(0, Pty.Slave());
    ASSERT_TRUE(ChangeTerminal(Pty.Settings() /* unchanged, but a change all the same */));
    struct termios On = Pty.Settings();
    On.c_lflag |= ISIG;
    ASSERT_TRUE(ChangeTerminal(On));
    { const platform::posix::TKeyReadMode KeyMode(On); }
    ASSERT_TRUE(ChangeTerminal(WithoutEcho(On)));
  }
  EXPECT_NE(Comparable(Pty.Settings()), Found);
  // Standard input is no longer the terminal: the settings go back to it all the same.
  EndTerminalUse();
  EXPECT_EQ(Comparable(Pty.Settings()), Found);
}

TEST(PosixTerminal, EndOfUseWithoutAChangeLeavesTheTerminalAlone) {
  TPty Pty;
  const TRedirect In(0, Pty.Slave());
  // Another program changes the terminal meanwhile; this one changed nothing.
  Pty.SetSettings(WithoutEcho(Pty.Settings()));
  const auto Theirs = Comparable(Pty.Settings());
  EndTerminalUse();
  EXPECT_EQ(Comparable(Pty.Settings()), Theirs);
}

TEST(PosixTerminal, TerminatingSignalPutsBackTheSettingsAndEndsByTheSignal) {
  for (const int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(Signal);
    TPty Pty;
    const auto Found = Comparable(Pty.Settings());
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      dup2(Pty.Slave(), 0);
      struct termios Settings;
      tcgetattr(0, &Settings);
      ChangeTerminal(WithoutEcho(WithoutSignalKeys(Settings)));
      raise(Signal);
      _exit(0);  // not reached: the signal ends the process
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFSIGNALED(Status)) << Status;
    EXPECT_EQ(WTERMSIG(Status), Signal);
    EXPECT_EQ(Comparable(Pty.Settings()), Found);
  }
}

TEST(PosixTerminal, IgnoredSignalStaysIgnoredAndExitPutsTheSettingsBack) {
  TPty Pty;
  const auto Found = Comparable(Pty.Settings());
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    dup2(Pty.Slave(), 0);
    signal(SIGHUP, SIG_IGN);
    struct termios Settings;
    tcgetattr(0, &Settings);
    ChangeTerminal(WithoutEcho(Settings));
    raise(SIGHUP);
    std::exit(42);  // the exit puts the settings back
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status)) << Status;
  EXPECT_EQ(WEXITSTATUS(Status), 42);
  EXPECT_EQ(Comparable(Pty.Settings()), Found);
}
