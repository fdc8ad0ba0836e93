#include "platform/posix/ansi_code_page.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

namespace platform {

// A locale object of its own, made from the environment as setlocale(LC_CTYPE, "")
// would choose it, so that the process's locale (and with it every other category)
// stays as it is.
bool LocaleCharsetIsUtf8() {
  const locale_t Locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (Locale == static_cast<locale_t>(nullptr)) return false;  // not installed: C
  const char* CodeSet = nl_langinfo_l(CODESET, Locale);
  const bool Utf8 = CodeSet != nullptr && (strcasecmp(CodeSet, "UTF-8") == 0 || strcasecmp(CodeSet, "UTF8") == 0);
  freelocale(Locale);
  return Utf8;
}

bool AnsiCodePageIsUtf8() {
  static const bool Utf8 = LocaleCharsetIsUtf8();
  return Utf8;
}

}  // namespace platform
