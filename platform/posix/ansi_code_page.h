#pragma once

// POSIX: the ANSI code page is the character set of the locale. UTF-8 when the
// locale's character set is UTF-8, Windows-1252 otherwise (C, POSIX, Latin-1
// locales, and a locale that is not installed, for which the C library falls back
// to C). The one place where the POSIX build decides it; files without byte-order
// mark and output that is not a character device follow it.
namespace platform::posix {

/// True when the character set of the locale that the environment names for
/// LC_CTYPE (LC_ALL, else LC_CTYPE, else LANG) is UTF-8. Reads the environment on
/// every call and changes no locale setting of the process.
bool LocaleCharsetIsUtf8();

/// LocaleCharsetIsUtf8 as it was on first use, for the rest of the run.
bool AnsiCodePageIsUtf8();

}  // namespace platform::posix
