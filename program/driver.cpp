/*
 * Holds the run state and the main sequence, which resets that state, prints the banner, lets the
 * argument evaluation fill it and processes the character when the evaluation returns true. A
 * failure skips the remaining steps and is reported; one thrown by the report itself leaves
 * MainSequence.
 */
#include "program/driver.h"

#include <cstdint>
#include <string>

#include "console/banner.h"
#include "console/console.h"
#include "platform/system.h"
#include "program/arguments.h"
#include "program/file_lookup.h"
#include "program/run_state.h"
#include "program/version.h"
#include "runtime/exceptions.h"
#include "runtime/output_channel.h"
#include "runtime/process.h"

namespace program {

std::u16string Indatei;
std::int32_t Position = 0;
std::uint8_t Zeichen = 0;

namespace {
std::uint32_t SavedErrorMode = 0;

void ReportFailure(const Exception& Failure) {
  // A pipe whose reader has gone takes nothing more: the line goes nowhere, and a beep
  // would call the user to it.
  if (!runtime::StdOutReaderGone()) platform::System().Beep();
  WriteLine(u"");
  WriteLine(Failure.ClassName() + u": " + Failure.Message());
}
}  // namespace

void RestoreErrorMode() { platform::System().SetErrorMode(SavedErrorMode); }

void StartUp() {
  Indatei.clear();
  Position = 0;
  Zeichen = 0;
  WriteLine(u"");
  ShowBanner(u"2009-2019", std::u16string(u"V").append(kProgramVersion));
  WriteLine(u"");
}

void MainSequence() {
  try {
    // Inside the try block, so that exhausted memory reaches the handler as an Exception too.
    runtime::CallTranslatingBadAlloc([] {
      SavedErrorMode = platform::System().SetErrorMode(platform::kSemFailCriticalErrors);
      // Registered before StartUp writes anything, so that the saved mode is restored even when
      // the banner fails.
      runtime::AddExitProc(RestoreErrorMode);
      StartUp();
      if (EvaluateParameters()) ProcessCharacter();
    });
  } catch (const Exception& Failure) {
    ReportFailure(Failure);
  }
}

int RunProgram(int ArgC, char** ArgV) {
  return runtime::RunMain(ArgC, ArgV, console::KonsoleStartUp, MainSequence, console::KonsoleFinalization);
}

}  // namespace program
