// The vector kernels of the file-text engine, written once against a small vector
// layer. A vector kernel file defines FILETEXT_VECTOR_SET, the name of its namespace,
// and in that namespace the layer: kVector (the bytes of a vector), TMask (a bit a
// byte, the first byte in the lowest bit), TVector (a vector of bytes) and TFlags (a
// test's outcome for each byte; Equal16's, for each 16-bit unit, may be a type of
// its own, which ^, Any and Tally16 take), Load, Store, Splat, Splat16, Table and
// Lookup (a 16-entry table indexed by nibbles), the bitwise operators, HighNibbles,
// LowNibbles, SubSat, Min, Max, Min16, Equal, Equal16, AtLeast, SignedBelow, Bits,
// TopBits, Any, and the counters Tally, Tally16, AddBytes, SumBytes, SumWords. It then
// includes this header inside its target region, so that everything here is
// compiled for its instruction set and is private to its file; the headers this
// code uses are included before the region opens.
//
// Every kernel reads the vector at At and the three bytes before it; ForEachBlock
// stages the vectors where a run would begin or end too early. A class that holds
// vectors has a constructor of its own that sets them: a constructor that the
// compiler writes is not compiled for the region's instruction set, and without
// optimisation it then calls the vector functions with the baseline's conventions.
#ifndef FILETEXT_VECTOR_SET
#error "a vector kernel file includes this header inside its target region"
#endif

namespace filetext::FILETEXT_VECTOR_SET {
namespace {

// Most of a run goes in groups of 2 KiB (ForEachBlock), which stay in the first-level
// cache while the UTF-8 counts pass over them twice. Eight-bit counters gain at most 3
// a vector and are summed up after each group.
constexpr std::size_t kGroupVectors = 2048 / kVector;
constexpr unsigned kMaskBits = 8 * sizeof(TMask);
static_assert(kMaskBits == kVector && kGroupVectors <= 64);  // a group's vectors marked in 64 bits

inline TVector Zero() { return Splat(0); }

// The sum of the 64-bit lanes of Sums.
inline std::uint64_t SumOfLanes(TVector Sums) {
  std::uint64_t Lanes[kVector / 8];
  Store(Lanes, Sums);
  std::uint64_t Sum = 0;
  for (const std::uint64_t Lane : Lanes) Sum += Lane;
  return Sum;
}

// What the line breaks add to the text beyond their units, from a sum over the units
// of a run of [the unit before is CR] xor [this one is LF], in which the unit before
// the run counts as no CR: a CR adds one, an LF alone one, an LF after CR takes one
// away. The sum misses the ends: an LF first after a CR before the run, and a last
// CR when no blank of a stage follows to count it.
inline std::int64_t LineExtra(std::uint64_t Sum, std::uint32_t First, std::uint32_t Last, bool PrevCR,
                              std::size_t Padding) {
  std::int64_t Extra = static_cast<std::int64_t>(Sum);
  if (PrevCR && First == 10) Extra -= 2;
  if (Padding == 0 && Last == 13) Extra += 1;
  return Extra;
}

// Eight-bit counters, summed up into 64-bit sums before they can overflow.
class TByteCounts {
 public:
  TByteCounts() : FCounts(Zero()), FSums(Zero()) {}

  void Count(TFlags Flags) { FCounts = Tally(FCounts, Flags); }
  void Add(TVector Counts) { FCounts = AddBytes(FCounts, Counts); }
  void SumUp() {
    FSums = SumBytes(FSums, FCounts);
    FCounts = Zero();
  }
  std::uint64_t Total() const { return SumOfLanes(FSums); }

 private:
  TVector FCounts;
  TVector FSums;
};

// The line breaks and NUL of a run of bytes, a vector at a time.
class TLines {
 public:
  TLines() : FMin(Splat(0xFF)) {}

  // Input and the vector one byte before it.
  void Add(TVector Input, TVector Before1) {
    Counts.Count(Equal(Before1, Splat(13)) ^ Equal(Input, Splat(10)));
    FMin = Min(FMin, Input);
  }
  bool HasNul() const { return Any(Equal(FMin, Zero())); }

