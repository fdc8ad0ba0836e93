/*
 * Gives tests real descriptors to work on and undoes the changes in destructors. For the
 * pseudo-terminal, keys written to the master side come out at the slave side, where Waiting
 * collects them, and what a program writes to the slave comes out at the master, where Shown
 * collects it. Settings go through the slave descriptor, so they can be checked even while
 * standard input points elsewhere.
 */
#include "platform/posix/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace platform::posix::test {

TTempDir::TTempDir() {
  // mkdtemp replaces the six X in place, so Pattern holds the real path afterwards.
  std::string Pattern = (std::filesystem::temp_directory_path() / "zeichenwert-posix-XXXXXX").string();
  if (mkdtemp(Pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << errno;
  FPath = Pattern;
}

TTempDir::~TTempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code Ignored;
  std::filesystem::remove_all(FPath, Ignored);
}

void WriteFile(const std::string& Path, const std::string& Content) {
  FILE* File = std::fopen(Path.c_str(), "wb");
  ASSERT_NE(File, nullptr) << Path;
  std::fwrite(Content.data(), 1, Content.size(), File);
  std::fclose(File);
}

TRedirect::TRedirect(int Fd, int Target) : FFd(Fd), FSaved(dup(Fd)) {
  // Output still buffered by stdio belongs to the old target, so it must leave before Fd changes;
  // the destructor flushes for the same reason before switching back.
  std::fflush(nullptr);
  if (Target < 0) {
    close(Fd);
  } else {
    dup2(Target, Fd);
  }
}

TRedirect::~TRedirect() {
  std::fflush(nullptr);
  dup2(FSaved, FFd);
  close(FSaved);
}

// Content is written before anyone reads, so it must fit in the pipe's buffer, or the write
// blocks.
int PipeWith(const std::string& Content) {
  int Ends[2];
  if (pipe(Ends) != 0) return -1;
  if (write(Ends[1], Content.data(), Content.size()) != static_cast<ssize_t>(Content.size())) return -1;
  close(Ends[1]);
  return Ends[0];
}

TPty::TPty() {
  FMaster = posix_openpt(O_RDWR | O_NOCTTY);
  if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << errno;
    return;
  }
  FSlave = open(ptsname(FMaster), O_RDWR | O_NOCTTY);
  struct termios Settings;
  tcgetattr(FSlave, &Settings);
  Settings.c_lflag |= ICANON | ECHO | ISIG;
  Settings.c_iflag |= ICRNL | IXON;
  Settings.c_cc[VERASE] = 0x7F;
  tcsetattr(FSlave, TCSANOW, &Settings);
}

TPty::~TPty() {
  close(FSlave);
  if (FMaster >= 0) close(FMaster);
}

void TPty::HangUp() {
  close(FMaster);
  // Keeps the destructor from closing the same descriptor number again.
  FMaster = -1;
}

void TPty::Type(const std::string& Keys) const {
  ASSERT_EQ(write(FMaster, Keys.data(), Keys.size()), static_cast<ssize_t>(Keys.size()));
}

struct termios TPty::Settings() const {
  struct termios Current {};
  tcgetattr(FSlave, &Current);
  return Current;
}

void TPty::SetSettings(const struct termios& Settings) const { tcsetattr(FSlave, TCSANOW, &Settings); }

std::string TPty::Waiting() const {
  // Read without the line discipline's rules: what is there, at once.
  struct termios Before = Settings();
  struct termios Raw = Before;
  Raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // With VMIN and VTIME both 0, a read of an empty queue returns 0 instead of blocking, which ends
  // the loop below.
  Raw.c_cc[VMIN] = 0;
  Raw.c_cc[VTIME] = 0;
  SetSettings(Raw);
  std::string Bytes;
  char Buffer[64];
  ssize_t Got;
  while ((Got = read(FSlave, Buffer, sizeof Buffer)) > 0) Bytes.append(Buffer, static_cast<std::size_t>(Got));
  SetSettings(Before);
  return Bytes;
}

std::string TPty::Shown() const {
  std::string Bytes;
  char Buffer[64];
  struct pollfd Ready {};
  Ready.fd = FMaster;
  Ready.events = POLLIN;
  // A timeout of 0 makes poll only ask, so the read never waits.
  while (poll(&Ready, 1, 0) > 0) {
    const ssize_t Got = read(FMaster, Buffer, sizeof Buffer);
    if (Got <= 0) break;
    Bytes.append(Buffer, static_cast<std::size_t>(Got));
  }
  return Bytes;
}

// termios has no comparison of its own; the four flag words come first, then each control
// character.
std::vector<unsigned long> Comparable(const struct termios& Settings) {
  std::vector<unsigned long> Fields = {Settings.c_iflag, Settings.c_oflag, Settings.c_cflag,
                                       Settings.c_lflag};
  for (const cc_t Char : Settings.c_cc) Fields.push_back(Char);
  return Fields;
}

}  // namespace platform::posix::test
