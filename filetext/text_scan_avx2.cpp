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
  std::int64_t Extra = UnitLineExtra(Data[0], WasCR);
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
    Extra += UnitLineExtra(Data[i], WasCR);
  }
  Result.Units = TotalUnits(Size, Extra + Total(Breaks) - 2 * Total(Pairs));
  return Result;
}

// UTF-16 in either byte order: the units are compared as they lie in memory.
TRunCount CountUnits16(const std::uint8_t* Data, std::size_t Count, bool BigEndian, bool PrevCR) {
  TRunCount Result;
  if (Count == 0) return Result;
  bool WasCR = PrevCR;
  const std::uint32_t First = Unit16(Data, BigEndian);
  if (First == 0) {
    Result.HasNul = true;
    return Result;
  }
  std::int64_t Extra = UnitLineExtra(First, WasCR);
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
  WasCR = Unit16(Data + 2 * (i - 1), BigEndian) == 13;
  for (; i < Count; ++i) {
    const std::uint32_t Unit = Unit16(Data + 2 * i, BigEndian);
    if (Unit == 0) {
      Result.HasNul = true;
      return Result;
    }
    Extra += UnitLineExtra(Unit, WasCR);
  }
  Result.Units = TotalUnits(Count, Extra + Total(Breaks) - 2 * Total(Pairs));
  return Result;
}

// UTF-8 goes in blocks of two vectors (ForEachBlock).
constexpr std::size_t kBlock = 2 * kVector;

// A byte above these, in the last three places of a vector, starts a sequence
// that goes on in the next one.
constexpr std::uint8_t kIncompleteAbove[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xDF, 0xBF,
};

// The check alone takes a block at a time and skips a block of ASCII by a branch; the
// bytes before a vector come from the vector before it, kept in a register, which is
// zero (ASCII) before the run.

// The bytes of Input shifted by N places, the last N of Previous in front.
template <int N>
inline __m256i Before(__m256i Input, __m256i Previous) {
  return _mm256_alignr_epi8(Input, _mm256_permute2x128_si256(Previous, Input, 0x21), 16 - N);
}

// UTF-8 validation by the nibble tables of kFirstHigh and its siblings.
class TUtf8Check {
 public:
  TUtf8Check()
      : FError(_mm256_setzero_si256()),
        FIncomplete(_mm256_setzero_si256()),
        FPrevious(_mm256_setzero_si256()),
        FFirstHigh(Table(kFirstHigh)),
        FFirstLow(Table(kFirstLow)),
        FSecondHigh(Table(kSecondHigh)),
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
  ForEachBlock<kBlock>(Data, Size, Block);
  return Block.Check.Passed();
}

// The counts take most blocks kGroup at a time, in two passes over the group while
// it is still in the first-level cache. The first pass takes the line breaks and NUL
// of every vector and lists the vectors that hold a byte 0x80 or above or follow one
// whose last three bytes do: any other vector is well-formed, one unit a byte, and
// leaves no sequence open. The second pass checks and counts only the listed
// vectors, so that the costly check skips ASCII without a branch for each vector.
// There every vector reads the three bytes before it from memory, which costs less
// than taking them from the vector before.
//
// Blocks of a group: 64 vectors, so that the eight-bit counters gain at most 3 a
// vector and are summed up after each group.
constexpr std::size_t kGroup = 32;
constexpr std::size_t kGroupVectors = kGroup * kBlock / kVector;

// Units of a well-formed sequence, by the high nibble of each byte: one for ASCII and
// for each lead byte, two for the lead of a four-byte sequence (a surrogate pair).
constexpr std::uint8_t kUnitsByHigh[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 2};
// The same with the second unit of a four-byte sequence left out: the replacing count
// adds it at the sequence's fourth byte, where the exact count of a vector does.
constexpr std::uint8_t kStartsByHigh[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};

// The UTF-8 counts: strict, which checks the run too, or Replacing.
template <bool Replacing>
class TUtf8Blocks {
 public:
  explicit TUtf8Blocks(bool PrevCR)
      : FPrevCR(PrevCR),
        FError(_mm256_setzero_si256()),
        FCounts(_mm256_setzero_si256()),
        FSums(_mm256_setzero_si256()),
        FMin(Bytes(0xFF)),
        FFirstHigh(Table(kFirstHigh)),
        FFirstLow(Table(kFirstLow)),
        FSecondHigh(Table(kSecondHigh)),
        FWeights(Table(Replacing ? kStartsByHigh : kUnitsByHigh)) {}

  // One block, both vectors checked: a stage, or a block left over after the groups.
  void operator()(const std::uint8_t* At) {
    for (std::size_t k = 0; k < kBlock; k += kVector) {
      const __m256i Input = Load(At + k);
      CountLines(At + k, Input);
      CheckVector(At + k, FVectors++);
      FPrevHigh = Mask(Input);
    }
    SumUp();
  }

