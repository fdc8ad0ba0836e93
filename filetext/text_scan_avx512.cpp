// AVX-512 kernels of the file-text engine, for processors with AVX-512BW. Like the
// AVX2 ones, each function is compiled for its instruction set on its own and the
// set is chosen at run time. Comparisons give bit masks, so line breaks and units
// are counted with population counts; vectors that a run cuts off are copied into a
// buffer of blanks first. Loads are unaligned throughout.
#include "filetext/text_scan.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "filetext/text_scan_bytes.h"

namespace filetext {
namespace {

constexpr std::size_t kVector = 64;

[[gnu::target("avx512f,avx512bw,popcnt")]] inline __m512i Load(const std::uint8_t* Data) {
  return _mm512_loadu_si512(Data);
}

[[gnu::target("avx512f,avx512bw,popcnt")]] inline __m512i Bytes(int Value) {
  return _mm512_set1_epi8(static_cast<char>(Value));
}

// A 16-entry table for nibble lookups, in every 128-bit lane.
[[gnu::target("avx512f,avx512bw,popcnt")]] inline __m512i Table(const std::uint8_t (&Entries)[16]) {
  std::uint8_t Repeated[kVector];
  for (std::size_t i = 0; i < kVector; ++i) Repeated[i] = Entries[i % 16];
  return Load(Repeated);
}

[[gnu::target("avx512f,avx512bw,popcnt")]] inline std::uint64_t Count(std::uint64_t Bits) {
  return static_cast<std::uint64_t>(__builtin_popcountll(Bits));
}

// The bytes of Data[Begin, End), at most 64, with the three bytes before Begin in front
// (blanks for those before the run) and blanks behind.
struct TStage {
  std::uint8_t Bytes[3 + kVector];

  TStage(const std::uint8_t* Data, std::size_t Begin, std::size_t End) {
    std::memset(Bytes, ' ', sizeof Bytes);
    const std::size_t Before = std::min<std::size_t>(Begin, 3);
    std::memcpy(Bytes + 3 - Before, Data + Begin - Before, Before + End - Begin);
  }
  const std::uint8_t* Vector() const { return Bytes + 3; }
};

// Line breaks of a run, from masks with one bit a unit.
struct TBreakTally {
  std::uint64_t Breaks = 0;  // CR and LF
  std::uint64_t Pairs = 0;   // LF right after CR
  std::uint64_t WasCR;       // the unit before the masks was CR

  explicit TBreakTally(bool PrevCR) : WasCR(PrevCR ? 1 : 0) {}

  [[gnu::target("avx512f,avx512bw,popcnt")]] void Add(std::uint64_t Cr, std::uint64_t Lf, unsigned Units) {
    Breaks += Count(Cr | Lf);
    Pairs += Count(Lf & ((Cr << 1) | WasCR));
    WasCR = (Cr >> (Units - 1)) & 1;
  }
  // What the line breaks add to the text beyond their own units.
  std::int64_t Extra() const { return static_cast<std::int64_t>(Breaks) - 2 * static_cast<std::int64_t>(Pairs); }
};

std::uint64_t Sum(std::uint64_t Units, std::int64_t Extra) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(Units) + Extra);
}

[[gnu::target("avx512f,avx512bw,popcnt")]] inline bool AnyZeroByte(__m512i Min) {
  return _mm512_cmpeq_epi8_mask(Min, _mm512_setzero_si512()) != 0;
}

[[gnu::target("avx512f,avx512bw,popcnt")]] TRunCount CountBytes(const std::uint8_t* Data, std::size_t Size,
                                                                 bool PrevCR) {
  TRunCount Result;
  TBreakTally Tally(PrevCR);
  const __m512i Cr = Bytes(13);
  const __m512i Lf = Bytes(10);
  __m512i Min = Bytes(0xFF);
  std::size_t i = 0;
  for (; i + kVector <= Size; i += kVector) {
    const __m512i Input = Load(Data + i);
    Tally.Add(_mm512_cmpeq_epi8_mask(Input, Cr), _mm512_cmpeq_epi8_mask(Input, Lf), kVector);
    Min = _mm512_min_epu8(Min, Input);
  }
  if (i < Size) {
    const __m512i Input = Load(TStage(Data, i, Size).Vector());
    Tally.Add(_mm512_cmpeq_epi8_mask(Input, Cr), _mm512_cmpeq_epi8_mask(Input, Lf), kVector);
    Min = _mm512_min_epu8(Min, Input);
  }
  Result.HasNul = AnyZeroByte(Min);
  if (!Result.HasNul) Result.Units = Sum(Size, Tally.Extra());
  return Result;
}

