#include "text/command_line.h"

#include <cstddef>
#include <utility>

namespace text {

namespace {
constexpr char16_t kQuote = u'"';
}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view CommandLine) {
  // The system hands the text over zero-terminated: nothing after a U+0000 counts.
  const std::u16string_view Text = CommandLine.substr(0, CommandLine.find(u'\0'));
  const std::size_t Size = Text.size();

  std::vector<std::u16string> Arguments;
  bool IsProgramPath = true;
  std::size_t Pos = 0;
  for (;;) {
    // Blanks, control characters and empty quote pairs before an argument.
    while (Pos < Size) {
      if (Text[Pos] <= 0x20) {
        ++Pos;
      } else if (Text[Pos] == kQuote && Pos + 1 < Size && Text[Pos + 1] == kQuote) {
        Pos += 2;
      } else {
        break;
      }
    }

    std::u16string Argument;
    bool InQuotes = false;
    for (; Pos < Size; ++Pos) {
      const char16_t Unit = Text[Pos];
      if (Unit == kQuote) {
        InQuotes = !InQuotes;
      } else if (!InQuotes && Unit <= 0x20) {
        break;
      } else {
        Argument += Unit;
      }
    }

    // Only the end of the text, or a lone quote there, gives an empty argument.
    if (Argument.empty()) break;
    if (IsProgramPath) {
      IsProgramPath = false;
    } else {
      Arguments.push_back(std::move(Argument));
    }
  }
  return Arguments;
}

}  // namespace text
