#include "program/arguments.h"

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "params/param_class.h"
#include "platform/system.h"
#include "program/query.h"
#include "program/run_state.h"
#include "text/str_to_int.h"
#include "text/text.h"

namespace program {

using text::Format;

void ShowHelp(bool WithBeep) {
  if (WithBeep) platform::System().Beep();
  WriteLine(u"Dieses Programm ermittelt den ASCII-Wert eines eingegebenen Zeichens oder aus");
  WriteLine(u"einer Datei.");
  WriteLine(u"");
  WriteLine(Format(u"Syntax: %s [Indatei] [Position] [%s|%s]",
                   {platform::System().ProgramFileName(), u"/?", u"/H"}));
  WriteLine(u"");
  WriteLine(Format(u"%s     =  Zu ladende Datei. Wird keine angegeben, kann ein Zeichen\r\n"
                   u"               eingegeben werden.",
                   {u"Indatei"}));
  WriteLine(Format(u"%s    =  Zeichenposition in der Indatei (Standardwert: %d).", {u"Position", 1}));
  WriteLine(Format(u"%s oder %s  =  Zeigt diese Hilfe.", {u"/?", u"/H"}));
  WriteLine(u"");
  WriteLine(Format(u"Beispiel1: %s %s %s", {platform::System().ProgramFileName(), u"Datei.txt", u'3'}));
  WriteLine(Format(u"Beispiel2: %s", {platform::System().ProgramFileName()}));
  WriteLine(u"");
}

namespace {
constexpr std::u16string_view kHelpSwitch = u"/?";
/// The switch that ends the run after the banner, which names the version. Only
/// where "/" separates directories do arguments mean it (ClassifyWholeArgument).
constexpr std::u16string_view kVersionSwitch = u"--version";

/// The options of their own where "/" separates directories: "--help" means "/?".
std::vector<params::TOption> Options() {
  const std::u16string Version(kVersionSwitch);
  return {{u"--help", std::u16string(kHelpSwitch)}, {Version, Version}};
}
}  // namespace

bool EvaluateParameters() {
  const TParamClass Params({}, TCharSet{u'/'}, true, Options());

  // Only the first switch counts; with any switch no file is looked at.
  if (Params.ParameterCount() > 0) {
    const std::u16string Switch = Params.GetParameter(1);
    if (Switch == kHelpSwitch || Switch == u"/H") {
      ShowHelp(false);
      return false;
    }
    // The banner, already written, is all there is to say.
    if (Switch == kVersionSwitch) return false;
    ShowHelp(true);
    WriteLine(Format(u"Der Parameter \"%s\" existiert nicht!", {Switch}));
    return false;
  }

  if (Params.DateienCount() == 0) {
    QueryCharacter();
  } else {
    Indatei = Params.GetDateien(1);
    if (!platform::System().FileExists(Indatei)) {
      platform::System().Beep();
      WriteLine(Format(u"Die Indatei \"%s\" existiert nicht!", {Indatei}));
      return false;
    }
  }

  // A number is read from the trimmed text also where the argument names an entry
  // as given and so kept its blanks as a name's.
  Position = Params.DateienCount() >= 2 ? text::StrToIntDef(text::Trim(Params.GetDateien(2)), 1) : 1;
  if (Position < 1) Position = 1;
  return true;
}

}  // namespace program