  TByteCounts Counts;  // the line breaks' sum, and the units of the caller's own

 private:
  TVector FMin;
};

// A single-byte code page: every byte one unit.
class TByteBlocks {
 public:
  TByteBlocks() {}

  void operator()(const std::uint8_t* At) {
    FLines.Add(Load(At), Load(At - 1));
    FLines.Counts.SumUp();
  }
  void Group(const std::uint8_t* At) {
    TLines Lines = FLines;  // a local, which the compiler keeps in registers
#pragma GCC unroll 4
    for (std::size_t k = 0; k < kGroupVectors; ++k) Lines.Add(Load(At + k * kVector), Load(At + k * kVector - 1));
    Lines.Counts.SumUp();
    FLines = Lines;
  }
  bool HasNul() const { return FLines.HasNul(); }
  std::uint64_t Sum() const { return FLines.Counts.Total(); }

 private:
  TLines FLines;
};

TRunCount CountBytes(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  TByteBlocks Blocks;
  const std::size_t Padding = ForEachBlock<kVector, kGroupVectors>(Data, Size, Blocks);
  Result.HasNul = Blocks.HasNul();
  if (!Result.HasNul && Size > 0) {
    Result.Units = TotalUnits(Size, LineExtra(Blocks.Sum(), Data[0], Data[Size - 1], PrevCR, Padding));
  }
  return Result;
}

// UTF-16 in either byte order, the units compared as they lie in memory: in
// big-endian order a CR reads as 0x0D00. Sixteen-bit counters gain at most 1 a
// vector.
class TUnit16Blocks {
 public:
  explicit TUnit16Blocks(bool BigEndian)
      : FCr(Splat16(BigEndian ? 0x0D00 : 0x000D)),
        FLf(Splat16(BigEndian ? 0x0A00 : 0x000A)),
        FCounts(Zero()),
        FSums(Zero()),
        FMin(Splat(0xFF)) {}

  void operator()(const std::uint8_t* At) {
    Add(At, FCounts, FMin);
    SumUp();
  }
  void Group(const std::uint8_t* At) {
    // Locals, which the compiler keeps in registers.
    TVector Counts = FCounts;
    TVector Min = FMin;
#pragma GCC unroll 4
    for (std::size_t k = 0; k < kGroupVectors; ++k) Add(At + k * kVector, Counts, Min);
    FCounts = Counts;
    FMin = Min;
    SumUp();
  }
  bool HasNul() const { return Any(Equal16(FMin, Zero())); }
  std::uint64_t Sum() const { return SumOfLanes(FSums); }

 private:
  void Add(const std::uint8_t* At, TVector& Counts, TVector& Min) const {
    const TVector Input = Load(At);
    Counts = Tally16(Counts, Equal16(Load(At - 2), FCr) ^ Equal16(Input, FLf));
    Min = Min16(Min, Input);
  }
  void SumUp() {
    FSums = SumWords(FSums, FCounts);
    FCounts = Zero();
  }