  // kGroup blocks from At.
  void Group(const std::uint8_t* At) {
    std::uint8_t Listed[kGroupVectors];
    std::size_t Count = 0;
    __m256i SignedMin = _mm256_setzero_si256();
    for (std::size_t k = 0; k < kGroupVectors; ++k) {
      const __m256i Input = Load(At + k * kVector);
      CountLines(At + k * kVector, Input);
      const std::uint32_t High = Mask(Input);
      Listed[Count] = static_cast<std::uint8_t>(k);
      Count += (High | (FPrevHigh >> (kVector - 3))) != 0;
      FPrevHigh = High;
      if constexpr (Replacing) SignedMin = _mm256_min_epi8(SignedMin, Input);
    }
    // Continuation bytes 80..BF are the bytes signed below C0.
    if (Replacing && Mask(_mm256_cmpgt_epi8(SignedMin, Bytes(0xBF))) == ~std::uint32_t{0}) {
      // Without continuation bytes each byte starts a unit, whatever comes before, as
      // in a single-byte code page (a legacy file); and a vector after such bytes
      // that passes the check counts as well-formed text does.
      FPlain += kGroupVectors * kVector;
      FVectors += kGroupVectors;
      SumUp();
      return;
    }
    FPlain += (kGroupVectors - Count) * kVector;
    if constexpr (!Replacing) {
      for (std::size_t k = 0; k < Count; ++k) {
        FError = _mm256_or_si256(FError, Check(At + Listed[k] * kVector, FCounts));
      }
    } else {
      // After a group that passed the check the next one is counted as well-formed
      // first, and only counted again vector by vector when the check fails there.
      bool Careful = FCareful;
      if (!Careful) {
        __m256i Units = _mm256_setzero_si256();
        __m256i Error = _mm256_setzero_si256();
        for (std::size_t k = 0; k < Count; ++k) Error = _mm256_or_si256(Error, Check(At + Listed[k] * kVector, Units));
        Careful = _mm256_testz_si256(Error, Error) == 0;
        if (!Careful) FCounts = _mm256_add_epi8(FCounts, Units);
      }
      if (Careful) {
        FCareful = false;
        for (std::size_t k = 0; k < Count; ++k) CheckVector(At + Listed[k] * kVector, FVectors + Listed[k]);
      }
    }
    FVectors += kGroupVectors;
    SumUp();
  }

  // Strict: the run is well-formed. Data and Size are the run's, Padding the
  // blanks of its stages; without any, the last vector must not leave a sequence open.
  bool Passed(const std::uint8_t* Data, std::size_t Size, std::size_t Padding) const {
    __m256i Error = FError;
    if (Size > 0 && Padding == 0) {
      Error = _mm256_or_si256(Error, _mm256_subs_epu8(Load(Data + Size - kVector), Load(kIncompleteAbove)));
    }
    return _mm256_testz_si256(Error, Error) != 0;
  }

  bool HasNul() const { return Mask(_mm256_cmpeq_epi8(FMin, _mm256_setzero_si256())) != 0; }

  // The units of the run, from the same arguments as Passed.
  std::uint64_t Units(const std::uint8_t* Data, std::size_t Size, std::size_t Padding) const {
    if (Size == 0) return 0;
    std::int64_t Ends = 0;
    if (FPrevCR && Data[0] == 10) Ends -= 2;
    if (Padding == 0 && Data[Size - 1] == 13) Ends += 1;
    return TotalUnits(static_cast<std::uint64_t>(Total(FSums)) + FPlain + FExact - Padding, Ends);
  }

 private:
  // For each byte, the byte before is CR or this one is LF, but not both. Summed over
  // the run that is what the line breaks add beyond their units (a CR one more, a lone
  // LF one more, an LF after CR one less), but for the ends: an LF first after a CR
  // before the run, and a CR last with no blank after it to count it.
  void CountLines(const std::uint8_t* At, __m256i Input) {
    const __m256i AfterCr = _mm256_cmpeq_epi8(Load(At - 1), Bytes(13));
    FCounts = _mm256_sub_epi8(FCounts, _mm256_xor_si256(AfterCr, _mm256_cmpeq_epi8(Input, Bytes(10))));
    FMin = _mm256_min_epu8(FMin, Input);
  }

