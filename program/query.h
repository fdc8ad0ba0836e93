#pragma once

namespace program {

/// Prompts "Zeichen: ", waits for one key, keeps its low eight bits in Zeichen and
/// echoes that character with processed output off; empties Indatei.
void QueryCharacter();

}  // namespace program

using program::QueryCharacter;
