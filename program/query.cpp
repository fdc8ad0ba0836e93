/*
 * Fills Zeichen from one key press; emptying Indatei first makes ProcessCharacter report that key
 * instead of searching a file.
 */
#include "program/query.h"

#include <string>

#include "console/console.h"
#include "program/run_state.h"

namespace program {

void QueryCharacter() {
  Indatei.clear();
  Zeichen = 0;
  WriteText(u"Zeichen: ");
  Zeichen = static_cast<std::uint8_t>(ReadKeyChar() & 0xFF);
  SetRawOutput(true);
  WriteText(std::u16string(1, static_cast<char16_t>(Zeichen)));
  SetRawOutput(false);
  WriteLine(u"");
}

}  // namespace program
