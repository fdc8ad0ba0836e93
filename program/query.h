#pragma once

/// Prompts "Zeichen: ", waits for one key, keeps its low eight bits in Zeichen and
/// echoes that character with processed output off; empties Indatei.
void QueryCharacter();
