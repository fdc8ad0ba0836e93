#include "filetext/text_scan.h"

#include "filetext/text_scan_bytes.h"

namespace filetext {
namespace {

// Not zero when a byte of Word is below 0x0E, as U+0000, LF and CR are. Exact for
// the word as a whole, though not for each byte.
inline std::uint64_t AnyBelow0E(std::uint64_t Word) {
  return (Word - 0x0E0E0E0E0E0E0E0E) & ~Word & kHighBits;
}

// What the line breaks among eight bytes add to the text beyond their own units;
// WasCR, 0 or 1, tells whether the byte before was CR, and then whether the last one is.
inline std::int64_t WordLineExtra(std::uint64_t Word, std::uint64_t& WasCR) {
  const std::uint64_t Cr = EqualBytes(Word, 13);
  const std::uint64_t Lf = EqualBytes(Word, 10);
  if ((Cr | Lf) == 0) {
    WasCR = 0;
    return 0;
  }
  const std::uint64_t Pairs = Lf & ((Cr << 8) | (WasCR << 7));
  WasCR = Cr >> 63;
  return CountMarked(Cr | Lf) - 2 * CountMarked(Pairs);
}

TRunCount CountBytes(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  std::int64_t Extra = 0;
  std::uint64_t WordCR = PrevCR ? 1 : 0;
  std::size_t i = 0;
  for (; i + 8 <= Size; i += 8) {
    const std::uint64_t Word = LoadLittle64(Data + i);
    if (AnyBelow0E(Word) == 0) {
      WordCR = 0;
      continue;
    }
    if (EqualBytes(Word, 0) != 0) {
      Result.HasNul = true;
      return Result;
    }
    Extra += WordLineExtra(Word, WordCR);
  }
  bool WasCR = WordCR != 0;
  for (; i < Size; ++i) {
    if (Data[i] == 0) {
      Result.HasNul = true;
      return Result;
    }
    Extra += UnitLineExtra(Data[i], WasCR);
  }
  Result.Units = TotalUnits(Size, Extra);
  return Result;
}

// The marks of the bytes of Word that are the well-formed second byte of the lead
// byte before them, by the length of the lead's sequence; byte k of Before is the
// byte before byte k of Word.
struct TSecondBytes {
  std::uint64_t Pair;   // of any lead
  std::uint64_t Pair3;  // of a lead that needs a third byte
  std::uint64_t Pair4;  // of a lead that needs a fourth byte
};

// The bits 7 to 4 of each byte are moved to bit 7 by shifts, and the low nibble of a
// lead is compared by adding to it what carries it into bit 7.
TSecondBytes SecondBytes(std::uint64_t Before, std::uint64_t Word) {
  constexpr std::uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0F;
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  const std::uint64_t Bit5 = Before << 2;
  const std::uint64_t Bit4 = Before << 3;
  const std::uint64_t Low = Before & kLowNibbles;
  const auto LowAtLeast = [Low](std::uint64_t N) { return Low + (0x80 - N) * kOnes; };
  const std::uint64_t Low1 = LowAtLeast(1);
  const std::uint64_t Low2 = LowAtLeast(2);
  const std::uint64_t Low4 = LowAtLeast(4);
  const std::uint64_t Low5 = LowAtLeast(5);
  const std::uint64_t LowD = LowAtLeast(0xD) & ~LowAtLeast(0xE);
  // The second byte's bits 5 and 4 tell its quarter: 80..8F, 90..9F, A0..BF.
  const std::uint64_t Second5 = Word << 2;
  const std::uint64_t Second54 = Second5 | (Word << 3);
  const std::uint64_t After = Before & (Before << 1) & Word & ~(Word << 1) & kHighBits;  // a lead, a continuation
  // C2..CF and D0..DF take any continuation byte.
  const std::uint64_t TwoBytes = (~Bit5 & ((~Bit4 & Low2) | Bit4));
  // E0 takes A0..BF, ED 80..9F, the others any.
  const std::uint64_t ThreeBytes = Bit5 & ~Bit4 & (Low1 | Second5) & ~(LowD & Second5);
  // F0 takes 90..BF, F1..F3 any, F4 80..8F; F5..FF lead nothing.
  const std::uint64_t FourBytes =
      Bit5 & Bit4 & ~Low5 & ((~Low1 & Second54) | (Low1 & ~Low4) | (Low4 & ~Second54));
  const std::uint64_t Pair4 = After & FourBytes;
  const std::uint64_t Pair3 = Pair4 | (After & ThreeBytes);
  return {Pair3 | (After & TwoBytes), Pair3, Pair4};
}

// UTF-8 eight bytes at a time, by the rules of TReplacingUnits. Strict: a run
// is well-formed when the continuation bytes are exactly those that the lead bytes
// before them require, and each of them continues its unit.
//
// Most words go in groups of kGroupWords, in two passes, as in the vector kernels: the
// first takes the line breaks and NUL of every word and lists the words with a byte
// 0x80 or above or after a word whose last three bytes hold one; the second checks
// and counts only the listed words. A branch on each word instead guesses wrong on
// many words of prose, where four in ten hold a multi-byte character. The words not
// listed are ASCII, one unit a byte.
constexpr std::size_t kGroupWords = 256;

template <bool Strict>
class TUtf8Words {
 public:
  explicit TUtf8Words(bool PrevCR) : FWasCR(PrevCR ? 1 : 0) {}

