#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Windows-1252, the ANSI code page of a Western Windows system, in both directions
// as Windows converts it. The same on every target.
namespace text {

/// Windows-1252 byte to UTF-16. Every byte decodes: 0x81, 0x8D, 0x8F, 0x90 and 0x9D,
/// which the code page leaves unassigned, to U+0081, U+008D, U+008F, U+0090, U+009D.
char16_t Cp1252ToUnicode(std::uint8_t Byte);

/// UTF-16 to Windows-1252 as WideCharToMultiByte(1252, flags 0) converts it: ASCII
/// and Latin-1 keep their byte, the characters of 0x80 to 0x9F take theirs, U+0081,
/// U+008D, U+008F, U+0090 and U+009D keep their byte, the other C1 controls become
/// "?", a character above U+00FF takes the byte of the system's best-fit table for
/// 1252 (U+0100 "Ā" gives "A") or becomes "?", as does a lone surrogate; a
/// character above U+FFFF becomes "??" (one "?" for each of its two code units).
std::string Utf16ToCp1252(std::u16string_view Text);

/// Utf16ToCp1252, but each lone unit U+DC80 to U+DCFF, which stands for a byte of a
/// name that is not UTF-8 (Utf8ToUtf16Lossless), becomes that byte again, so that a
/// name goes out exactly as it came in.
std::string Utf16ToCp1252Lossless(std::u16string_view Text);

}  // namespace text