  // The check of the vector at At by the nibble tables of kFirstHigh and its
  // siblings: returns its findings, and adds its units to Counts as if it were
  // well-formed; Replacing puts the second unit of a four-byte sequence at its fourth
  // byte, as ExactUnits does.
  __m256i Check(const std::uint8_t* At, __m256i& Counts) const {
    const __m256i Input = Load(At);
    const __m256i Before1 = Load(At - 1);
    const __m256i High = HighNibbles(Input);
    const __m256i Special =
        _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(FFirstHigh, HighNibbles(Before1)),
                                          _mm256_shuffle_epi8(FFirstLow, LowNibbles(Before1))),
                         _mm256_shuffle_epi8(FSecondHigh, High));
    // Bytes two after a lead E0..FF or three after F0..FF must be continuations.
    const __m256i Fourth = _mm256_subs_epu8(Load(At - 3), Bytes(0xF0 - 0x80));
    const __m256i Must =
        _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(Load(At - 2), Bytes(0xE0 - 0x80)), Fourth), Bytes(0x80));
    Counts = _mm256_add_epi8(Counts, _mm256_shuffle_epi8(FWeights, High));
    if constexpr (Replacing) Counts = _mm256_sub_epi8(Counts, _mm256_cmpgt_epi8(_mm256_setzero_si256(), Fourth));
    return _mm256_xor_si256(Must, Special);
  }

  // The vector at At, the run's vector number Index, checked and counted alone.
  // Replacing: where this vector and the one before pass the check, each byte counts
  // as in well-formed text; elsewhere ExactUnits counts.
  void CheckVector(const std::uint8_t* At, std::uint64_t Index) {
    __m256i Units = _mm256_setzero_si256();
    const __m256i Error = Check(At, Units);
    const bool Passed = _mm256_testz_si256(Error, Error) != 0;
    if constexpr (!Replacing) {
      FError = _mm256_or_si256(FError, Error);
      FCounts = _mm256_add_epi8(FCounts, Units);
    } else if (Passed && Index != FAfterError) {
      FCounts = _mm256_add_epi8(FCounts, Units);
    } else {
      FExact += ExactUnits(At);
      if (!Passed) {
        FAfterError = Index + 1;
        FCareful = true;
      }
    }
  }

  // The kinds of well-formed pair that each byte of Input forms with the byte before,
  // by the nibble tables of kPairFirstHigh and its siblings.
  static __m256i PairKinds(__m256i Before1, __m256i Input) {
    return _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(Table(kPairFirstHigh), HighNibbles(Before1)),
                                             _mm256_shuffle_epi8(Table(kPairFirstLow), LowNibbles(Before1))),
                            _mm256_shuffle_epi8(Table(kPairSecondHigh), HighNibbles(Input)));
  }

  // The bytes of Kinds that are Least or above, by the top bit of their sum with
  // what carries Least into it.
  static std::uint32_t AtLeast(__m256i Kinds, int Least) {
    return Mask(_mm256_adds_epu8(Kinds, Bytes(0x80 - Least)));
  }

  // The units of the vector at At by the rules of TReplacingUnits, from the
  // vector and the three bytes before it alone.
  static std::uint64_t ExactUnits(const std::uint8_t* At) {
    const __m256i Input = Load(At);
    // 80..BF, signed below C0.
    const std::uint32_t Cont = Mask(_mm256_cmpgt_epi8(Bytes(0xC0), Input));
    if (Cont == 0) return kVector;
    const __m256i Before1 = Load(At - 1);
    const __m256i Before2 = Load(At - 2);
    const std::uint32_t ContBefore = Mask(_mm256_cmpgt_epi8(Bytes(0xC0), Before1));
    const std::uint32_t Pair = AtLeast(PairKinds(Before1, Input), 1);
    const std::uint32_t Third = AtLeast(PairKinds(Before2, Before1), kPairE0) & Cont;
    const std::uint32_t Fourth = AtLeast(PairKinds(Load(At - 3), Before2), kPairF0) & ContBefore & Cont;
    return kVector - static_cast<std::uint64_t>(std::popcount(Pair | Third | Fourth)) +
           static_cast<std::uint64_t>(std::popcount(Fourth));
  }

  void SumUp() {
    FSums = AddByteCounts(FSums, FCounts);
    FCounts = _mm256_setzero_si256();
  }

  bool FPrevCR;
  __m256i FError;   // strict: the check's findings
  __m256i FCounts;  // units and line breaks since the last sum
  __m256i FSums;
  __m256i FMin;
  __m256i FFirstHigh, FFirstLow, FSecondHigh, FWeights;
  std::uint32_t FPrevHigh = 0;   // the bytes 0x80 or above of the vector before
  std::uint64_t FPlain = 0;      // bytes of the vectors that are not checked
  std::uint64_t FVectors = 0;    // vectors before the next block
  std::uint64_t FExact = 0;      // Replacing: units of the vectors counted exactly
  std::uint64_t FAfterError = ~std::uint64_t{0};  // Replacing: the number of the vector after one that fails the check
  bool FCareful = false;         // Replacing: the last vectors checked one by one failed the check
};

TRunCount CountUtf8(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  TUtf8Blocks<false> Blocks(PrevCR);
  const std::size_t Padding = ForEachBlock<kBlock, kGroup>(Data, Size, Blocks);
  Result.Valid = Blocks.Passed(Data, Size, Padding);
  Result.HasNul = Blocks.HasNul();
  Result.Units = Blocks.Units(Data, Size, Padding);
  return Result;
}

// Where the check fails, in the vector and the one after it, the units come from
// ExactUnits; anywhere else each byte counts as in well-formed text.
TRunCount CountUtf8Replacing(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  TUtf8Blocks<true> Blocks(PrevCR);
  const std::size_t Padding = ForEachBlock<kBlock, kGroup>(Data, Size, Blocks);
  Result.HasNul = Blocks.HasNul();
  if (!Result.HasNul) Result.Units = Blocks.Units(Data, Size, Padding);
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
