#pragma once

// Helpers shared by the fuzz targets.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

/// Stops the run when Condition is false, so that libFuzzer keeps the input.
#define FUZZ_CHECK(Condition) \
  ((Condition) ? static_cast<void>(0) : fuzz::Fail(__FILE__, __LINE__, #Condition))

namespace fuzz {

[[noreturn]] inline void Fail(const char* File, int Line, const char* Condition) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", File, Line, Condition);
  std::abort();
}

/// The input as UTF-16 code units, two bytes each with the low byte first; an odd
/// last byte is dropped. Any unit can arise, lone surrogates and U+0000 included.
inline std::u16string Utf16FromBytes(const std::uint8_t* Data, std::size_t Size) {
  std::u16string Text(Size / 2, u'\0');
  for (std::size_t i = 0; i < Text.size(); ++i) {
    Text[i] = static_cast<char16_t>(Data[2 * i] | (Data[2 * i + 1] << 8));
  }
  return Text;
}

/// True for the units that trimming removes, U+0000 to U+0020.
inline bool IsBlank(char16_t Unit) { return Unit <= 0x20; }

}  // namespace fuzz
