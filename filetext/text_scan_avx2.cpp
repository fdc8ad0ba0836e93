// AVX2 kernels of the file-text engine. The whole kernel set is one target region,
// and the set is chosen at run time, so the program still runs on any x86-64
// processor; elsewhere the set does not exist. Loads and stores are unaligned
// throughout: the stack of 64-bit Windows is only 16-byte aligned.
#include "filetext/text_scan.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>

#include "filetext/target_region.h"
#include "filetext/text_scan_bytes.h"

namespace filetext {
namespace {

constexpr std::size_t kVector = 32;

FILETEXT_TARGET_REGION("avx2,popcnt")

inline __m256i Load(const std::uint8_t* Data) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data)); }

inline __m256i Bytes(int Value) { return _mm256_set1_epi8(static_cast<char>(Value)); }

// A 16-entry table for nibble lookups, in both halves of the register.
inline __m256i Table(const std::uint8_t (&Entries)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Entries)));
}

inline std::uint32_t Mask(__m256i Flags) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(Flags)); }

// The masks of two vectors as one of 64 bits, the first vector's in the low half.
inline std::uint64_t Mask(__m256i Low, __m256i High) { return Mask(Low) | (std::uint64_t{Mask(High)} << 32); }

inline __m256i HighNibbles(__m256i Input) { return _mm256_and_si256(_mm256_srli_epi16(Input, 4), Bytes(0x0F)); }

inline __m256i LowNibbles(__m256i Input) { return _mm256_and_si256(Input, Bytes(0x0F)); }

// Adds the eight-bit counters of Counts to the 64-bit sums.
inline __m256i AddByteCounts(__m256i Sums, __m256i Counts) {
  return _mm256_add_epi64(Sums, _mm256_sad_epu8(Counts, _mm256_setzero_si256()));
}

// Adds the sixteen-bit counters of Counts to the 64-bit sums.
inline __m256i AddWordCounts(__m256i Sums, __m256i Counts) {
  const __m256i Pairs = _mm256_madd_epi16(Counts, _mm256_set1_epi16(1));
  Sums = _mm256_add_epi64(Sums, _mm256_cvtepu32_epi64(_mm256_castsi256_si128(Pairs)));
  return _mm256_add_epi64(Sums, _mm256_cvtepu32_epi64(_mm256_extracti128_si256(Pairs, 1)));
}

inline std::int64_t Total(__m256i Sums) {
  std::uint64_t Lanes[4];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(Lanes), Sums);
  return static_cast<std::int64_t>(Lanes[0] + Lanes[1] + Lanes[2] + Lanes[3]);
}

