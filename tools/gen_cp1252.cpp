// Writes the table of text/cp1252.cpp: the byte that Windows gives each UTF-16 code
// unit from U+0080 to U+FFFF in code page 1252, as WideCharToMultiByte(1252, flags
// 0, no default character) converts it, its best-fit table included. A Windows
// program: tools/gen_cp1252.sh builds it with MinGW-w64, runs it under Wine and
// puts its output into text/cp1252.cpp.
//
// Units U+0000 to U+007F must stay themselves; the table lists every other unit
// that has a byte (the default character "?" stands for the others, and is told
// apart from a unit whose own best fit is "?" by the used-default flag). The
// program also checks that a surrogate pair gives "??", one "?" for each half, as
// the encoder's unit-by-unit conversion does.
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

struct TEntry {
  unsigned Unit;
  unsigned Byte;
};

// The bytes of Units in code page 1252; UsedDefault tells whether "?" stood in.
int Convert(const wchar_t* Units, int Count, char* Bytes, int Size, BOOL& UsedDefault) {
  UsedDefault = FALSE;
  return WideCharToMultiByte(1252, 0, Units, Count, Bytes, Size, nullptr, &UsedDefault);
}

}  // namespace

int main() {
  std::vector<TEntry> Entries;
  for (unsigned Unit = 0; Unit <= 0xFFFF; ++Unit) {
    const wchar_t Wide = static_cast<wchar_t>(Unit);
    char Bytes[8] = {};
    BOOL UsedDefault = FALSE;
    const int Size = Convert(&Wide, 1, Bytes, sizeof Bytes, UsedDefault);
    if (Size != 1) {
      std::fprintf(stderr, "U+%04X gives %d bytes\n", Unit, Size);
      return 1;
    }
    const unsigned Byte = static_cast<unsigned char>(Bytes[0]);
    if (Unit < 0x80) {
      if (UsedDefault || Byte != Unit) {
        std::fprintf(stderr, "U+%04X does not give its own byte\n", Unit);
        return 1;
      }
      continue;
    }
    if (!UsedDefault) Entries.push_back({Unit, Byte});
  }

  // A character above U+FFFF, as a pair of surrogates.
  const wchar_t Pair[] = {0xD83D, 0xDE00};
  char PairBytes[8] = {};
  BOOL PairDefault = FALSE;
  const int PairSize = Convert(Pair, 2, PairBytes, sizeof PairBytes, PairDefault);
  // The encoder converts unit by unit, so that each half becomes one "?".
  if (PairSize != 2 || PairBytes[0] != '?' || PairBytes[1] != '?') {
    std::fprintf(stderr, "a surrogate pair does not give \"??\"\n");
    return 1;
  }

  std::printf("// %u units with a byte; a surrogate pair gives \"??\".\n",
              static_cast<unsigned>(Entries.size()));
  std::printf("constexpr TEntry kEntries[] = {\n");
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    if (i % 6 == 0) std::printf("    ");
    std::printf("{0x%04X, 0x%02X},", Entries[i].Unit, Entries[i].Byte);
    std::printf(i % 6 == 5 || i + 1 == Entries.size() ? "\n" : " ");
  }
  std::printf("};\n");
  return 0;
}