  // One word (ForEachBlock), looked at in full.
  void operator()(const std::uint8_t* At) {
    const std::uint64_t Word = LoadLittle64(At);
    AddLines(Word);
    Check(At);
    FPrevHigh = Word & kHighBits;
  }

  // kGroupWords words from At.
  void Group(const std::uint8_t* At) {
    // A lead among the last three bytes of the word before may need bytes of this one.
    constexpr std::uint64_t kLastThree = 0x8080800000000000;
    std::uint8_t Listed[kGroupWords];
    std::size_t Count = 0;
    for (std::size_t k = 0; k < kGroupWords; ++k) {
      const std::uint64_t Word = LoadLittle64(At + 8 * k);
      AddLines(Word);
      const std::uint64_t High = Word & kHighBits;
      Listed[Count] = static_cast<std::uint8_t>(k);
      Count += (High | (FPrevHigh & kLastThree)) != 0;
      FPrevHigh = High;
    }
    FPlain += 8 * (kGroupWords - Count);
    for (std::size_t k = 0; k < Count; ++k) Check(At + 8 * Listed[k]);
  }

  bool HasNul() const { return FHasNul; }
  bool Valid() const { return FError == 0; }
  /// Units of the words added, Padding blanks among them not counted.
  std::uint64_t Units(std::uint64_t Padding) const {
    return TotalUnits(FUnits.Units() + FPlain - Padding, FExtra);
  }

 private:
  void AddLines(std::uint64_t Word) {
    if (AnyBelow0E(Word) == 0) {
      FWasCR = 0;
    } else {
      if (EqualBytes(Word, 0) != 0) FHasNul = true;
      FExtra += WordLineExtra(Word, FWasCR);
    }
  }

  // The word at At, with the three bytes before it. The last word checked before
  // may lie further back, but then it ends in three ASCII bytes, as FUnits needs.
  void Check(const std::uint8_t* At) {
    const std::uint64_t Word = LoadLittle64(At);
    const std::uint64_t Cont = Word & ~(Word << 1) & kHighBits;
    if (!Strict && Cont == 0) {
      FUnits.Plain();
      return;
    }
    const std::uint64_t Before1 = LoadLittle64(At - 1);
    const TSecondBytes Second = SecondBytes(Before1, Word);
    const std::uint64_t Continues = FUnits.Mixed(Cont, Second.Pair, Second.Pair3, Second.Pair4);
    if constexpr (Strict) {
      // The bytes that the lead bytes before them require to be continuation bytes.
      const std::uint64_t Before2 = LoadLittle64(At - 2);
      const std::uint64_t Before3 = LoadLittle64(At - 3);
      const std::uint64_t Must = (Before1 & (Before1 << 1)) | (Before2 & (Before2 << 1) & (Before2 << 2)) |
                                 (Before3 & (Before3 << 1) & (Before3 << 2) & (Before3 << 3));
      FError |= ((Must & kHighBits) ^ Cont) | (Cont & ~Continues);
    }
  }