// UTF-16 in either byte order: the units are compared as they lie in memory.
[[gnu::target("avx512f,avx512bw,popcnt")]] TRunCount CountUnits16(const std::uint8_t* Data, std::size_t Count,
                                                                   bool BigEndian, bool PrevCR) {
  TRunCount Result;
  TBreakTally Tally(PrevCR);
  const __m512i Cr = _mm512_set1_epi16(BigEndian ? 0x0D00 : 0x000D);
  const __m512i Lf = _mm512_set1_epi16(BigEndian ? 0x0A00 : 0x000A);
  constexpr std::size_t kUnits = kVector / 2;
  __m512i Min = Bytes(0xFF);
  std::size_t i = 0;
  for (; i + kUnits <= Count; i += kUnits) {
    const __m512i Input = Load(Data + 2 * i);
    Tally.Add(_mm512_cmpeq_epi16_mask(Input, Cr), _mm512_cmpeq_epi16_mask(Input, Lf), kUnits);
    Min = _mm512_min_epu16(Min, Input);
  }
  if (i < Count) {
    const __m512i Input = Load(TStage(Data, 2 * i, 2 * Count).Vector());
    Tally.Add(_mm512_cmpeq_epi16_mask(Input, Cr), _mm512_cmpeq_epi16_mask(Input, Lf), kUnits);
    Min = _mm512_min_epu16(Min, Input);
  }
  Result.HasNul = _mm512_cmpeq_epi16_mask(Min, _mm512_setzero_si512()) != 0;
  if (!Result.HasNul) Result.Units = Sum(Count, Tally.Extra());
  return Result;
}

// UTF-8 validation by the nibble tables that the AVX2 kernels use too.
using scan::kFirstHigh;
using scan::kFirstLow;
using scan::kSecondHigh;

struct TUtf8Check {
  __m512i Error;
  __m512i Last;  // the last vector checked in full; what follows it must not cut off a sequence
  __m512i FirstHigh, FirstLow, SecondHigh;
};

[[gnu::target("avx512f,avx512bw,popcnt")]] inline TUtf8Check NewUtf8Check() {
  const __m512i Zero = _mm512_setzero_si512();
  return {Zero, Zero, Table(kFirstHigh), Table(kFirstLow), Table(kSecondHigh)};
}

[[gnu::target("avx512f,avx512bw,popcnt")]] inline __m512i HighNibbles(__m512i Input) {
  return _mm512_and_si512(_mm512_srli_epi16(Input, 4), Bytes(0x0F));
}

// Checks the vector at At, the three bytes before it readable.
[[gnu::target("avx512f,avx512bw,popcnt")]] inline void CheckMixed(TUtf8Check& Check, const std::uint8_t* At,
                                                                   __m512i Input) {
  const __m512i Before1 = Load(At - 1);
  const __m512i Special = _mm512_and_si512(
      _mm512_and_si512(_mm512_shuffle_epi8(Check.FirstHigh, HighNibbles(Before1)),
                       _mm512_shuffle_epi8(Check.FirstLow, _mm512_and_si512(Before1, Bytes(0x0F)))),
      _mm512_shuffle_epi8(Check.SecondHigh, HighNibbles(Input)));
  // Bytes two after a lead E0..FF or three after F0..FF must be continuations.
  const __m512i Third = _mm512_subs_epu8(Load(At - 2), Bytes(0xE0 - 0x80));
  const __m512i Fourth = _mm512_subs_epu8(Load(At - 3), Bytes(0xF0 - 0x80));
  const __m512i Must = _mm512_and_si512(_mm512_or_si512(Third, Fourth), Bytes(0x80));
  Check.Error = _mm512_or_si512(Check.Error, _mm512_xor_si512(Must, Special));
  Check.Last = Input;
}