// Single-byte code page: every byte one unit. The first byte is taken alone, so that
// each vector can load the byte before it to find CR LF pairs.
TRunCount CountBytes(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  if (Size == 0) return Result;
  bool WasCR = PrevCR;
  if (Data[0] == 0) {
    Result.HasNul = true;
    return Result;
  }
  std::int64_t Extra = scan::UnitLineExtra(Data[0], WasCR);
  const __m256i Cr = Bytes(13);
  const __m256i Lf = Bytes(10);
  __m256i Breaks = _mm256_setzero_si256();
  __m256i Pairs = _mm256_setzero_si256();
  __m256i Min = Bytes(0xFF);
  std::size_t i = 1;
  while (i + 2 * kVector <= Size) {
    // Eight-bit counters gain at most 2 a round.
    const std::size_t Rounds = std::min<std::size_t>((Size - i) / (2 * kVector), 127);
    __m256i BreakCounts = _mm256_setzero_si256();
    __m256i PairCounts = _mm256_setzero_si256();
    for (std::size_t r = 0; r < Rounds; ++r, i += 2 * kVector) {
      const __m256i V0 = Load(Data + i);
      const __m256i V1 = Load(Data + i + kVector);
      const __m256i Lf0 = _mm256_cmpeq_epi8(V0, Lf);
      const __m256i Lf1 = _mm256_cmpeq_epi8(V1, Lf);
      const __m256i Before0 = _mm256_cmpeq_epi8(Load(Data + i - 1), Cr);
      const __m256i Before1 = _mm256_cmpeq_epi8(Load(Data + i + kVector - 1), Cr);
      BreakCounts = _mm256_sub_epi8(BreakCounts, _mm256_or_si256(_mm256_cmpeq_epi8(V0, Cr), Lf0));
      BreakCounts = _mm256_sub_epi8(BreakCounts, _mm256_or_si256(_mm256_cmpeq_epi8(V1, Cr), Lf1));
      PairCounts = _mm256_sub_epi8(PairCounts, _mm256_and_si256(Lf0, Before0));
      PairCounts = _mm256_sub_epi8(PairCounts, _mm256_and_si256(Lf1, Before1));
      Min = _mm256_min_epu8(Min, _mm256_min_epu8(V0, V1));
    }
    Breaks = AddByteCounts(Breaks, BreakCounts);
    Pairs = AddByteCounts(Pairs, PairCounts);
    if (Mask(_mm256_cmpeq_epi8(Min, _mm256_setzero_si256())) != 0) {
      Result.HasNul = true;
      return Result;
    }
  }
  WasCR = Data[i - 1] == 13;
  for (; i < Size; ++i) {
    if (Data[i] == 0) {
      Result.HasNul = true;
      return Result;
    }
    Extra += scan::UnitLineExtra(Data[i], WasCR);
  }
  Result.Units = scan::TotalUnits(Size, Extra + Total(Breaks) - 2 * Total(Pairs));
  return Result;
}

// UTF-16 in either byte order: the units are compared as they lie in memory.
TRunCount CountUnits16(const std::uint8_t* Data, std::size_t Count, bool BigEndian, bool PrevCR) {
  TRunCount Result;
  if (Count == 0) return Result;
  bool WasCR = PrevCR;
  const std::uint32_t First = scan::Unit16(Data, BigEndian);
  if (First == 0) {
    Result.HasNul = true;
    return Result;
  }
  std::int64_t Extra = scan::UnitLineExtra(First, WasCR);
  const __m256i Cr = _mm256_set1_epi16(BigEndian ? 0x0D00 : 0x000D);
  const __m256i Lf = _mm256_set1_epi16(BigEndian ? 0x0A00 : 0x000A);
  constexpr std::size_t kUnits = kVector / 2;
  __m256i Breaks = _mm256_setzero_si256();
  __m256i Pairs = _mm256_setzero_si256();
  __m256i Min = Bytes(0xFF);
  std::size_t i = 1;
  while (i + 2 * kUnits <= Count) {
    // Sixteen-bit counters gain at most 2 a round.
    const std::size_t Rounds = std::min<std::size_t>((Count - i) / (2 * kUnits), 16383);
    __m256i BreakCounts = _mm256_setzero_si256();
    __m256i PairCounts = _mm256_setzero_si256();
    for (std::size_t r = 0; r < Rounds; ++r, i += 2 * kUnits) {
      const std::uint8_t* At = Data + 2 * i;
      const __m256i V0 = Load(At);
      const __m256i V1 = Load(At + kVector);
      const __m256i Lf0 = _mm256_cmpeq_epi16(V0, Lf);
      const __m256i Lf1 = _mm256_cmpeq_epi16(V1, Lf);
      const __m256i Before0 = _mm256_cmpeq_epi16(Load(At - 2), Cr);
      const __m256i Before1 = _mm256_cmpeq_epi16(Load(At + kVector - 2), Cr);
      BreakCounts = _mm256_sub_epi16(BreakCounts, _mm256_or_si256(_mm256_cmpeq_epi16(V0, Cr), Lf0));
      BreakCounts = _mm256_sub_epi16(BreakCounts, _mm256_or_si256(_mm256_cmpeq_epi16(V1, Cr), Lf1));
      PairCounts = _mm256_sub_epi16(PairCounts, _mm256_and_si256(Lf0, Before0));
      PairCounts = _mm256_sub_epi16(PairCounts, _mm256_and_si256(Lf1, Before1));
      Min = _mm256_min_epu16(Min, _mm256_min_epu16(V0, V1));
    }
    Breaks = AddWordCounts(Breaks, BreakCounts);
    Pairs = AddWordCounts(Pairs, PairCounts);
    if (Mask(_mm256_cmpeq_epi16(Min, _mm256_setzero_si256())) != 0) {
      Result.HasNul = true;
      return Result;
    }
  }
  WasCR = scan::Unit16(Data + 2 * (i - 1), BigEndian) == 13;
  for (; i < Count; ++i) {
    const std::uint32_t Unit = scan::Unit16(Data + 2 * i, BigEndian);
    if (Unit == 0) {
      Result.HasNul = true;
      return Result;
    }
    Extra += scan::UnitLineExtra(Unit, WasCR);
  }
  Result.Units = scan::TotalUnits(Count, Extra + Total(Breaks) - 2 * Total(Pairs));
  return Result;
}

