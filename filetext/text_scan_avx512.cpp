// AVX-512 kernels of the file-text engine, for processors with AVX-512BW. The whole
// kernel set is one target region, and the set is chosen at run time, so the
// program still runs on any x86-64 processor; elsewhere the set does not exist.
// Comparisons give bit masks, so line breaks and units are counted with population
// counts; the first vector of a run and one that the run cuts off are copied into a
// stage of blanks first, so that every vector can read the three bytes before it.
// Loads are unaligned throughout.
#include "filetext/text_scan.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "filetext/target_region.h"
#include "filetext/text_scan_bytes.h"

namespace filetext {
namespace {

constexpr std::size_t kVector = 64;
using TStage = scan::TStage<kVector>;

FILETEXT_TARGET_REGION("avx512f,avx512bw,popcnt")

inline __m512i Load(const std::uint8_t* Data) { return _mm512_loadu_si512(Data); }

inline __m512i Bytes(int Value) { return _mm512_set1_epi8(static_cast<char>(Value)); }

// A 16-entry table for nibble lookups, in every 128-bit lane.
inline __m512i Table(const std::uint8_t (&Entries)[16]) {
  return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Entries)));
}

inline __m512i HighNibbles(__m512i Input) { return _mm512_and_si512(_mm512_srli_epi16(Input, 4), Bytes(0x0F)); }

inline __m512i LowNibbles(__m512i Input) { return _mm512_and_si512(Input, Bytes(0x0F)); }

inline bool AnyZeroByte(__m512i Min) { return _mm512_cmpeq_epi8_mask(Min, _mm512_setzero_si512()) != 0; }

TRunCount CountBytes(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  scan::TLineBreaks Breaks(PrevCR);
  const __m512i Cr = Bytes(13);
  const __m512i Lf = Bytes(10);
  __m512i Min = Bytes(0xFF);
  std::size_t i = 0;
  for (; i + kVector <= Size; i += kVector) {
    const __m512i Input = Load(Data + i);
    Breaks.Add(_mm512_cmpeq_epi8_mask(Input, Cr), _mm512_cmpeq_epi8_mask(Input, Lf));
    Min = _mm512_min_epu8(Min, Input);
  }
  if (i < Size) {
    const __m512i Input = Load(TStage(Data, i, Size - i).Block());
    Breaks.Add(_mm512_cmpeq_epi8_mask(Input, Cr), _mm512_cmpeq_epi8_mask(Input, Lf));
    Min = _mm512_min_epu8(Min, Input);
  }
  Result.HasNul = AnyZeroByte(Min);
  if (!Result.HasNul) Result.Units = scan::TotalUnits(Size, Breaks.Extra());
  return Result;
}

// UTF-16 in either byte order: the units are compared as they lie in memory.
TRunCount CountUnits16(const std::uint8_t* Data, std::size_t Count, bool BigEndian, bool PrevCR) {
  TRunCount Result;
  scan::TLineBreaks Breaks(PrevCR);
  const __m512i Cr = _mm512_set1_epi16(BigEndian ? 0x0D00 : 0x000D);
  const __m512i Lf = _mm512_set1_epi16(BigEndian ? 0x0A00 : 0x000A);
  constexpr std::size_t kUnits = kVector / 2;
  __m512i Min = Bytes(0xFF);
  std::size_t i = 0;
  for (; i + kUnits <= Count; i += kUnits) {
    const __m512i Input = Load(Data + 2 * i);
    Breaks.Add(_mm512_cmpeq_epi16_mask(Input, Cr), _mm512_cmpeq_epi16_mask(Input, Lf), kUnits);
    Min = _mm512_min_epu16(Min, Input);
  }
  if (i < Count) {
    const __m512i Input = Load(TStage(Data, 2 * i, 2 * (Count - i)).Block());
    Breaks.Add(_mm512_cmpeq_epi16_mask(Input, Cr), _mm512_cmpeq_epi16_mask(Input, Lf), kUnits);
    Min = _mm512_min_epu16(Min, Input);
  }
  Result.HasNul = _mm512_cmpeq_epi16_mask(Min, _mm512_setzero_si512()) != 0;
  if (!Result.HasNul) Result.Units = scan::TotalUnits(Count, Breaks.Extra());
  return Result;
}

