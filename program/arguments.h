#pragma once

namespace program {

/// Reads the command line and decides the run: true when the run state now
/// describes a character to report (an existing Indatei and a Position of at
/// least 1, or a typed character); false when the run ends here, the help text
/// or a message already written.
bool EvaluateParameters();

/// Writes the help text, after the default beep when WithBeep is true.
void ShowHelp(bool WithBeep);

}  // namespace program

using program::EvaluateParameters;
using program::ShowHelp;