// The vector checked last cuts off a sequence, which ASCII or the run's end follows:
// a lead among its last three bytes that needs more bytes than are left.
[[gnu::target("avx512f,avx512bw,popcnt")]] inline void CheckCutOff(TUtf8Check& Check) {
  const __m512i Above = _mm512_set_epi64(static_cast<long long>(0xBFDFEFFFFFFFFFFFull), -1, -1, -1, -1, -1, -1, -1);
  Check.Error = _mm512_or_si512(Check.Error, _mm512_subs_epu8(Check.Last, Above));
  Check.Last = _mm512_setzero_si512();
}

[[gnu::target("avx512f,avx512bw,popcnt")]] inline bool CheckPassed(TUtf8Check& Check) {
  CheckCutOff(Check);
  return _mm512_test_epi8_mask(Check.Error, Check.Error) == 0;
}

[[gnu::target("avx512f,avx512bw,popcnt")]] inline void CheckVector(TUtf8Check& Check, const std::uint8_t* At) {
  const __m512i Input = Load(At);
  if (_mm512_movepi8_mask(Input) == 0) {
    CheckCutOff(Check);
  } else {
    CheckMixed(Check, At, Input);
  }
}

// The first vector and a last, partial one go through a stage.
[[gnu::target("avx512f,avx512bw,popcnt")]] bool ValidUtf8(const std::uint8_t* Data, std::size_t Size) {
  TUtf8Check Check = NewUtf8Check();
  const std::size_t First = std::min(Size, kVector);
  CheckVector(Check, TStage(Data, 0, First).Vector());
  std::size_t i = First;
  for (; i + kVector <= Size; i += kVector) CheckVector(Check, Data + i);
  if (i < Size) CheckVector(Check, TStage(Data, i, Size).Vector());
  return CheckPassed(Check);
}

struct TUtf8Tally {
  __m512i Min;
  std::uint64_t Units = 0;
  TBreakTally Breaks;
};

// UTF-16 units of a vector: every byte but continuation bytes, and the lead of a
// four-byte sequence once more for its surrogate pair.
[[gnu::target("avx512f,avx512bw,popcnt")]] inline void CountVector(TUtf8Check& Check, TUtf8Tally& Tally,
                                                                    const std::uint8_t* At) {
  const __m512i Input = Load(At);
  if (_mm512_movepi8_mask(Input) == 0) {
    CheckCutOff(Check);
    Tally.Units += kVector;
  } else {
    CheckMixed(Check, At, Input);
    Tally.Units += kVector - Count(_mm512_cmplt_epi8_mask(Input, Bytes(0xC0))) +
                   Count(_mm512_cmpge_epu8_mask(Input, Bytes(0xF0)));
  }
  Tally.Breaks.Add(_mm512_cmpeq_epi8_mask(Input, Bytes(13)), _mm512_cmpeq_epi8_mask(Input, Bytes(10)), kVector);
  Tally.Min = _mm512_min_epu8(Tally.Min, Input);
}

[[gnu::target("avx512f,avx512bw,popcnt")]] TRunCount CountUtf8(const std::uint8_t* Data, std::size_t Size,
                                                                bool PrevCR) {
  TRunCount Result;
  if (Size == 0) return Result;
  TUtf8Check Check = NewUtf8Check();
  TUtf8Tally Tally{Bytes(0xFF), 0, TBreakTally(PrevCR)};
  const std::size_t First = std::min(Size, kVector);
  std::size_t Padding = kVector - First;
  CountVector(Check, Tally, TStage(Data, 0, First).Vector());
  std::size_t i = First;
  for (; i + kVector <= Size; i += kVector) CountVector(Check, Tally, Data + i);
  if (i < Size) {
    Padding += kVector - (Size - i);
    CountVector(Check, Tally, TStage(Data, i, Size).Vector());
  }
  Result.Valid = CheckPassed(Check);
  Result.HasNul = AnyZeroByte(Tally.Min);
  Result.Units = Sum(Tally.Units - Padding, Tally.Breaks.Extra());
  return Result;
}

}  // namespace

const TScanKernels* Avx512ScanKernels() {
  static const bool Supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
           __builtin_cpu_supports("popcnt") != 0;
  }();
  static const TScanKernels Kernels{"avx512", CountBytes, CountUtf8, ValidUtf8, CountUnits16};
  return Supported ? &Kernels : nullptr;
}

}  // namespace filetext

#else

namespace filetext {
const TScanKernels* Avx512ScanKernels() { return nullptr; }
}  // namespace filetext

#endif