// UTF-8 is taken 64 bytes at a time, two vectors (scan::ForEachBlock); the bytes
// before a vector come from the vector before it, kept in a register, which is zero
// (ASCII) before the run.
constexpr std::size_t kBlock = 2 * kVector;

// UTF-16 units of a sequence, by the high nibble of each byte: one for ASCII and for
// each lead byte, two for the lead of a four-byte sequence (a surrogate pair).
constexpr std::uint8_t kUnitsByHigh[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 2};
// A byte above these, in the last three places of a vector, starts a sequence
// that goes on in the next one.
constexpr std::uint8_t kIncompleteAbove[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xDF, 0xBF,
};

// The bytes of Input shifted by N places, the last N of Previous in front.
template <int N>
inline __m256i Before(__m256i Input, __m256i Previous) {
  return _mm256_alignr_epi8(Input, _mm256_permute2x128_si256(Previous, Input, 0x21), 16 - N);
}

// UTF-8 validation by the nibble tables of scan::kFirstHigh and its siblings.
class TUtf8Check {
 public:
  TUtf8Check()
      : FError(_mm256_setzero_si256()),
        FIncomplete(_mm256_setzero_si256()),
        FPrevious(_mm256_setzero_si256()),
        FFirstHigh(Table(scan::kFirstHigh)),
        FFirstLow(Table(scan::kFirstLow)),
        FSecondHigh(Table(scan::kSecondHigh)),
        FIncompleteAbove(Load(kIncompleteAbove)) {}

  // A block of ASCII: a sequence that the block before cut off stays incomplete.
  void Ascii(const __m256i (&Input)[2]) {
    FError = _mm256_or_si256(FError, FIncomplete);
    FIncomplete = _mm256_setzero_si256();
    FPrevious = Input[1];
  }

  // A block with a byte 0x80 or above; High holds the high nibbles of the bytes of
  // each vector.
  void Mixed(const __m256i (&Input)[2], const __m256i (&High)[2]) {
    Vector(Input[0], High[0]);
    Vector(Input[1], High[1]);
    FIncomplete = _mm256_subs_epu8(Input[1], FIncompleteAbove);
  }

  // Also fails a sequence that the last block cut off.
  bool Passed() const {
    const __m256i Error = _mm256_or_si256(FError, FIncomplete);
    return _mm256_testz_si256(Error, Error) != 0;
  }

 private:
  void Vector(__m256i Input, __m256i High) {
    const __m256i Before1 = Before<1>(Input, FPrevious);
    const __m256i Special =
        _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(FFirstHigh, HighNibbles(Before1)),
                                          _mm256_shuffle_epi8(FFirstLow, LowNibbles(Before1))),
                         _mm256_shuffle_epi8(FSecondHigh, High));
    // Bytes two after a lead E0..FF or three after F0..FF must be continuations.
    const __m256i Third = _mm256_subs_epu8(Before<2>(Input, FPrevious), Bytes(0xE0 - 0x80));
    const __m256i Fourth = _mm256_subs_epu8(Before<3>(Input, FPrevious), Bytes(0xF0 - 0x80));
    const __m256i Must = _mm256_and_si256(_mm256_or_si256(Third, Fourth), Bytes(0x80));
    FError = _mm256_or_si256(FError, _mm256_xor_si256(Must, Special));
    FPrevious = Input;
  }

  __m256i FError;
  __m256i FIncomplete;  // leads at the end of the last block that need bytes of the next
  __m256i FPrevious;
  __m256i FFirstHigh, FFirstLow, FSecondHigh, FIncompleteAbove;
};

