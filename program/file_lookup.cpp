#include "program/file_lookup.h"

#include "console/console.h"
#include "platform/system.h"
#include "platform/text.h"
#include "program/query.h"
#include "program/run_state.h"

void ProcessCharacter() {
  try {
    ReportCharacter();
  } catch (...) {
    // A failure inside the report may have left processed output off; the console
    // would keep it so after the program ends.
    SetRawOutput(false);
    platform::System().Beep();
    WriteLine(platform::Format(u"Die Indatei \"%s\" konnte nicht geladen werden!", {Indatei}));
  }
}
