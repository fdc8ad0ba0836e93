#pragma once

namespace program {

/// The program entry: runs the main sequence inside the runtime frame and gives
/// the exit code: 0 for every run that reaches its end, 1 for an escaped failure or
/// a failed write to standard output.
int RunProgram(int ArgC, char** ArgV);

/// Resets the run state and prints the banner between two empty lines.
void StartUp();
/// The exit procedure: puts back the process error mode saved at the start.
void RestoreErrorMode();
/// The guarded main sequence: error mode, exit procedure, StartUp, argument
/// evaluation and processing; a failure is reported as one line after a beep (no
/// beep once the reader of standard output has gone).
void MainSequence();

}  // namespace program

using program::StartUp;
using program::RestoreErrorMode;