// What the line rules need of UTF-8 blocks: their line breaks, and whether a NUL
// ends the text.
class TLineRules {
 public:
  explicit TLineRules(bool PrevCR) : FBreaks(PrevCR), FMin(Bytes(0xFF)) {}

  void Add(const __m256i (&Input)[2]) {
    const __m256i Cr = Bytes(13);
    const __m256i Lf = Bytes(10);
    FBreaks.Add(Mask(_mm256_cmpeq_epi8(Input[0], Cr), _mm256_cmpeq_epi8(Input[1], Cr)),
                Mask(_mm256_cmpeq_epi8(Input[0], Lf), _mm256_cmpeq_epi8(Input[1], Lf)));
    FMin = _mm256_min_epu8(FMin, _mm256_min_epu8(Input[0], Input[1]));
  }

  bool HasNul() const { return Mask(_mm256_cmpeq_epi8(FMin, _mm256_setzero_si256())) != 0; }
  std::int64_t Extra() const { return FBreaks.Extra(); }

 private:
  scan::TLineBreaks FBreaks;
  __m256i FMin;
};

struct TValidBlock {
  TUtf8Check Check;

  void operator()(const std::uint8_t* At) {
    const __m256i Input[2] = {Load(At), Load(At + kVector)};
    if (Mask(_mm256_or_si256(Input[0], Input[1])) == 0) {
      Check.Ascii(Input);
    } else {
      Check.Mixed(Input, {HighNibbles(Input[0]), HighNibbles(Input[1])});
    }
  }
};

bool ValidUtf8(const std::uint8_t* Data, std::size_t Size) {
  TValidBlock Block;
  scan::ForEachBlock<kBlock>(Data, Size, Block);
  return Block.Check.Passed();
}

// Counts kept while the UTF-8 check runs: the units of blocks with bytes 0x80 or
// above in eight-bit counters that gain at most 4 a block and are summed up before
// they can overflow.
class TUtf8CountBlock {
 public:
  explicit TUtf8CountBlock(bool PrevCR)
      : FLines(PrevCR),
        FWeights(Table(kUnitsByHigh)),
        FCounts(_mm256_setzero_si256()),
        FSums(_mm256_setzero_si256()) {}

  void operator()(const std::uint8_t* At) {
    const __m256i Input[2] = {Load(At), Load(At + kVector)};
    FLines.Add(Input);
    if (Mask(_mm256_or_si256(Input[0], Input[1])) == 0) {
      FCheck.Ascii(Input);
      FAsciiUnits += kBlock;
      return;
    }
    const __m256i High[2] = {HighNibbles(Input[0]), HighNibbles(Input[1])};
    FCheck.Mixed(Input, High);
    FCounts = _mm256_add_epi8(FCounts, _mm256_add_epi8(_mm256_shuffle_epi8(FWeights, High[0]),
                                                       _mm256_shuffle_epi8(FWeights, High[1])));
    if (++FBlocks == 63) SumUp();
  }

  bool Valid() const { return FCheck.Passed(); }
  bool HasNul() const { return FLines.HasNul(); }
  std::uint64_t Units(std::size_t Padding) {
    SumUp();
    return scan::TotalUnits(FAsciiUnits + static_cast<std::uint64_t>(Total(FSums)) - Padding, FLines.Extra());
  }

 private:
  void SumUp() {
    FSums = AddByteCounts(FSums, FCounts);
    FCounts = _mm256_setzero_si256();
    FBlocks = 0;
  }

  TUtf8Check FCheck;
  TLineRules FLines;
  __m256i FWeights;
  __m256i FCounts;
  __m256i FSums;
  unsigned FBlocks = 0;
  std::uint64_t FAsciiUnits = 0;
};

