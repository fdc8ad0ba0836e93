#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Target-independent text functions: formatting, trimming, the file name of a
// Windows path and the symbols that code page 850 shows for control codes.
namespace text {

/// One argument of Format: a text, a single character or an integer.
class TFormatArg {
 public:
  TFormatArg(std::u16string_view Text) : FKind(Kind::Text), FText(Text) {}
  TFormatArg(const std::u16string& Text) : FKind(Kind::Text), FText(Text) {}
  TFormatArg(const char16_t* Text) : FKind(Kind::Text), FText(Text) {}
  TFormatArg(char16_t Char) : FKind(Kind::Char), FChar(Char) {}
  TFormatArg(std::int64_t Number) : FKind(Kind::Int), FInt(Number) {}
  TFormatArg(int Number) : FKind(Kind::Int), FInt(Number) {}

  /// The text that the argument puts in place of its placeholder.
  std::u16string Render() const;

 private:
  enum class Kind { Text, Char, Int };
  Kind FKind;
  std::u16string_view FText;
  char16_t FChar = 0;
  std::int64_t FInt = 0;
};

/// Fills "%s" and "%d" from Args in order; "%%" gives "%". A character argument is
/// measured as a zero-terminated text, so character 0 inserts nothing.
std::u16string Format(std::u16string_view Pattern, std::initializer_list<TFormatArg> Args);

/// Decimal text of an integer, with "-" for negative values and no separators.
std::u16string IntToStr(std::int64_t Value);

/// Removes leading and trailing code units U+0000 to U+0020, and nothing else.
std::u16string Trim(std::u16string_view Text);

/// The file name of a Windows path: the part after its last backslash or colon,
/// extension included; a path with neither stays whole. "/" is no separator here.
std::u16string ExtractFileName(std::u16string_view Path);

/// The character that a console in DOS code page 850 shows for a control code
/// (U+0000 to U+001F, U+007F, U+0080 to U+009F); any other unit unchanged.
char16_t ControlGlyph(char16_t Unit);

/// The character that a console with processed output on shows for Unit: BEL, BS,
/// TAB, LF and CR unchanged (they act), every other control code its ControlGlyph.
char16_t ProcessedGlyph(char16_t Unit);

/// Text as a console shows it: each unit's ProcessedGlyph with processed output on,
/// its ControlGlyph with processed output off.
std::u16string ShownOnConsole(std::u16string_view Text, bool Processed);

/// Text for a terminal whose locale's character set is not UTF-8, where a name's
/// bytes that are not UTF-8 (each a lone unit U+DC80 to U+DCFF, IsNameByte) stand
/// for that character set's characters: 0xA0 to 0xFF as the character the byte has
/// in Windows-1252 (its Latin-1 letter), 0x80 to 0x9F as the symbol of the control
/// code of the same number (ControlGlyph). Every other unit stays as it is.
std::u16string ShownNameBytes(std::u16string_view Text);

}  // namespace text
