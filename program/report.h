#pragma once

#include <cstdint>
#include <string>

namespace program {

/// Maps Zeichen through the code map and writes the report line, the character
/// with processed output off; names the position when Indatei is not empty.
void ReportCharacter();

/// The code that is reported for Code: the DOS code-page value for the seven
/// German letters Ä Ö Ü ß ä ö ü, every other code unchanged.
std::uint8_t MapCode(std::uint8_t Code);

/// N (at least 1) in decimal with "." between groups of three digits: 1234567
/// gives "1.234.567", whatever the regional settings say.
std::u16string GroupThousands(std::int32_t N);

}  // namespace program

using program::ReportCharacter;
using program::GroupThousands;
