// POSIX-only code: errno values and what Windows reports for the same failures.
#include "platform/posix/windows_error.h"

#include <cerrno>

namespace platform::posix {
namespace {

// Windows error codes.
constexpr int kFileNotFound = 2;        // ERROR_FILE_NOT_FOUND
constexpr int kPathNotFound = 3;        // ERROR_PATH_NOT_FOUND
constexpr int kTooManyOpenFiles = 4;    // ERROR_TOO_MANY_OPEN_FILES
constexpr int kAccessDenied = 5;        // ERROR_ACCESS_DENIED
constexpr int kInvalidHandle = 6;       // ERROR_INVALID_HANDLE
constexpr int kNotEnoughMemory = 8;     // ERROR_NOT_ENOUGH_MEMORY
constexpr int kWriteProtect = 19;       // ERROR_WRITE_PROTECT
constexpr int kWriteFault = 29;         // ERROR_WRITE_FAULT
constexpr int kReadFault = 30;          // ERROR_READ_FAULT
constexpr int kGenFailure = 31;         // ERROR_GEN_FAILURE: the device does not work
constexpr int kInvalidParameter = 87;   // ERROR_INVALID_PARAMETER
constexpr int kDiskFull = 112;          // ERROR_DISK_FULL
constexpr int kFileNameTooLong = 206;   // ERROR_FILENAME_EXCED_RANGE
constexpr int kFileTooLarge = 223;      // ERROR_FILE_TOO_LARGE
constexpr int kPipeNotConnected = 233;  // ERROR_PIPE_NOT_CONNECTED

struct TMapping {
  int Errno;
  int Code;
};

constexpr TMapping kMappings[] = {
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {ELOOP, kPathNotFound},
    {ENAMETOOLONG, kFileNameTooLong},
    {EMFILE, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},
    // Windows opens no directory as a file: access is denied.
    {EISDIR, kAccessDenied},
    {EBADF, kInvalidHandle},
    {ENOMEM, kNotEnoughMemory},
    {EROFS, kWriteProtect},
    {EIO, kGenFailure},
    {EINVAL, kInvalidParameter},
    {ENOSPC, kDiskFull},
    // A full quota leaves the writer no room, as a full disk does.
    {EDQUOT, kDiskFull},
    {EFBIG, kFileTooLarge},
    // A write to a pipe whose reader has gone: what the Windows build gets for it.
    {EPIPE, kPipeNotConnected},
};

}  // namespace

int WindowsErrorCode(int Errno, TTransfer Transfer) {
  for (const TMapping& Mapping : kMappings) {
    if (Mapping.Errno == Errno) return Mapping.Code;
  }
  switch (Transfer) {
    case TTransfer::Open:
      return kAccessDenied;
    case TTransfer::Read:
      return kReadFault;
    case TTransfer::Write:
      break;
  }
  return kWriteFault;
}

}  // namespace platform::posix
