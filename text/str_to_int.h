#pragma once

#include <cstdint>
#include <string_view>

namespace text {

/// The runtime's text-to-integer conversion with a default: leading blanks, one
/// sign, then decimal digits within the signed 32-bit range, or a hexadecimal form
/// ("$", "x", "X", "0x", "0X") of at most eight significant digits that wraps into
/// the negative range. Any other text gives Default.
std::int32_t StrToIntDef(std::u16string_view Text, std::int32_t Default);

}  // namespace text