  TVector FCr, FLf;
  TVector FCounts;
  TVector FSums;
  TVector FMin;
};

TRunCount CountUnits16(const std::uint8_t* Data, std::size_t Count, bool BigEndian, bool PrevCR) {
  TRunCount Result;
  TUnit16Blocks Blocks(BigEndian);
  const std::size_t Padding = ForEachBlock<kVector, kGroupVectors>(Data, 2 * Count, Blocks);
  Result.HasNul = Blocks.HasNul();
  if (!Result.HasNul && Count > 0) {
    const std::uint32_t First = Unit16(Data, BigEndian);
    const std::uint32_t Last = Unit16(Data + 2 * (Count - 1), BigEndian);
    Result.Units = TotalUnits(Count, LineExtra(Blocks.Sum(), First, Last, PrevCR, Padding));
  }
  return Result;
}

// UTF-8. The one check of the vector kernels looks up each pair of neighbouring
// bytes by the first byte's high and low nibble and the second byte's high nibble
// (kFirstHigh and its siblings): a bit set in all three names an error of the pair.
// A third or fourth byte of a sequence is the one place where a continuation byte
// may follow a continuation byte, which the lead two or three bytes before tells.
// The same lookup gives the replacing count its well-formed pairs: a lead byte and
// the byte after it are the well-formed start of a sequence exactly when the pair
// has no error.
enum class TUtf8Mode {
  Valid,      // the check alone
  Strict,     // the check, the units and the line rules
  Replacing,  // the units and line rules of UTF-8 with replacement (TReplacingUnits)
};

// Units of a well-formed sequence by the high nibble of each byte: one for ASCII and
// for each lead byte, two for the lead of a four-byte sequence (a surrogate pair).
// The replacing count takes the second unit at the fourth byte instead, as its exact
// count has it (TReplacingUnits), so that a vector's units are those of its own bytes.
constexpr std::uint8_t kUnitsByHigh[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 2};
constexpr std::uint8_t kStartsByHigh[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};

// A byte above these, in the last three places of a vector, starts a sequence that
// goes on after the vector.
struct TIncompleteAbove {
  std::uint8_t Bytes[kVector];
  constexpr TIncompleteAbove() : Bytes() {
    for (std::size_t i = 0; i < kVector; ++i) Bytes[i] = 0xFF;
    Bytes[kVector - 3] = 0xEF;
    Bytes[kVector - 2] = 0xDF;
    Bytes[kVector - 1] = 0xBF;
  }
};
constexpr TIncompleteAbove kIncompleteAbove;

// Every vector of a group, as a mask of vector numbers.
constexpr std::uint64_t kEveryVector = ~std::uint64_t{0} >> (64 - kGroupVectors);

// How a group of UTF-8 is taken, by what the group before held. Marked: a first pass
// takes the line breaks and NUL of every vector and marks those that need the check,
// a second checks the marked ones, all of them in a row where most are marked. Fused,
// where most vectors of the group before needed the check: one pass takes everything
// of every vector, and checks those that need it, which a branch then mostly
// guesses right. Light: the replacing count at first and after a group without any
// pair of a lead byte and a continuation byte: the first pass looks for such pairs
// too, and marks the vectors only where it finds one; the others take Light as
// Marked.
enum class TPasses { Light, Marked, Fused };

template <TUtf8Mode Mode>
class TUtf8Blocks {
 public:
  explicit TUtf8Blocks(bool PrevCR)
      : FPrevCR(PrevCR),
        FFirstHigh(Table(kFirstHigh)),
        FFirstLow(Table(kFirstLow)),
        FSecondHigh(Table(kSecondHigh)),
        FWeights(Table(Mode == TUtf8Mode::Replacing ? kStartsByHigh : kUnitsByHigh)),
        FError(Zero()) {}

  // One vector looked at in full: a stage, or one left over after the groups.
  void operator()(const std::uint8_t* At) {
    const TVector Input = Load(At);
    if constexpr (Mode != TUtf8Mode::Valid) FLines.Add(Input, Load(At - 1));
    FPrevHigh = TopBits(Input);
    TVector Units = Zero();
    const TVector Error = Check(At, Units);
    Conclude(At, 1, Error, Units);
    ++FVectors;
    if constexpr (Mode != TUtf8Mode::Valid) FLines.Counts.SumUp();
  }

  // kGroupVectors vectors from At. Only the vectors with a byte 0x80 or above among
  // their own bytes or the three before them need the check; any other vector is
  // ASCII, one unit a byte, and leaves no sequence open. How a group is taken depends
  // on the groups before it (TPasses). The replacing count notes too whether a lead
  // byte C2..FF is followed by a continuation byte in the group or in the two bytes
  // before it: if not, no byte of the group continues a unit, and each byte starts
  // one, whether it is well-formed or not (prose in a legacy code page).
  void Group(const std::uint8_t* At) {
    switch (FNext) {
      case TPasses::Light:
        TakeGroup<TPasses::Light>(At);
        break;
      case TPasses::Marked:
        TakeGroup<TPasses::Marked>(At);
        break;
      case TPasses::Fused:
        TakeGroup<TPasses::Fused>(At);
        break;
    }
    FVectors += kGroupVectors;
    if constexpr (Mode != TUtf8Mode::Valid) FLines.Counts.SumUp();
  }

