#pragma once

#include <termios.h>

#include <string>
#include <vector>

// What the tests of the POSIX services share: a temporary folder, descriptors
// pointed elsewhere, pipes and a pseudo-terminal. POSIX-only code.
namespace platform::posix::test {

/// A fresh folder, removed with everything in it at the end.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  /// The path of Name in the folder, as bytes.
  std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

 private:
  std::string FPath;
};

void WriteFile(const std::string& Path, const std::string& Content);

/// Points descriptor Fd at Target (or closes it, for Target -1) for its lifetime.
class TRedirect {
 public:
  TRedirect(int Fd, int Target);
  ~TRedirect();
  TRedirect(const TRedirect&) = delete;
  TRedirect& operator=(const TRedirect&) = delete;

 private:
  int FFd;
  int FSaved;
};

/// A pipe holding Content, its writing end closed: reading gives Content, then the end.
int PipeWith(const std::string& Content);

/// A pseudo-terminal, not the process's controlling terminal, in the usual
/// interactive settings (canonical, echo, signal keys, erase key 0x7F).
class TPty {
 public:
  TPty();
  ~TPty();
  TPty(const TPty&) = delete;
  TPty& operator=(const TPty&) = delete;

  int Slave() const { return FSlave; }
  /// Sends Keys as the terminal's keyboard would.
  void Type(const std::string& Keys) const;
  /// Closes the master side, as a terminal window that is closed does: the terminal
  /// hangs up.
  void HangUp();
  struct termios Settings() const;
  void SetSettings(const struct termios& Settings) const;
  /// The bytes waiting to be read from the terminal, without waiting for more.
  std::string Waiting() const;
  /// The bytes written to the terminal that its screen has not taken yet, without
  /// waiting for more.
  std::string Shown() const;

 private:
  int FMaster = -1;
  int FSlave = -1;
};

/// The parts of the terminal settings that a program can change, comparable.
std::vector<unsigned long> Comparable(const struct termios& Settings);

}  // namespace platform::posix::test
