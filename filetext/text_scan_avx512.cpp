// AVX-512 kernels of the file-text engine, for processors with AVX-512BW. The whole
// kernel set is one target region, and the set is chosen at run time, so the
// program still runs on any x86-64 processor; elsewhere the set does not exist.
// Comparisons give bit masks, counted with population counts; the first vector of a
// UTF-8 run and one that a run cuts off are copied
// into a stage of blanks first, so that every vector can read the three bytes before
// it. Loads are unaligned throughout.
#include "filetext/text_scan.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "filetext/target_region.h"
#include "filetext/text_scan_bytes.h"

namespace filetext {
namespace {

constexpr std::size_t kVector = 64;
using TStage = TStage<kVector>;

FILETEXT_TARGET_REGION("avx512f,avx512bw,popcnt")

inline __m512i Load(const std::uint8_t* Data) { return _mm512_loadu_si512(Data); }

inline __m512i Bytes(int Value) { return _mm512_set1_epi8(static_cast<char>(Value)); }

// A 16-entry table for nibble lookups, in every 128-bit lane.
inline __m512i Table(const std::uint8_t (&Entries)[16]) {
  std::uint8_t Repeated[kVector];
  for (std::size_t i = 0; i < kVector; ++i) Repeated[i] = Entries[i % 16];
  return Load(Repeated);
}

inline __m512i HighNibbles(__m512i Input) { return _mm512_and_si512(_mm512_srli_epi16(Input, 4), Bytes(0x0F)); }

inline __m512i LowNibbles(__m512i Input) { return _mm512_and_si512(Input, Bytes(0x0F)); }

inline bool AnyZeroByte(__m512i Min) { return _mm512_cmpeq_epi8_mask(Min, _mm512_setzero_si512()) != 0; }

TRunCount CountBytes(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  TLineBreaks Breaks(PrevCR);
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
  if (!Result.HasNul) Result.Units = TotalUnits(Size, Breaks.Extra());
  return Result;
}

// UTF-16 in either byte order: the units are compared as they lie in memory.
TRunCount CountUnits16(const std::uint8_t* Data, std::size_t Count, bool BigEndian, bool PrevCR) {
  TRunCount Result;
  TLineBreaks Breaks(PrevCR);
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
  if (!Result.HasNul) Result.Units = TotalUnits(Count, Breaks.Extra());
  return Result;
}

// What the line rules need of UTF-8 vectors: their line breaks, and whether a NUL
// ends the text.
class TLineRules {
 public:
  explicit TLineRules(bool PrevCR) : FBreaks(PrevCR), FMin(Bytes(0xFF)) {}

  void Add(__m512i Input) {
    FBreaks.Add(_mm512_cmpeq_epi8_mask(Input, Bytes(13)), _mm512_cmpeq_epi8_mask(Input, Bytes(10)));
    FMin = _mm512_min_epu8(FMin, Input);
  }

  bool HasNul() const { return AnyZeroByte(FMin); }
  std::int64_t Extra() const { return FBreaks.Extra(); }

 private:
  TLineBreaks FBreaks;
  __m512i FMin;
};

// UTF-8 validation by the nibble tables of kFirstHigh and its siblings, a
// vector at a time (ForEachBlock).
class TUtf8Check {
 public:
  TUtf8Check()
      : FError(_mm512_setzero_si512()),
        FLast(_mm512_setzero_si512()),
        FFirstHigh(Table(kFirstHigh)),
        FFirstLow(Table(kFirstLow)),
        FSecondHigh(Table(kSecondHigh)) {}

  // A vector of ASCII: a sequence that the vector before cut off stays incomplete.
  void Ascii() { CheckCutOff(); }

  // A vector with a byte 0x80 or above, the three bytes before it readable; High
  // holds the high nibbles of its bytes.
  void Mixed(const std::uint8_t* At, __m512i Input, __m512i High) {
    const __m512i Before1 = Load(At - 1);
    const __m512i Special = _mm512_and_si512(
        _mm512_and_si512(_mm512_shuffle_epi8(FFirstHigh, HighNibbles(Before1)),
                         _mm512_shuffle_epi8(FFirstLow, LowNibbles(Before1))),
        _mm512_shuffle_epi8(FSecondHigh, High));
    // Bytes two after a lead E0..FF or three after F0..FF must be continuations.
    const __m512i Third = _mm512_subs_epu8(Load(At - 2), Bytes(0xE0 - 0x80));
    const __m512i Fourth = _mm512_subs_epu8(Load(At - 3), Bytes(0xF0 - 0x80));
    const __m512i Must = _mm512_and_si512(_mm512_or_si512(Third, Fourth), Bytes(0x80));
    FError = _mm512_or_si512(FError, _mm512_xor_si512(Must, Special));
    FLast = Input;
  }

  // Also fails a sequence that the last vector cut off.
  bool Passed() {
    CheckCutOff();
    return _mm512_test_epi8_mask(FError, FError) == 0;
  }