  // Valid and Strict: the run is well-formed. Data and Size are the run's, Padding
  // the blanks of its stages; without any, the last vector must not leave a
  // sequence open.
  bool Passed(const std::uint8_t* Data, std::size_t Size, std::size_t Padding) const {
    TVector Error = FError;
    if (Size > 0 && Padding == 0) Error = Error | SubSat(Load(Data + Size - kVector), Load(kIncompleteAbove.Bytes));
    return !Any(Error);
  }

  bool HasNul() const { return FLines.HasNul(); }

  // Strict and Replacing: the units of the run, from the same arguments as Passed.
  std::uint64_t Units(const std::uint8_t* Data, std::size_t Size, std::size_t Padding) const {
    if (Size == 0) return 0;
    const std::uint64_t Units = FPlain + FExact.Units() + FLines.Counts.Total() - Padding;
    return TotalUnits(Units, LineExtra(0, Data[0], Data[Size - 1], FPrevCR, Padding));
  }

 private:
  // Bit k when vector k of a group, Input, needs a closer look; PrevHigh: the bytes
  // 0x80 or above of the vector before, then of this one.
  static std::uint64_t Mark(std::size_t k, TVector Input, TMask& PrevHigh) {
    const TMask High = TopBits(Input);
    const bool Marked = (High | (PrevHigh >> (kMaskBits - 3))) != 0;
    PrevHigh = High;
    return std::uint64_t{Marked} << k;
  }

  // The bytes of Input, after those of Before1, that follow a lead byte C2..FF and are
  // continuation bytes, the only ones that may continue a sequence, are those at or
  // above C0 here: bit 7 tells of the byte before whether it is C2 or above, bit 6 and
  // bit 7 of this byte whether it is 80..BF.
  static TVector PairStarts(TVector Input, TVector Before1) {
    return (SubSat(Before1, Splat(0xC2 - 0x80)) | Splat(0x40)) & (Input ^ Splat(0x40));
  }

  // The errors of each byte of Input as the second byte of a pair.
  TVector PairErrors(TVector Before1, TVector Input) const {
    return Lookup(FFirstHigh, HighNibbles(Before1)) & Lookup(FFirstLow, LowNibbles(Before1)) &
           Lookup(FSecondHigh, HighNibbles(Input));
  }

  // The check of the vector at At: returns its findings, and adds to Units what the
  // vector holds if it is well-formed (kUnitsByHigh, or kStartsByHigh and one more at
  // each fourth byte).
  TVector Check(const std::uint8_t* At, TVector& Units) const {
    const TVector Input = Load(At);
    // Bytes two after a lead E0..FF or three after F0..FF must be continuation
    // bytes, and only those may follow one.
    const TVector Fourth = SubSat(Load(At - 3), Splat(0xF0 - 0x80));
    const TVector Must = (SubSat(Load(At - 2), Splat(0xE0 - 0x80)) | Fourth) & Splat(0x80);
    if constexpr (Mode != TUtf8Mode::Valid) {
      Units = AddBytes(Units, Lookup(FWeights, HighNibbles(Input)));
      if constexpr (Mode == TUtf8Mode::Replacing) Units = Tally(Units, SignedBelow(Fourth, 0));
    }
    return PairErrors(Load(At - 1), Input) ^ Must;
  }

  // The replacing count of the vector at At, the run's vector number Index, by
  // TReplacingUnits, whatever the vector holds.
  void CountExactly(const std::uint8_t* At, std::uint64_t Index) {
    if (Index != FNextIndex) FExact.Resume(At);
    FNextIndex = Index + 1;
    const TVector Input = Load(At);
    const TVector Before1 = Load(At - 1);
    const TFlags Pair = Equal(PairErrors(Before1, Input), Zero()) & AtLeast(Before1, 0xC0);
    FExact.Mixed(Bits(SignedBelow(Input, 0xC0)), Bits(Pair), Bits(Pair & AtLeast(Before1, 0xE0)),
                 Bits(Pair & AtLeast(Before1, 0xF0)));
  }

