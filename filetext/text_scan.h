#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Counting kernels of the file-text engine: how many code units of the file's text
// a run of decoded code units gives, line breaks counted as CR LF, without building
// that text. Every kernel set gives the same answers; the vector ones are faster.
namespace filetext {

/// What a run of whole code units adds to the file's text.
struct TRunCount {
  std::uint64_t Units = 0;  ///< code units the run adds to the text; only meaningful without NUL
  bool HasNul = false;      ///< the run holds U+0000, where the text ends
  bool Valid = true;        ///< UTF-8 only: every byte of the run is well-formed
};

/// One implementation of the kernels. Each takes a run of whole code units and, in
/// PrevCR, whether the unit before the run was CR: an LF at the run's start then
/// completes that line break and adds nothing. In the text a CR, and an LF that does
/// not follow a CR, each stand for CR LF; any other unit for itself.
struct TScanKernels {
  const char* Name;
  /// Bytes of a single-byte code page in which only the bytes 0, 10 and 13 decode
  /// to U+0000, LF and CR.
  TRunCount (*CountBytes)(const std::uint8_t* Data, std::size_t Size, bool PrevCR);
  /// UTF-8 that starts at the start of a sequence; validated in full (NUL included),
  /// a sequence cut off by the run's end being ill-formed. A code point above U+FFFF
  /// counts two units.
  TRunCount (*CountUtf8)(const std::uint8_t* Data, std::size_t Size, bool PrevCR);
  /// UTF-8 as the ANSI code page, where decoding never fails: CountUtf8, except that
  /// each maximal ill-formed subpart (one cut off by the run's end too) counts as one
  /// unit, U+FFFD, and that nothing after U+0000 is looked at. Valid is always true.
  TRunCount (*CountUtf8Replacing)(const std::uint8_t* Data, std::size_t Size, bool PrevCR);
  /// True when the run is well-formed UTF-8, by the rules of CountUtf8.
  bool (*ValidUtf8)(const std::uint8_t* Data, std::size_t Size);
  /// Count UTF-16 code units, two bytes each, in the byte order given.
  TRunCount (*CountUnits16)(const std::uint8_t* Data, std::size_t Count, bool BigEndian, bool PrevCR);
};

/// Plain C++ kernels that run on every processor.
const TScanKernels& PortableScanKernels();
/// The AVX2 kernels when both the processor and the build have AVX2; nullptr otherwise.
const TScanKernels* Avx2ScanKernels();
/// The AVX-512 kernels (AVX-512BW) when both the processor and the build have them;
/// nullptr otherwise.
const TScanKernels* Avx512ScanKernels();
/// Every kernel set the processor runs, the portable one first.
std::vector<const TScanKernels*> AvailableScanKernels();
/// The fastest kernels the processor runs.
const TScanKernels& BestScanKernels();

}  // namespace filetext
