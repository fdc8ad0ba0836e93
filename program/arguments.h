#pragma once

/// Reads the command line and decides the run: true when the run state now
/// describes a character to report; false when the run ends here, its message
/// already written.
bool EvaluateParameters();
