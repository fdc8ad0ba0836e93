#include "filetext/text_scan.h"

#include "filetext/text_scan_bytes.h"

namespace filetext {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080;

// What the line breaks among eight bytes add to the text beyond their own units;
// PrevCR, 0 or 1, tells whether the byte before was CR.
inline std::int64_t WordLineExtra(std::uint64_t Word, std::uint64_t& PrevCR) {
  const std::uint64_t Cr = scan::EqualBytes(Word, 13);
  const std::uint64_t Lf = scan::EqualBytes(Word, 10);
  if ((Cr | Lf) == 0) {
    PrevCR = 0;
    return 0;
  }
  const std::uint64_t Pairs = Lf & ((Cr << 8) | (PrevCR << 7));
  PrevCR = Cr >> 63;
  return scan::CountMarked(Cr | Lf) - 2 * scan::CountMarked(Pairs);
}

// What one unit adds to the text beyond itself: one more for a CR, one more for an LF
// that ends a line on its own, one less for an LF that completes a CR LF.
inline std::int64_t UnitLineExtra(std::uint32_t Unit, std::uint64_t& PrevCR) {
  const std::uint64_t WasCR = PrevCR;
  PrevCR = Unit == 13 ? 1 : 0;
  if (Unit == 13) return 1;
  if (Unit == 10) return WasCR != 0 ? -1 : 1;
  return 0;
}

std::uint64_t Total(std::size_t Units, std::int64_t Extra) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(Units) + Extra);
}

TRunCount CountBytes(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  std::int64_t Extra = 0;
  std::uint64_t WasCR = PrevCR ? 1 : 0;
  std::size_t i = 0;
  for (; i + 8 <= Size; i += 8) {
    const std::uint64_t Word = scan::LoadLittle64(Data + i);
    if (scan::EqualBytes(Word, 0) != 0) {
      Result.HasNul = true;
      return Result;
    }
    Extra += WordLineExtra(Word, WasCR);
  }
  for (; i < Size; ++i) {
    if (Data[i] == 0) {
      Result.HasNul = true;
      return Result;
    }
    Extra += UnitLineExtra(Data[i], WasCR);
  }
  Result.Units = Total(Size, Extra);
  return Result;
}

bool ValidUtf8(const std::uint8_t* Data, std::size_t Size) {
  std::size_t i = 0;
  while (i < Size) {
    if (i + 8 <= Size && (scan::LoadLittle64(Data + i) & kHighBits) == 0) {
      i += 8;
    } else if (Data[i] < 0x80) {
      ++i;
    } else {
      const std::size_t Length = scan::WellFormedLength(Data + i, Size - i);
      if (Length == 0) return false;
      i += Length;
    }
  }
  return true;
}

// Counts a run of UTF-8. Strict: an ill-formed sequence makes the run invalid, and
// after U+0000 the rest must still be well-formed. Replacing: each maximal
// ill-formed subpart counts as one U+FFFD, and the count stops at U+0000.
template <bool Replacing>
TRunCount CountUtf8Run(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  TRunCount Result;
  std::size_t Units = 0;
  std::int64_t Extra = 0;
  std::uint64_t WasCR = PrevCR ? 1 : 0;
  std::size_t i = 0;
  while (i < Size) {
    if (i + 8 <= Size) {
      const std::uint64_t Word = scan::LoadLittle64(Data + i);
      if ((Word & kHighBits) == 0 && scan::EqualBytes(Word, 0) == 0) {
        Extra += WordLineExtra(Word, WasCR);
        Units += 8;
        i += 8;
        continue;
      }
    }
    const std::uint8_t Byte = Data[i];
    if (Byte == 0) {
      // The text ends here.
      Result.HasNul = true;
      if (!Replacing) Result.Valid = ValidUtf8(Data + i, Size - i);
      return Result;
    }
    if (Byte < 0x80) {
      Extra += UnitLineExtra(Byte, WasCR);
      ++Units;
      ++i;
      continue;
    }
    const text::TUtf8Sequence Sequence = text::DecodeUtf8(Data + i, Size - i);
    if (!Replacing && Sequence.Status != text::TUtf8Status::Valid) {
      Result.Valid = false;
      return Result;
    }
    Units += Sequence.Status == text::TUtf8Status::Valid && Sequence.Code > 0xFFFF ? 2 : 1;
    WasCR = 0;
    i += Sequence.Length;
  }
  Result.Units = Total(Units, Extra);
  return Result;
}

TRunCount CountUtf8(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  return CountUtf8Run<false>(Data, Size, PrevCR);
}

}  // namespace

TRunCount CountUtf8Replacing(const std::uint8_t* Data, std::size_t Size, bool PrevCR) {
  return CountUtf8Run<true>(Data, Size, PrevCR);
}

namespace {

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
  std::uint64_t WasCR = PrevCR ? 1 : 0;
  const std::uint16_t Cr = BigEndian ? 0x0D00 : 0x000D;
  const std::uint16_t Lf = BigEndian ? 0x0A00 : 0x000A;
  std::size_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    const std::uint64_t Word = scan::LoadLittle64(Data + 2 * i);
    if (EqualUnits(Word, 0) != 0) {
      Result.HasNul = true;
      return Result;
    }
    const std::uint64_t CrMarks = EqualUnits(Word, Cr);
    const std::uint64_t LfMarks = EqualUnits(Word, Lf);
    const std::uint64_t Pairs = LfMarks & ((CrMarks << 16) | (WasCR << 15));
    Extra += CountMarkedUnits(CrMarks | LfMarks) - 2 * CountMarkedUnits(Pairs);
    WasCR = CrMarks >> 63;
  }
  for (; i < Count; ++i) {
    const std::uint32_t Unit = scan::Unit16(Data + 2 * i, BigEndian);
    if (Unit == 0) {
      Result.HasNul = true;
      return Result;
    }
    Extra += UnitLineExtra(Unit, WasCR);
  }
  Result.Units = Total(Count, Extra);
  return Result;
}

}  // namespace

const TScanKernels& PortableScanKernels() {
  static const TScanKernels Kernels{"portable", CountBytes, CountUtf8, ValidUtf8, CountUnits16};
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
