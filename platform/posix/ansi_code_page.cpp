#include "platform/posix/ansi_code_page.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <clocale>
#include <string>

namespace platform::posix {

// The environment's choice of LC_CTYPE is taken as setlocale(LC_CTYPE, "") makes it
// and put back at once, so that the process's locale stays as it is. (A locale
// object of its own, newlocale with nl_langinfo_l, would spare the switch, but a
// statically linked C library names the wrong character set for it.) The program
// has one thread when it asks.
bool LocaleCharsetIsUtf8() {
  const char* Current = setlocale(LC_CTYPE, nullptr);
  const std::string Saved = Current != nullptr ? Current : "C";
  bool Utf8 = false;
  if (setlocale(LC_CTYPE, "") != nullptr) {  // not installed: C, so Windows-1252
    const char* CodeSet = nl_langinfo(CODESET);
    Utf8 = CodeSet != nullptr && (strcasecmp(CodeSet, "UTF-8") == 0 || strcasecmp(CodeSet, "UTF8") == 0);
  }
  setlocale(LC_CTYPE, Saved.c_str());
  return Utf8;
}

bool AnsiCodePageIsUtf8() {
  static const bool Utf8 = LocaleCharsetIsUtf8();
  return Utf8;
}

}  // namespace platform::posix