TRunCount CountUtf8(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  TUtf8CountBlock Block(PrevCR);
  const std::size_t Padding = scan::ForEachBlock<kBlock>(Data, Size, Block);
  Result.Valid = Block.Valid();
  Result.HasNul = Block.HasNul();
  Result.Units = Block.Units(Padding);
  return Result;
}

// UTF-8 with replacement, 64 bytes at a time by the rules of scan::TReplacingUnits:
// the well-formed pairs of each byte and the byte before it come from the nibble
// tables of scan::kPairFirstHigh and its siblings.
class TReplacingBlock {
 public:
  explicit TReplacingBlock(bool PrevCR)
      : FLines(PrevCR),
        FPrevious(_mm256_setzero_si256()),
        FFirstHigh(Table(scan::kPairFirstHigh)),
        FFirstLow(Table(scan::kPairFirstLow)),
        FSecondHigh(Table(scan::kPairSecondHigh)) {}

  // The next 64 bytes of the run.
  void operator()(const std::uint8_t* At) {
    const __m256i Input[2] = {Load(At), Load(At + kVector)};
    FLines.Add(Input);
    // 80..BF, signed below C0.
    const std::uint64_t Cont =
        Mask(_mm256_cmpgt_epi8(Bytes(0xC0), Input[0]), _mm256_cmpgt_epi8(Bytes(0xC0), Input[1]));
    if (Cont == 0) {
      FUnits.Plain();
      FPrevious = Input[1];
      return;
    }
    const __m256i Kinds[2] = {PairKinds(Input[0], FPrevious), PairKinds(Input[1], Input[0])};
    FPrevious = Input[1];
    FUnits.Mixed(Cont, AtLeast(Kinds, 1), AtLeast(Kinds, scan::kPairE0), AtLeast(Kinds, scan::kPairF0));
  }

  bool HasNul() const { return FLines.HasNul(); }
  std::uint64_t Units(std::uint64_t Padding) const {
    return scan::TotalUnits(FUnits.Units() - Padding, FLines.Extra());
  }

 private:
  // The kinds of well-formed pair that each byte of Input forms with the byte before.
  __m256i PairKinds(__m256i Input, __m256i Previous) const {
    const __m256i Before1 = Before<1>(Input, Previous);
    return _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(FFirstHigh, HighNibbles(Before1)),
                                             _mm256_shuffle_epi8(FFirstLow, LowNibbles(Before1))),
                            _mm256_shuffle_epi8(FSecondHigh, HighNibbles(Input)));
  }

  // The bytes of Kinds that are Least or above, by the top bit of their sum with
  // what carries Least into it.
  static std::uint64_t AtLeast(const __m256i (&Kinds)[2], int Least) {
    return Mask(_mm256_adds_epu8(Kinds[0], Bytes(0x80 - Least)), _mm256_adds_epu8(Kinds[1], Bytes(0x80 - Least)));
  }

  scan::TReplacingUnits<1> FUnits;
  TLineRules FLines;
  __m256i FPrevious;  // the vector before
  __m256i FFirstHigh, FFirstLow, FSecondHigh;
};

TRunCount CountUtf8Replacing(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  TReplacingBlock Block(PrevCR);
  const std::size_t Padding = scan::ForEachBlock<kBlock>(Data, Size, Block);
  Result.HasNul = Block.HasNul();
  if (!Result.HasNul) Result.Units = Block.Units(Padding);
  return Result;
}

FILETEXT_TARGET_REGION_END

}  // namespace

const TScanKernels* Avx2ScanKernels() {
  static const bool Supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
  }();
  static const TScanKernels Kernels{"avx2", CountBytes, CountUtf8, CountUtf8Replacing, ValidUtf8, CountUnits16};
  return Supported ? &Kernels : nullptr;
}

}  // namespace filetext

#else

namespace filetext {
const TScanKernels* Avx2ScanKernels() { return nullptr; }
}  // namespace filetext

#endif
