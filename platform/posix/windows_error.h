#pragma once

// The Windows error code of a failed POSIX call, so that a failure gives the same
// code, and with it the same message, on both targets. POSIX-only code.
namespace platform::posix {

/// What the failed call was doing; it decides the code of an errno that has no
/// Windows counterpart of its own.
enum class TTransfer { Open, Read, Write };

/// The Windows error code of the failure that Errno reports: ENOSPC gives 112,
/// EACCES and EPERM 5, EBADF 6, ENOENT 2, EPIPE 233 (a pipe without reader), EIO
/// 31. An errno without a counterpart gives the code of the closest Windows
/// failure: a read fault (30) for a read, a write fault (29) for a write, access
/// denied (5) for an open; never the errno itself.
int WindowsErrorCode(int Errno, TTransfer Transfer);

}  // namespace platform::posix
