#pragma once

namespace program {

/// Looks up the character at Position of Indatei (the keyboard's character when
/// Indatei is empty) and reports it; turns every failure of its work into the
/// load-failure message.
void ProcessCharacter();

}  // namespace program

using program::ProcessCharacter;