  // The group at At, taken as Passes says. The state that the loops change is kept
  // in locals, which the compiler keeps in registers.
  template <TPasses Passes>
  void TakeGroup(const std::uint8_t* At) {
    constexpr bool kReplacing = Mode == TUtf8Mode::Replacing;
    constexpr bool kMarks = Passes == TPasses::Marked || (Passes == TPasses::Light && !kReplacing);
    TLines Lines = FLines;
    TMask PrevHigh = FPrevHigh;
    std::uint64_t Marked = 0;
    TVector Pairs = PairStarts(Load(At - 2), Load(At - 3));
    TVector Units = Zero();
    TVector Error = Zero();
#pragma GCC unroll 2
    for (std::size_t k = 0; k < kGroupVectors; ++k) {
      const std::uint8_t* Vector = At + k * kVector;
      const TVector Input = Load(Vector);
      const TVector Before1 = Load(Vector - 1);
      if constexpr (Mode != TUtf8Mode::Valid) Lines.Add(Input, Before1);
      if constexpr (kReplacing) Pairs = Max(Pairs, PairStarts(Input, Before1));
      if constexpr (kMarks) Marked |= Mark(k, Input, PrevHigh);
      if constexpr (Passes == TPasses::Fused) {
        const std::uint64_t Bit = Mark(k, Input, PrevHigh);
        if (Bit != 0) {
          Marked |= Bit;
          Error = Error | Check(Vector, Units);
        }
      }
    }
    FLines = Lines;
    const bool HasPairs = !kReplacing || Any(AtLeast(Pairs, 0xC0));
    if constexpr (!kMarks && Passes != TPasses::Fused) {
      if (!HasPairs) {
        FPrevHigh = TopBits(Load(At + (kGroupVectors - 1) * kVector));
        FPlain += kGroupVectors * kVector;
        FTrusted = true;
        return;
      }
      // Where few vectors with a byte 0x80 or above hold a pair, the text is legacy
      // text still: only the vectors with a pair, and those after a vector with one
      // among its last two bytes, hold bytes that may continue a unit.
      std::uint64_t WithPairs = (Bits(AtLeast(PairStarts(Load(At - 2), Load(At - 3)), 0xC0)) & 3) != 0;
      for (std::size_t k = 0; k < kGroupVectors; ++k) {
        const std::uint8_t* Vector = At + k * kVector;
        const TVector Input = Load(Vector);
        Marked |= Mark(k, Input, PrevHigh);
        const TMask PairBits = Bits(AtLeast(PairStarts(Input, Load(Vector - 1)), 0xC0));
        WithPairs |= (std::uint64_t{PairBits != 0} | (std::uint64_t{(PairBits >> (kMaskBits - 2)) != 0} << 1)) << k;
      }
      FPrevHigh = PrevHigh;
      if (4 * std::popcount(WithPairs) <= std::popcount(Marked)) {
        WithPairs &= kEveryVector;
        FPlain += (kGroupVectors - static_cast<std::size_t>(std::popcount(WithPairs))) * kVector;
        ForEachMarked(WithPairs, [&](std::size_t k) { CountExactly(At + k * kVector, FVectors + k); });
        FTrusted = false;
        return;
      }
    }
    FPrevHigh = PrevHigh;
    const bool Dense = 4 * std::popcount(Marked) > 3 * static_cast<int>(kGroupVectors);
    FNext = !HasPairs ? TPasses::Light : Dense ? TPasses::Fused : TPasses::Marked;
    if (!HasPairs || Marked == 0) {
      FPlain += kGroupVectors * kVector;
      FTrusted = true;
      return;
    }
    std::uint64_t Checked = Marked;
    if constexpr (Passes != TPasses::Fused) {
      if (Dense) Checked = kEveryVector;
      ForEachMarked(Checked, [&](std::size_t k) { Error = Error | Check(At + k * kVector, Units); });
    }
    FPlain += (kGroupVectors - static_cast<std::size_t>(std::popcount(Checked))) * kVector;
    Conclude(At, Checked, Error, Units);
  }