 private:
  // A lead among the last three bytes of the vector checked last that needs more
  // bytes than are left.
  void CheckCutOff() {
    const __m512i Above = _mm512_set_epi64(static_cast<long long>(0xBFDFEFFFFFFFFFFFull), -1, -1, -1, -1, -1, -1, -1);
    FError = _mm512_or_si512(FError, _mm512_subs_epu8(FLast, Above));
    FLast = _mm512_setzero_si512();
  }

  __m512i FError;
  __m512i FLast;  // the last vector checked in full; what follows it must not cut off a sequence
  __m512i FFirstHigh, FFirstLow, FSecondHigh;
};

struct TValidBlock {
  TUtf8Check Check;

  void operator()(const std::uint8_t* At) {
    const __m512i Input = Load(At);
    if (_mm512_movepi8_mask(Input) == 0) {
      Check.Ascii();
    } else {
      Check.Mixed(At, Input, HighNibbles(Input));
    }
  }
};

bool ValidUtf8(const std::uint8_t* Data, std::size_t Size) {
  TValidBlock Block;
  ForEachBlock<kVector>(Data, Size, Block);
  return Block.Check.Passed();
}

// Counts kept while the UTF-8 check runs. The units of a vector: every byte but
// continuation bytes, and the lead of a four-byte sequence once more for its
// surrogate pair.
class TUtf8CountBlock {
 public:
  explicit TUtf8CountBlock(bool PrevCR) : FLines(PrevCR) {}

  void operator()(const std::uint8_t* At) {
    const __m512i Input = Load(At);
    FLines.Add(Input);
    if (_mm512_movepi8_mask(Input) == 0) {
      FCheck.Ascii();
      FUnits += kVector;
      return;
    }
    FCheck.Mixed(At, Input, HighNibbles(Input));
    FUnits += kVector - static_cast<std::uint64_t>(std::popcount(_mm512_cmplt_epi8_mask(Input, Bytes(0xC0)))) +
              static_cast<std::uint64_t>(std::popcount(_mm512_cmpge_epu8_mask(Input, Bytes(0xF0))));
  }

  bool Valid() { return FCheck.Passed(); }
  bool HasNul() const { return FLines.HasNul(); }
  std::uint64_t Units(std::size_t Padding) const { return TotalUnits(FUnits - Padding, FLines.Extra()); }

 private:
  TUtf8Check FCheck;
  TLineRules FLines;
  std::uint64_t FUnits = 0;
};

TRunCount CountUtf8(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  TUtf8CountBlock Block(PrevCR);
  const std::size_t Padding = ForEachBlock<kVector>(Data, Size, Block);
  Result.Valid = Block.Valid();
  Result.HasNul = Block.HasNul();
  Result.Units = Block.Units(Padding);
  return Result;
}

// UTF-8 with replacement, 64 bytes at a time by the rules of TReplacingUnits:
// the well-formed pairs of each byte and the byte before it come from the nibble
// tables of kPairFirstHigh and its siblings.
class TReplacingBlock {
 public:
  // The bytes of Kinds that are Least or above, by the top bit of their sum with
  // what carries Least into it.
  static std::uint64_t AtLeast(__m512i Kinds, int Least) {
    return _mm512_movepi8_mask(_mm512_adds_epu8(Kinds, Bytes(0x80 - Least)));
  }

  explicit TReplacingBlock(bool PrevCR)
      : FLines(PrevCR),
        FFirstHigh(Table(kPairFirstHigh)),
        FFirstLow(Table(kPairFirstLow)),
        FSecondHigh(Table(kPairSecondHigh)) {}

  void operator()(const std::uint8_t* At) {
    const __m512i Input = Load(At);
    FLines.Add(Input);
    const std::uint64_t Cont = _mm512_cmplt_epi8_mask(Input, Bytes(0xC0));  // 80..BF, signed
    if (Cont == 0) {
      FUnits.Plain();
      return;
    }
    const __m512i Before1 = Load(At - 1);
    const __m512i Kinds =
        _mm512_and_si512(_mm512_and_si512(_mm512_shuffle_epi8(FFirstHigh, HighNibbles(Before1)),
                                          _mm512_shuffle_epi8(FFirstLow, LowNibbles(Before1))),
                         _mm512_shuffle_epi8(FSecondHigh, HighNibbles(Input)));
    FUnits.Mixed(Cont, AtLeast(Kinds, 1), AtLeast(Kinds, kPairE0), AtLeast(Kinds, kPairF0));
  }

  bool HasNul() const { return FLines.HasNul(); }
  std::uint64_t Units(std::uint64_t Padding) const {
    return TotalUnits(FUnits.Units() - Padding, FLines.Extra());
  }

 private:
  TReplacingUnits<1> FUnits;
  TLineRules FLines;
  __m512i FFirstHigh, FFirstLow, FSecondHigh;
};

TRunCount CountUtf8Replacing(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  TReplacingBlock Block(PrevCR);
  const std::size_t Padding = ForEachBlock<kVector>(Data, Size, Block);
  Result.HasNul = Block.HasNul();
  if (!Result.HasNul) Result.Units = Block.Units(Padding);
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
