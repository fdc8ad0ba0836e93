// The ANSI code pages that are the same on every target.
#include "platform/ansi_decoder.h"

#include "text/cp1252.h"

namespace platform {

TAnsiCodePage Cp1252AnsiCodePage() {
  static const TSingleByteTable Table = [] {
    TSingleByteTable Units{};
    for (std::size_t Byte = 0; Byte < Units.size(); ++Byte) {
      Units[Byte] = text::Cp1252ToUnicode(static_cast<std::uint8_t>(Byte));
    }
    return Units;
  }();
  return TSingleByteCodePage{Table};
}

}  // namespace platform
