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
/// The module finalization, after everything else the run writes: when the program
/// was started from Explorer (StartedFromExplorer), whose console closes with it,
/// writes "Weiter mit einer beliebigen Taste . . .", discards the keys typed before
/// and waits for one key. Never fails.
void KonsoleFinalization();
/// Whether the program was started from Explorer (a double-click, a file dropped on
/// it): standard input and output are both the console, and the parent process is
/// still running, was created before this one and runs explorer.exe (any letter
/// case). Whatever cannot be told means no.
bool StartedFromExplorer();

/// true: processed output off, so control characters show as symbols; false: on.
/// Changes nothing when standard output is not a console.
void SetRawOutput(bool Flag);
/// true: processed input on, so the system handles Ctrl+C; false: off.
/// Changes nothing when standard input is not a console.
void SetProcessedInput(bool Flag);

/// Writes out what standard output holds, then waits for a key with a character
/// (platform::IsKeyWithChar) and returns it (one UTF-16 unit); echoes nothing. The
/// console's virtual-terminal input is off during the wait and as found after it.
/// When standard input is not a console, the next character of the input stream.
/// EInOutError (100) at the end of the console's input or of the stream, or with the
/// error code of a failed read.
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
