#pragma once

#include <memory>

#include "platform/ansi_decoder.h"

// Windows only: the ANSI decoder for any code page, so tests can try multi-byte ones.
namespace platform::win32 {

/// A decoder for the Windows code page CodePage (932, 1252, 65001, ...).
std::unique_ptr<TAnsiDecoder> NewCodePageDecoder(unsigned CodePage);

}  // namespace platform::win32
