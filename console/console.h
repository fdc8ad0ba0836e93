#pragma once

#include <string_view>

namespace console {

// The program's only gate to the console: standard handles, the processed-output
// and processed-input modes, key reading and text output.

/// Takes the standard input and output handles. Called by the start-up only.
void KonsoleInit();
/// The module start-up, run once before any other call: KonsoleInit, processed
/// output on, processed input on. Nothing is restored at exit.
void KonsoleStartUp();

/// true: processed output off, so control characters show as symbols; false: on.
/// Changes nothing when standard output is not a console.
void SetRawOutput(bool Flag);
/// true: processed input on, so the system handles Ctrl+C; false: off.
/// Changes nothing when standard input is not a console.
void SetProcessedInput(bool Flag);

/// Writes out what standard output holds, then waits for a key press that yields a
/// character and returns it (one UTF-16 unit); echoes nothing. When standard input
/// is not a console, the next character of the input stream; EInOutError (100) at
/// its end, or with the error code of a failed read.
char16_t ReadKeyChar();

/// Writes Text to standard output without a line end; EInOutError when it fails.
void WriteText(std::u16string_view Text);
/// Writes Text and CR LF as one text.
void WriteLine(std::u16string_view Text);

}  // namespace console

using console::KonsoleInit;
using console::SetRawOutput;
using console::SetProcessedInput;
using console::ReadKeyChar;
using console::WriteText;
using console::WriteLine;
