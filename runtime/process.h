#pragma once

#include <string_view>

// The runtime's process frame: exit procedures and the report of a failure that
// escaped the program.
namespace runtime {

using TExitProc = void (*)();

/// Registers a routine to run once when the program ends through the runtime;
/// several run in the reverse order of their registration.
void AddExitProc(TExitProc Proc);
/// Runs the registered exit procedures, last registered first, each once.
void RunExitProcs();

/// Runs a program the way the runtime does: process start-up, the module start-ups,
/// then Main. A failure that escapes is reported on standard error and gives exit
/// code 1. At the end the exit procedures run, then what standard output still
/// holds is written out, then the module finalizations (which must not throw). A
/// run in which a write to standard output failed gives exit code 1 too, and its
/// first failure is reported as an escaped one unless one of those was reported
/// (once only) or it was a pipe whose reader has gone (IsReaderGone: never
/// reported). Returns the process's exit code.
int RunMain(int ArgC, char** ArgV, TExitProc ModuleStartUps, TExitProc Main, TExitProc ModuleFinalizations);

/// The runtime's report of an uncaught failure, as it goes to standard error:
/// "Exception <class> in Modul <module> bei <address>.\r\n<message>[.]\r\n\r\n".
std::u16string FormatUncaughtReport(std::u16string_view ClassName, std::u16string_view ModuleName,
                                    const void* Address, std::u16string_view Message);

}  // namespace runtime
