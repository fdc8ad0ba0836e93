#include "program/report.h"

#include "console/console.h"
#include "program/run_state.h"
#include "text/text.h"

namespace program {

using text::Format;

std::uint8_t MapCode(std::uint8_t Code) {
  switch (Code) {
    case 0xC4: return 142;  // Ä
    case 0xD6: return 153;  // Ö
    case 0xDC: return 154;  // Ü
    case 0xDF: return 225;  // ß
    case 0xE4: return 132;  // ä
    case 0xF6: return 148;  // ö
    case 0xFC: return 129;  // ü
    default: return Code;
  }
}

void ReportCharacter() {
  Zeichen = MapCode(Zeichen);
  SetRawOutput(true);
  const char16_t Char = Zeichen;
  const int Code = Zeichen;
  const std::u16string Line =
      Indatei.empty()
          ? Format(u"Das Zeichen \"%s\" hat den ASCII-Wert %d.", {Char, Code})
          : Format(u"Das Zeichen \"%s\" an Position %s hat den ASCII-Wert %d.",
                   {Char, GroupThousands(Position), Code});
  WriteText(Line);
  // Processed output comes back before the line end, so that CR LF ends the line.
  SetRawOutput(false);
  WriteLine(u"");
}

std::u16string GroupThousands(std::int32_t N) {
  std::u16string Text = text::IntToStr(N);
  const std::size_t Groups = (Text.size() - 1) / 3;
  for (std::size_t i = 1; i <= Groups; ++i) {
    // The dot goes in front of the unit at 1-based index L + 2 - 4i.
    Text.insert(Text.size() + 1 - 4 * i, 1, u'.');
  }
  return Text;
}

}  // namespace program
