// The Windows error codes of failed POSIX calls. POSIX-only code.
#include "platform/posix/windows_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace platform::posix::test {

namespace {


TEST(WindowsErrorCode, GivesTheCodeOfTheSameFailure) {
  const struct {
    int Errno;
    int Code;
  } Cases[] = {
      {ENOSPC, 112}, {EDQUOT, 112},  // "E/A-Fehler 112", as a full disk gives on Windows
      {EACCES, 5},   {EPERM, 5},     {EISDIR, 5},
      {EBADF, 6},    {ENOENT, 2},    {ENOTDIR, 3},
      {EPIPE, 233},  // a pipe without reader
      {EIO, 31},     // a terminal that hung up: no "Dateizugriff verweigert" (5)
      {EMFILE, 4},   {ENFILE, 4},    {ENOMEM, 8},   {EROFS, 19},
      {EINVAL, 87},  {EFBIG, 223},   {ENAMETOOLONG, 206},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::strerror(Case.Errno));
    for (const TTransfer Transfer : {TTransfer::Open, TTransfer::Read, TTransfer::Write}) {
      EXPECT_EQ(WindowsErrorCode(Case.Errno, Transfer), Case.Code);
    }
  }
}

TEST(WindowsErrorCode, GivesTheClosestFailureForAnErrnoWithoutCounterpart) {
  for (const int Errno : {ENOTSOCK, EOVERFLOW, ENXIO, 0, 9999}) {
    SCOPED_TRACE(Errno);
    EXPECT_EQ(WindowsErrorCode(Errno, TTransfer::Write), 29);  // a write fault
    EXPECT_EQ(WindowsErrorCode(Errno, TTransfer::Read), 30);   // a read fault
    EXPECT_EQ(WindowsErrorCode(Errno, TTransfer::Open), 5);    // access denied
  }
}

}  // namespace

}  // namespace platform::posix::test
