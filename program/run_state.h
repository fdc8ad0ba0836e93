#pragma once

#include <cstdint>
#include <string>

namespace program {

// The run state: the only data that passes between the program's routines. It
// lives for the whole run; each value keeps what its last writer put there.

/// The input file named on the command line; empty: the character comes from the keyboard.
extern std::u16string Indatei;
/// 1-based position of the character in the input file's text; at least 1 once
/// the arguments have been evaluated.
extern std::int32_t Position;
/// The character code being reported.
extern std::uint8_t Zeichen;

}  // namespace program

using program::Indatei;
using program::Position;
using program::Zeichen;
