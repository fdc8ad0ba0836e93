#include "program/file_lookup.h"

#include <memory>
#include <optional>

#include "console/console.h"
#include "filetext/file_text.h"
#include "platform/system.h"
#include "program/report.h"
#include "program/run_state.h"
#include "runtime/exceptions.h"
#include "runtime/output_channel.h"
#include "text/text.h"

namespace program {

using text::Format;

void ProcessCharacter() {
  try {
    if (!Indatei.empty()) {
      const platform::TOpenedFile Opened = platform::System().OpenFile(Indatei);
      if (!Opened.IsDone()) throw EInOutError(Opened.Code);
      platform::TFile& File = *Opened.Value;
      // The file's text is streamed, never built: the lookup reads no further than
      // the answer needs and holds no more than a few blocks of it for each thread.
      filetext::TLookupOptions Options;
      Options.Threads = filetext::PartThreads(platform::System().UsableProcessors());
      const std::optional<char16_t> Unit =
          filetext::LookupFileText(File, platform::System().AnsiCodePage(), Position, Options);
      if (!Unit) {
        platform::System().Beep();
        WriteLine(Format(u"Das Zeichen an Position %s konnte nicht gefunden werden!",
                         {GroupThousands(Position)}));
        return;
      }
      Zeichen = static_cast<std::uint8_t>(*Unit & 0xFF);
    }
    ReportCharacter();
  } catch (...) {
    // A failure inside the report may have left processed output off; the console
    // would keep it so after the program ends.
    SetRawOutput(false);
    // Nothing reaches a pipe whose reader has gone, the message neither.
    if (!runtime::StdOutReaderGone()) platform::System().Beep();
    WriteLine(Format(u"Die Indatei \"%s\" konnte nicht geladen werden!", {Indatei}));
  }
}

}  // namespace program