  // The vectors of the group at At that Checked marks, vector k by bit k, have been
  // checked: Error holds the findings, Units what they hold if well-formed. The
  // replacing count takes their units from the check where the check passes and
  // trusts the vector before; a vector after one that fails may hold continuation
  // bytes that pass the check but continue nothing.
  void Conclude(const std::uint8_t* At, std::uint64_t Checked, TVector Error, TVector Units) {
    if constexpr (Mode == TUtf8Mode::Replacing) {
      const bool Passed = !Any(Error);
      if (Passed && FTrusted) {
        FLines.Counts.Add(Units);
      } else {
        ForEachMarked(Checked, [&](std::size_t k) { CountExactly(At + k * kVector, FVectors + k); });
      }
      FTrusted = Passed;
    } else {
      FError = FError | Error;
      if constexpr (Mode == TUtf8Mode::Strict) FLines.Counts.Add(Units);
    }
  }

  // Calls Vector(k) for each bit k of Marked, in a row where every bit is set.
  template <typename TVectorCall>
  static void ForEachMarked(std::uint64_t Marked, TVectorCall Vector) {
    if (Marked == kEveryVector) {
#pragma GCC unroll 2
      for (std::size_t k = 0; k < kGroupVectors; ++k) Vector(k);
    } else {
      for (; Marked != 0; Marked &= Marked - 1) Vector(static_cast<std::size_t>(std::countr_zero(Marked)));
    }
  }

  bool FPrevCR;
  TVector FFirstHigh, FFirstLow, FSecondHigh, FWeights;
  TVector FError;                     // Valid and Strict: the check's findings
  TLines FLines;                      // Strict and Replacing; the units of the vectors that pass the check too
  TReplacingUnits<1, TMask> FExact;   // Replacing: the units of the vectors counted exactly
  TMask FPrevHigh = 0;                // the bytes 0x80 or above of the vector before
  std::uint64_t FPlain = 0;           // bytes counted one unit each
  std::uint64_t FVectors = 0;         // vectors before the next one
  std::uint64_t FNextIndex = 0;       // Replacing: the vector after the last one counted exactly
  bool FTrusted = true;               // Replacing: the vectors before pass the check or hold no pair
  TPasses FNext = TPasses::Light;     // how the next group is taken
};

template <TUtf8Mode Mode>
struct TUtf8Run {
  TUtf8Blocks<Mode> Blocks;
  std::size_t Padding;

  TUtf8Run(const std::uint8_t* Data, std::size_t Size, bool PrevCR)
      : Blocks(PrevCR), Padding(ForEachBlock<kVector, kGroupVectors>(Data, Size, Blocks)) {}
};

bool ValidUtf8(const std::uint8_t* Data, std::size_t Size) {
  const TUtf8Run<TUtf8Mode::Valid> Run(Data, Size, false);
  return Run.Blocks.Passed(Data, Size, Run.Padding);
}

TRunCount CountUtf8(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  const TUtf8Run<TUtf8Mode::Strict> Run(Data, Size, PrevCR);
  TRunCount Result;
  Result.Valid = Run.Blocks.Passed(Data, Size, Run.Padding);
  Result.HasNul = Run.Blocks.HasNul();
  Result.Units = Run.Blocks.Units(Data, Size, Run.Padding);
  return Result;
}

TRunCount CountUtf8Replacing(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  const TUtf8Run<TUtf8Mode::Replacing> Run(Data, Size, PrevCR);
  TRunCount Result;
  Result.HasNul = Run.Blocks.HasNul();
  if (!Result.HasNul) Result.Units = Run.Blocks.Units(Data, Size, Run.Padding);
  return Result;
}

}  // namespace
}  // namespace filetext::FILETEXT_VECTOR_SET
