/*
 * Builds UTF-16 text and readies it for display: fills placeholders, writes integers in decimal,
 * cuts off blanks and directories, and swaps control codes for visible symbols. Format gets each
 * argument's text from Render, which hands integers to IntToStr. The display functions take their
 * symbols from ControlGlyph, the one reader of both tables. No state is kept between calls.
 */
#include "text/text.h"

#include <array>

#include "text/utf8.h"

namespace text {
namespace {

// What a console in code page 850 shows for the codes 0x00 to 0x1F.
constexpr std::array<char16_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Code page 850 for the codes 0x80 to 0x9F.
constexpr std::array<char16_t, 32> kCp850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192};

}  // namespace

// The stored kind alone decides the form, so a number given to "%s" still comes out in decimal.
// FText is only a view: the text behind an argument must live until this call.
std::u16string TFormatArg::Render() const {
  switch (FKind) {
    case Kind::Text:
      return std::u16string(FText);
    case Kind::Char:
      return FChar == 0 ? std::u16string() : std::u16string(1, FChar);
    case Kind::Int:
      break;
  }
  return IntToStr(FInt);
}

std::u16string Format(std::u16string_view Pattern, std::initializer_list<TFormatArg> Args) {
  std::u16string Out;
  auto Next = Args.begin();
  for (std::size_t i = 0; i < Pattern.size(); ++i) {
    const char16_t Unit = Pattern[i];
    if (Unit == u'%' && i + 1 < Pattern.size()) {
      const char16_t Spec = Pattern[i + 1];
      if (Spec == u'%') {
        Out += u'%';
        ++i;
        continue;
      }
      // Either letter takes whatever argument is next. With an unknown letter or no argument left,
      // the "%" is copied below and the letter follows on the next pass. Surplus arguments are
      // ignored.
      if ((Spec == u's' || Spec == u'd') && Next != Args.end()) {
        Out += (Next++)->Render();
        ++i;
        continue;
      }
    }
    Out += Unit;
  }
  return Out;
}

std::u16string IntToStr(std::int64_t Value) {
  const bool Negative = Value < 0;
  // Work in unsigned arithmetic so that the most negative value converts too.
  std::uint64_t Magnitude = Negative ? 0 - static_cast<std::uint64_t>(Value)
                                     : static_cast<std::uint64_t>(Value);
  std::u16string Digits;
  // The condition comes last so that 0 still yields one digit.
  do {
    Digits.insert(Digits.begin(), static_cast<char16_t>(u'0' + Magnitude % 10));
    Magnitude /= 10;
  } while (Magnitude != 0);
  if (Negative) Digits.insert(Digits.begin(), u'-');
  return Digits;
}

std::u16string Trim(std::u16string_view Text) {
  std::size_t First = 0;
  std::size_t Last = Text.size();
  while (First < Last && Text[First] <= 0x20) ++First;
  while (Last > First && Text[Last - 1] <= 0x20) --Last;
  return std::u16string(Text.substr(First, Last - First));
}

std::u16string ExtractFileName(std::u16string_view Path) {
  // For a path that ends in a separator, Cut + 1 equals the size, which substr accepts, and the
  // name is empty.
  const std::size_t Cut = Path.find_last_of(u"\\:");
  return std::u16string(Cut == std::u16string_view::npos ? Path : Path.substr(Cut + 1));
}

char16_t ControlGlyph(char16_t Unit) {
  if (Unit < 0x20) return kLowGlyphs[Unit];
  if (Unit == 0x7F) return 0x2302;
  if (Unit >= 0x80 && Unit <= 0x9F) return kCp850High[Unit - 0x80];
  return Unit;
}

std::u16string ShownOnConsole(std::u16string_view Text, bool Processed) {
  std::u16string Shown(Text);
  for (char16_t& Unit : Shown) Unit = Processed ? ProcessedGlyph(Unit) : ControlGlyph(Unit);
  return Shown;
}

std::u16string ShownNameBytes(std::u16string_view Text) {
  std::u16string Shown(Text);
  for (std::size_t i = 0; i < Shown.size(); ++i) {
    // A low surrogate after a high one is half of a character, not a byte.
    if (IsHighSurrogate(Shown[i]) && i + 1 < Shown.size() && IsLowSurrogate(Shown[i + 1])) {
      // Together with the loop's own step this passes both halves; otherwise the U+DC80 of the
      // pair U+D800 U+DC80 would be taken for a byte.
      ++i;
    } else if (IsNameByte(Shown[i])) {
      // U+DC84 becomes 0x84 and then the table's U+00E4; U+DCE4 becomes 0xE4, which ControlGlyph
      // returns unchanged.
      Shown[i] = ControlGlyph(static_cast<char16_t>(Shown[i] - kNameByteBase));
    }
  }
  return Shown;
}

char16_t ProcessedGlyph(char16_t Unit) {
  switch (Unit) {
    case u'\a':
    case u'\b':
    case u'\t':
    case u'\n':
    case u'\r':
      return Unit;
    default:
      return ControlGlyph(Unit);
  }
}

}  // namespace text
