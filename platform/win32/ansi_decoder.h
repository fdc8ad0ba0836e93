#pragma once

#include "platform/ansi_decoder.h"

// Windows only: any code page as the ANSI code page, so tests can try multi-byte ones.
namespace platform::win32 {

/// The Windows code page CodePage (932, 1252, 65001, ...) as the ANSI code page of
/// one file.
TAnsiCodePage CodePageOf(unsigned CodePage);

}  // namespace platform::win32