// UTF-8 validation by the nibble tables of scan::kFirstHigh and its siblings.
struct TUtf8Check {
  __m512i Error;
  __m512i Last;  // the last vector checked in full; what follows it must not cut off a sequence
  __m512i FirstHigh, FirstLow, SecondHigh;
};

inline TUtf8Check NewUtf8Check() {
  const __m512i Zero = _mm512_setzero_si512();
  return {Zero, Zero, Table(scan::kFirstHigh), Table(scan::kFirstLow), Table(scan::kSecondHigh)};
}

// Checks the vector at At, the three bytes before it readable.
inline void CheckMixed(TUtf8Check& Check, const std::uint8_t* At, __m512i Input) {
  const __m512i Before1 = Load(At - 1);
  const __m512i Special = _mm512_and_si512(
      _mm512_and_si512(_mm512_shuffle_epi8(Check.FirstHigh, HighNibbles(Before1)),
                       _mm512_shuffle_epi8(Check.FirstLow, LowNibbles(Before1))),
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
inline void CheckCutOff(TUtf8Check& Check) {
  const __m512i Above = _mm512_set_epi64(static_cast<long long>(0xBFDFEFFFFFFFFFFFull), -1, -1, -1, -1, -1, -1, -1);
  Check.Error = _mm512_or_si512(Check.Error, _mm512_subs_epu8(Check.Last, Above));
  Check.Last = _mm512_setzero_si512();
}

inline bool CheckPassed(TUtf8Check& Check) {
  CheckCutOff(Check);
  return _mm512_test_epi8_mask(Check.Error, Check.Error) == 0;
}

inline void CheckVector(TUtf8Check& Check, const std::uint8_t* At) {
  const __m512i Input = Load(At);
  if (_mm512_movepi8_mask(Input) == 0) {
    CheckCutOff(Check);
  } else {
    CheckMixed(Check, At, Input);
  }
}

// The first vector and a last, partial one go through a stage.
bool ValidUtf8(const std::uint8_t* Data, std::size_t Size) {
  TUtf8Check Check = NewUtf8Check();
  const std::size_t First = std::min(Size, kVector);
  CheckVector(Check, TStage(Data, 0, First).Block());
  std::size_t i = First;
  for (; i + kVector <= Size; i += kVector) CheckVector(Check, Data + i);
  if (i < Size) CheckVector(Check, TStage(Data, i, Size - i).Block());
  return CheckPassed(Check);
}

struct TUtf8Tally {
  __m512i Min;
  std::uint64_t Units = 0;
  scan::TLineBreaks Breaks;
};

// UTF-16 units of a vector: every byte but continuation bytes, and the lead of a
// four-byte sequence once more for its surrogate pair.
inline void CountVector(TUtf8Check& Check, TUtf8Tally& Tally, const std::uint8_t* At) {
  const __m512i Input = Load(At);
  if (_mm512_movepi8_mask(Input) == 0) {
    CheckCutOff(Check);
    Tally.Units += kVector;
  } else {
    CheckMixed(Check, At, Input);
    Tally.Units += kVector - static_cast<std::uint64_t>(std::popcount(_mm512_cmplt_epi8_mask(Input, Bytes(0xC0)))) +
                   static_cast<std::uint64_t>(std::popcount(_mm512_cmpge_epu8_mask(Input, Bytes(0xF0))));
  }
  Tally.Breaks.Add(_mm512_cmpeq_epi8_mask(Input, Bytes(13)), _mm512_cmpeq_epi8_mask(Input, Bytes(10)));
  Tally.Min = _mm512_min_epu8(Tally.Min, Input);
}

TRunCount CountUtf8(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  if (Size == 0) return Result;
  TUtf8Check Check = NewUtf8Check();
  TUtf8Tally Tally{Bytes(0xFF), 0, scan::TLineBreaks(PrevCR)};
  const std::size_t First = std::min(Size, kVector);
  std::size_t Padding = kVector - First;
  CountVector(Check, Tally, TStage(Data, 0, First).Block());
  std::size_t i = First;
  for (; i + kVector <= Size; i += kVector) CountVector(Check, Tally, Data + i);
  if (i < Size) {
    Padding += kVector - (Size - i);
    CountVector(Check, Tally, TStage(Data, i, Size - i).Block());
  }
  Result.Valid = CheckPassed(Check);
  Result.HasNul = AnyZeroByte(Tally.Min);
  Result.Units = scan::TotalUnits(Tally.Units - Padding, Tally.Breaks.Extra());
  return Result;
}

// UTF-8 with replacement, 64 bytes at a time by the rules of scan::TReplacingUnits:
// the well-formed pairs of each byte and the byte before it come from the nibble
// tables of scan::kPairFirstHigh and its siblings.
class TReplacingScan {
 public:
  explicit TReplacingScan(bool PrevCR)
      : FBreaks(PrevCR),
        FMin(Bytes(0xFF)),
        FFirstHigh(Table(scan::kPairFirstHigh)),
        FFirstLow(Table(scan::kPairFirstLow)),
        FSecondHigh(Table(scan::kPairSecondHigh)) {}

  // The 64 bytes at At, the three bytes before them readable.
  void Add(const std::uint8_t* At) {
    const __m512i Input = Load(At);
    FBreaks.Add(_mm512_cmpeq_epi8_mask(Input, Bytes(13)), _mm512_cmpeq_epi8_mask(Input, Bytes(10)));
    FMin = _mm512_min_epu8(FMin, Input);
    const std::uint64_t Cont = _mm512_cmplt_epi8_mask(Input, Bytes(0xC0));  // 80..BF, signed
    if (Cont == 0) {
      FUnits.Plain();
      return;
    }
    const __m512i Before1 = Load(At - 1);
    const __m512i Pairs =
        _mm512_and_si512(_mm512_and_si512(_mm512_shuffle_epi8(FFirstHigh, HighNibbles(Before1)),
                                          _mm512_shuffle_epi8(FFirstLow, LowNibbles(Before1))),
                         _mm512_shuffle_epi8(FSecondHigh, HighNibbles(Input)));
    // The top bit of a byte less 0x60 (0x70) tells that it is E0 (F0) or above.
    FUnits.Mixed(_mm512_test_epi8_mask(Pairs, Pairs), Cont,
                 _mm512_movepi8_mask(_mm512_subs_epu8(Load(At - 2), Bytes(0xE0 - 0x80))),
                 _mm512_movepi8_mask(_mm512_subs_epu8(Load(At - 3), Bytes(0xF0 - 0x80))));
  }

  bool HasNul() const { return AnyZeroByte(FMin); }
  std::uint64_t Units(std::uint64_t Padding) const { return scan::TotalUnits(FUnits.Units() - Padding, FBreaks.Extra()); }

 private:
  scan::TReplacingUnits<1> FUnits;
  scan::TLineBreaks FBreaks;
  __m512i FMin;
  __m512i FFirstHigh, FFirstLow, FSecondHigh;
};

TRunCount CountUtf8Replacing(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  if (Size == 0) return Result;
  TReplacingScan Scan(PrevCR);
  const std::size_t First = std::min(Size, kVector);
  std::size_t Padding = kVector - First;
  Scan.Add(TStage(Data, 0, First).Block());
  std::size_t i = First;
  for (; i + kVector <= Size; i += kVector) Scan.Add(Data + i);
  if (i < Size) {
    Padding += kVector - (Size - i);
    Scan.Add(TStage(Data, i, Size - i).Block());
  }
  Result.HasNul = Scan.HasNul();
  if (!Result.HasNul) Result.Units = Scan.Units(Padding);
  return Result;
}

FILETEXT_TARGET_REGION_END

}  // namespace

const TScanKernels* Avx512ScanKernels() {
  static const bool Supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
           __builtin_cpu_supports("popcnt") != 0;
  }();
  static const TScanKernels Kernels{"avx512", CountBytes, CountUtf8, CountUtf8Replacing, ValidUtf8, CountUnits16};
  return Supported ? &Kernels : nullptr;
}

}  // namespace filetext

#else

namespace filetext {
const TScanKernels* Avx512ScanKernels() { return nullptr; }
}  // namespace filetext

#endif