  TReplacingUnits<8> FUnits;    // of the words checked
  std::uint64_t FPlain = 0;           // bytes of the words not checked
  std::int64_t FExtra = 0;
  std::uint64_t FWasCR;
  bool FHasNul = false;
  std::uint64_t FPrevHigh = 0;        // the bytes 0x80 or above of the word before
  std::uint64_t FError = 0;
};

// Strict: an ill-formed sequence makes the run invalid, and after U+0000 the rest
// must still be well-formed; a sequence cut off by the run's end is ill-formed, which
// a last word of blanks shows. Replacing: the count ends at U+0000.
template <bool Strict>
TRunCount CountUtf8Run(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  TUtf8Words<Strict> Words(PrevCR);
  std::size_t Padding = ForEachBlock<8, kGroupWords>(Data, Size, Words);
  if (Strict && Padding == 0 && Size > 0) {
    Words(TStage<8>(Data, Size, 0).Block());
    Padding = 8;
  }
  Result.HasNul = Words.HasNul();
  Result.Valid = !Strict || Words.Valid();
  if (!Result.HasNul) Result.Units = Words.Units(Padding);
  return Result;
}

TRunCount CountUtf8(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  return CountUtf8Run<true>(Data, Size, PrevCR);
}

TRunCount CountUtf8Replacing(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  return CountUtf8Run<false>(Data, Size, PrevCR);
}

bool ValidUtf8(const std::uint8_t* Data, std::size_t Size) { return CountUtf8Run<true>(Data, Size, false).Valid; }

// 0x8000 in every 16-bit lane of Word that equals Unit, 0 in the others.
inline std::uint64_t EqualUnits(std::uint64_t Word, std::uint16_t Unit) {
  constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFF;
  const std::uint64_t Diff = Word ^ (0x0001000100010001 * Unit);
  return ~(((Diff & kLow15) + kLow15) | Diff | kLow15);
}

inline std::int64_t CountMarkedUnits(std::uint64_t Marks) {
  return static_cast<std::int64_t>(((Marks >> 15) * 0x0001000100010001) >> 48);
}

// Four units at a time, compared as they lie in memory: in big-endian order a CR
// reads as 0x0D00.
TRunCount CountUnits16(const std::uint8_t* Data, std::size_t Count, bool BigEndian, bool PrevCR) {
  TRunCount Result;
  std::int64_t Extra = 0;
  std::uint64_t UnitCR = PrevCR ? 1 : 0;
  const std::uint16_t Cr = BigEndian ? 0x0D00 : 0x000D;
  const std::uint16_t Lf = BigEndian ? 0x0A00 : 0x000A;
  std::size_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    const std::uint64_t Word = LoadLittle64(Data + 2 * i);
    if (EqualUnits(Word, 0) != 0) {
      Result.HasNul = true;
      return Result;
    }
    const std::uint64_t CrMarks = EqualUnits(Word, Cr);
    const std::uint64_t LfMarks = EqualUnits(Word, Lf);
    const std::uint64_t Pairs = LfMarks & ((CrMarks << 16) | (UnitCR << 15));
    Extra += CountMarkedUnits(CrMarks | LfMarks) - 2 * CountMarkedUnits(Pairs);
    UnitCR = CrMarks >> 63;
  }
  bool WasCR = UnitCR != 0;
  for (; i < Count; ++i) {
    const std::uint32_t Unit = Unit16(Data + 2 * i, BigEndian);
    if (Unit == 0) {
      Result.HasNul = true;
      return Result;
    }
    Extra += UnitLineExtra(Unit, WasCR);
  }
  Result.Units = TotalUnits(Count, Extra);
  return Result;
}

}  // namespace

const TScanKernels& PortableScanKernels() {
  static const TScanKernels Kernels{"portable", CountBytes, CountUtf8, CountUtf8Replacing, ValidUtf8, CountUnits16};
  return Kernels;
}

std::vector<const TScanKernels*> AvailableScanKernels() {
  std::vector<const TScanKernels*> Kernels = {&PortableScanKernels()};
  for (const TScanKernels* Vector : {Avx2ScanKernels(), Avx512ScanKernels()}) {
    if (Vector != nullptr) Kernels.push_back(Vector);
  }
  return Kernels;
}

const TScanKernels& BestScanKernels() {
  static const TScanKernels& Best = *AvailableScanKernels().back();
  return Best;
}

}  // namespace filetext
