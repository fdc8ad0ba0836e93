#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace filetext::test {

/// Decodes the bytes of a file without byte-order mark, all at once.
using TAnsiDecode = std::function<std::u16string(std::string_view Bytes)>;

/// The text that loading a file with the bytes Bytes gives, built the obvious way:
/// choose the encoding by the mark, decode every byte, cut the lines up to the first
/// U+0000, join them with CR LF after each. Only an oracle for tests. Throws
/// EEncodingError for ill-formed UTF-8 after a UTF-8 mark or one lone byte after a
/// UTF-16 mark.
std::u16string ReferenceFileText(std::string_view Bytes, const TAnsiDecode& AnsiDecode);

/// ReferenceFileText with Windows-1252 for files without mark.
std::u16string ReferenceFileText(std::string_view Bytes);

/// Windows-1252 as the ANSI code page, all at once.
std::u16string Cp1252Text(std::string_view Bytes);

/// UTF-8 as the ANSI code page, all at once: the well-formed sequences decoded, and
/// each maximal ill-formed subpart (the longest start of a well-formed sequence, at
/// least one byte) replaced by one U+FFFD.
std::u16string Utf8AnsiText(std::string_view Bytes);

/// What a run of decoded code units adds to the text, counted one unit at a time: a
/// CR, and an LF that does not follow a CR, stand for CR LF, an LF right after a CR
/// (PrevCR for the first unit) for nothing. std::nullopt when the run holds U+0000.
std::optional<std::uint64_t> ReferenceRunUnits(std::u16string_view Units, bool PrevCR);

}  // namespace filetext::test
