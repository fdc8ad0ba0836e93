// The terminal's settings through a pseudo-terminal: changed for a use, put back as
// found at its end, when a signal ends the process and while a stop holds it, and
// given again when it is continued.
#include "platform/posix/terminal.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/posix/test_support.h"

namespace platform::posix::test {


namespace {
void NoCoreFile() {
  const struct rlimit None = {0, 0};
  setrlimit(RLIMIT_CORE, &None);
}

/// Waits until the terminal has Expected (the other process sets them), at most 10 s.
bool WaitForSettings(const TPty& Pty, const std::vector<unsigned long>& Expected) {
  for (int i = 0; i < 10000; ++i) {
    if (Comparable(Pty.Settings()) == Expected) return true;
    usleep(1000);
  }
  return false;
}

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
    { const TKeyReadMode KeyMode(On); }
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

TEST(PosixTerminal, EndingSignalPutsBackTheSettingsAndEndsByTheSignal) {
  struct TCase {
    int Signal;
    bool Abort;  // raised by abort() rather than raise()
  };
  std::vector<TCase> Cases = {{SIGINT, false},  {SIGTERM, false}, {SIGHUP, false},    {SIGQUIT, false},
                              {SIGUSR1, false}, {SIGUSR2, false}, {SIGALRM, false},   {SIGVTALRM, false},
                              {SIGPROF, false}, {SIGXCPU, false}, {SIGXFSZ, false}};
#ifndef ZEICHENWERT_SANITIZED
  // The fault signals, which the sanitizer build leaves to the sanitizer.
  for (const int Signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Cases.push_back({Signal, false});
  Cases.push_back({SIGABRT, true});
#endif
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << "signal " << Case.Signal << (Case.Abort ? " by abort()" : ""));
    TPty Pty;
    const auto Found = Comparable(Pty.Settings());
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      NoCoreFile();
      dup2(Pty.Slave(), 0);
      struct termios Settings;
      tcgetattr(0, &Settings);
      ChangeTerminal(WithoutEcho(WithoutSignalKeys(Settings)));
      if (Case.Abort) std::abort();
      raise(Case.Signal);
      _exit(0);  // not reached: the signal ends the process
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFSIGNALED(Status)) << Status;
    EXPECT_EQ(WTERMSIG(Status), Case.Signal);
    EXPECT_EQ(Comparable(Pty.Settings()), Found);
  }
}

TEST(PosixTerminal, StopPutsBackTheSettingsFoundAndContinueTheKeyMode) {
  TPty Pty;
  Pty.SetSettings(WithoutSignalKeys(Pty.Settings()));
  const auto Found = Comparable(Pty.Settings());
  int Ready[2];
  int GoOn[2];
  ASSERT_EQ(pipe(Ready), 0);
  ASSERT_EQ(pipe(GoOn), 0);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // A group of its own whose parent is in another group of the session, as a
    // shell's job: a stop signal stops it.
    setpgid(0, 0);
    dup2(Pty.Slave(), 0);
    struct termios Settings;
    tcgetattr(0, &Settings);
    Settings.c_lflag |= ISIG;
    ChangeTerminal(Settings);
    char Byte = 0;
    {
      const TKeyReadMode KeyMode(Settings);
      if (write(Ready[1], "r", 1) != 1) _exit(2);
      while (read(GoOn[0], &Byte, 1) < 0 && errno == EINTR) {
      }
    }
    std::exit(0);  // the exit puts the settings found back
  }
  close(Ready[1]);
  close(GoOn[0]);
  char Byte = 0;
  ASSERT_EQ(read(Ready[0], &Byte, 1), 1);
  const auto KeyMode = Comparable(Pty.Settings());
  ASSERT_NE(KeyMode, Found);
  // The shell's settings while the job is stopped: canonical, but not the ones found.
  struct termios Shells = Pty.Settings();
  Shells.c_lflag |= ICANON | ECHO | ISIG;
  Shells.c_cc[VINTR] = 0x07;

  // A stop signal that can be caught, and SIGSTOP, which cannot.
  for (const int Stop : {SIGTSTP, SIGTTIN, SIGTTOU, SIGSTOP}) {
    SCOPED_TRACE(Stop);
    ASSERT_EQ(kill(Child, Stop), 0);
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, WUNTRACED), Child);
    ASSERT_TRUE(WIFSTOPPED(Status)) << Status;
    EXPECT_EQ(Comparable(Pty.Settings()), Stop == SIGSTOP ? KeyMode : Found) << "while stopped";
    Pty.SetSettings(Shells);
    ASSERT_EQ(kill(Child, SIGCONT), 0);
    EXPECT_TRUE(WaitForSettings(Pty, KeyMode)) << "after the continue";
  }
  ASSERT_EQ(write(GoOn[1], "g", 1), 1);
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status)) << Status;
  EXPECT_EQ(WEXITSTATUS(Status), 0);
  EXPECT_EQ(Comparable(Pty.Settings()), Found);
  close(Ready[0]);
  close(GoOn[1]);
}

TEST(PosixTerminal, StopDiscardedInAnOrphanedGroupLeavesTheKeyMode) {
  // A session of its own makes the child's group orphaned: the system discards a
  // stop signal whose action is the default, and the key mode must come back at once.
  // (qemu-user stops the process all the same; then it is continued.)
  TPty Pty;
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    setsid();
    dup2(Pty.Slave(), 0);
    struct termios Settings;
    tcgetattr(0, &Settings);
    int Code = 0;
    {
      const TKeyReadMode KeyMode(Settings);
      struct termios Before;
      tcgetattr(0, &Before);
      raise(SIGTSTP);
      struct termios After;
      tcgetattr(0, &After);
      if (Comparable(After) != Comparable(Before)) Code = 3;
    }
    std::exit(Code);
  }
  int Status = 0;
  while (waitpid(Child, &Status, WUNTRACED) == Child && WIFSTOPPED(Status)) kill(Child, SIGCONT);
  ASSERT_TRUE(WIFEXITED(Status)) << Status;
  EXPECT_EQ(WEXITSTATUS(Status), 0);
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

}  // namespace platform::posix::test
