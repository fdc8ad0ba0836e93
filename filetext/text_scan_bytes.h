#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/utf8.h"

// Byte-level helpers shared by the kernels and the file-text engine. The vector
// kernels include this header before their target region opens, so that what is
// defined here is compiled for every processor.
namespace filetext {

/// Eight bytes as a little-endian word, whatever the processor's byte order.
inline std::uint64_t LoadLittle64(const std::uint8_t* Data) {
  std::uint64_t Word;
  std::memcpy(&Word, Data, sizeof Word);
  if constexpr (std::endian::native == std::endian::big) Word = __builtin_bswap64(Word);
  return Word;
}

/// The top bit of every byte of a word: where EqualBytes and the other byte tests
/// of a word put their marks.
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

/// How many bytes of Marks, a result of EqualBytes, are marked.
inline int CountMarked(std::uint64_t Marks) { return static_cast<int>(((Marks >> 7) * 0x0101010101010101) >> 56); }

/// 0x80 in every byte of Word that equals Byte, 0 in the others.
inline std::uint64_t EqualBytes(std::uint64_t Word, std::uint8_t Byte) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  const std::uint64_t Diff = Word ^ (0x0101010101010101 * Byte);
  return ~(((Diff & kLow7) + kLow7) | Diff | kLow7);
}

/// The UTF-16 code unit in the two bytes at Data.
inline std::uint32_t Unit16(const std::uint8_t* Data, bool BigEndian) {
  return BigEndian ? (std::uint32_t{Data[0]} << 8) | Data[1] : (std::uint32_t{Data[1]} << 8) | Data[0];
}

/// Length of the well-formed UTF-8 sequence at the start of Data[0, Size) whose
/// lead byte is 0x80 or above; 0 when it is ill-formed or cut off by Size.
inline std::size_t WellFormedLength(const std::uint8_t* Data, std::size_t Size) {
  const text::TUtf8Sequence Sequence = text::DecodeUtf8(Data, Size);
  return Sequence.Status == text::TUtf8Status::Valid ? Sequence.Length : 0;
}

/// The units of a run: its count of code units (or bytes) and what its line breaks
/// add beyond them.
inline std::uint64_t TotalUnits(std::uint64_t Units, std::int64_t Extra) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(Units) + Extra);
}

/// What one unit adds to the text beyond itself: one more for a CR, one more for an
/// LF that ends a line on its own, one less for an LF that completes a CR LF. WasCR
/// tells whether the unit before was CR, and then whether this one is.
inline std::int64_t UnitLineExtra(std::uint32_t Unit, bool& WasCR) {
  const bool PrevCR = WasCR;
  WasCR = Unit == 13;
  if (Unit == 13) return 1;
  if (Unit == 10) return PrevCR ? -1 : 1;
  return 0;
}

/// The line breaks of a run, from masks of its CR and LF units with one bit a unit,
/// the first unit in the lowest bit.
class TLineBreaks {
 public:
  /// PrevCR: the unit before the run was CR.
  explicit TLineBreaks(bool PrevCR) : FWasCR(PrevCR ? 1 : 0) {}

  /// The masks of the next Width units (1 to 64).
  void Add(std::uint64_t Cr, std::uint64_t Lf, unsigned Width = 64) {
    FBreaks += static_cast<std::uint64_t>(std::popcount(Cr | Lf));
    FPairs += static_cast<std::uint64_t>(std::popcount(Lf & ((Cr << 1) | FWasCR)));
    FWasCR = (Cr >> (Width - 1)) & 1;
  }
  /// What the line breaks add to the text beyond their own units: a CR stands for
  /// CR LF, an LF alone too, an LF right after a CR for nothing.
  std::int64_t Extra() const { return static_cast<std::int64_t>(FBreaks) - 2 * static_cast<std::int64_t>(FPairs); }

 private:
  std::uint64_t FBreaks = 0;  // CR and LF
  std::uint64_t FPairs = 0;   // LF right after CR
  std::uint64_t FWasCR;       // the unit before the next masks was CR
};

/// Size bytes of a run (at most N) copied behind the three bytes before them and
/// filled up with blanks, so that a kernel can read a whole vector and the three
/// bytes in front of it where the run would end or begin too early. Blanks are
/// ASCII: they start no sequence and continue none. The bytes in front are blanks
/// as well where they lie before the run (Begin below 3).
template <std::size_t N>
struct TStage {
  std::uint8_t Bytes[3 + N];

  TStage(const std::uint8_t* Data, std::size_t Begin, std::size_t Size) {
    std::memset(Bytes, ' ', sizeof Bytes);
    const std::size_t Before = std::min<std::size_t>(Begin, 3);
    if (Before + Size > 0) std::memcpy(Bytes + 3 - Before, Data + Begin - Before, Before + Size);
  }
  /// The first byte of the run's part.
  const std::uint8_t* Block() const { return Bytes + 3; }
};

/// Calls Block(At) for each block of N bytes of Data[0, Size), in order, where the
/// three bytes before At are readable: the first block and a last, partial one come
/// from a stage. With Group above 1, the blocks between go Group at a time, where
/// the run still holds that many, to Block.Group(At), At the first one's start.
/// Returns the blanks that the stages added. Always inlined, so that the loop is
/// compiled with the kernel that calls it.
template <std::size_t N, std::size_t Group = 1, typename TBlock>
[[gnu::always_inline]] inline std::size_t ForEachBlock(const std::uint8_t* Data, std::size_t Size, TBlock& Block) {
  if (Size == 0) return 0;
  const std::size_t First = std::min(Size, N);
  std::size_t Padding = N - First;
  Block(TStage<N>(Data, 0, First).Block());
  std::size_t i = First;
  if constexpr (Group > 1) {
    for (; i + Group * N <= Size; i += Group * N) Block.Group(Data + i);
  }
  for (; i + N <= Size; i += N) Block(Data + i);
  if (i < Size) {
    Padding += N - (Size - i);
    Block(TStage<N>(Data, i, Size - i).Block());
  }
  return Padding;
}

// UTF-8 validation by nibble lookups, for the vector kernels: each pair of
// neighbouring bytes is looked up by the first byte's high and low nibble and the
// second byte's high nibble; a bit set in all three names an error. Only the third
// and fourth byte of a sequence are continuation bytes after a continuation byte;
// that is checked on its own.
inline constexpr std::uint8_t kTooShort = 1 << 0;     // lead followed by a lead or ASCII
inline constexpr std::uint8_t kTooLong = 1 << 1;      // ASCII followed by a continuation
inline constexpr std::uint8_t kOverlong3 = 1 << 2;    // E0 80..9F
inline constexpr std::uint8_t kTooLarge = 1 << 3;     // F4 90..BF, F5..FF 90..BF
inline constexpr std::uint8_t kSurrogate = 1 << 4;    // ED A0..BF
inline constexpr std::uint8_t kOverlong2 = 1 << 5;    // C0..C1 continuation
inline constexpr std::uint8_t kTooLarge1000 = 1 << 6; // F5..FF 80..8F
inline constexpr std::uint8_t kOverlong4 = 1 << 6;    // F0 80..8F
inline constexpr std::uint8_t kTwoConts = 1 << 7;     // continuation followed by continuation
inline constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

inline constexpr std::uint8_t kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    kTwoConts, kTwoConts, kTwoConts, kTwoConts,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
};
inline constexpr std::uint8_t kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,
    kCarry | kOverlong2,
    kCarry,
    kCarry,
    kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
};
inline constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort, kTooShort, kTooShort, kTooShort,
};

// The well-formed pairs of a lead byte and the byte after it, by nibble lookups as
// above: a bit set in all three entries names a kind of well-formed pair, so a pair
// is well-formed exactly when the three entries share a bit. The kinds exclude each
// other and are ordered by the length of the lead's sequence: the entries share a
// bit of at least kPairE0 when the sequence needs a third byte, of at least kPairF0
// when it needs a fourth.
inline constexpr std::uint8_t kPairC = 1 << 0;      // C2..CF 80..BF
inline constexpr std::uint8_t kPairD = 1 << 1;      // D0..DF 80..BF
inline constexpr std::uint8_t kPairE0 = 1 << 2;     // E0 A0..BF
inline constexpr std::uint8_t kPairE = 1 << 3;      // E1..EC, EE..EF 80..BF
inline constexpr std::uint8_t kPairED = 1 << 4;     // ED 80..9F
inline constexpr std::uint8_t kPairF0 = 1 << 5;     // F0 90..BF
inline constexpr std::uint8_t kPairF = 1 << 6;      // F1..F3 80..BF
inline constexpr std::uint8_t kPairF4 = 1 << 7;     // F4 80..8F
inline constexpr std::uint8_t kPairAnyLow = kPairD;  // every low nibble

inline constexpr std::uint8_t kPairFirstHigh[16] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    kPairC, kPairD, kPairE0 | kPairE | kPairED, kPairF0 | kPairF | kPairF4,
};
inline constexpr std::uint8_t kPairFirstLow[16] = {
    kPairAnyLow | kPairE0 | kPairF0,
    kPairAnyLow | kPairE | kPairF,
    kPairAnyLow | kPairC | kPairE | kPairF,
    kPairAnyLow | kPairC | kPairE | kPairF,
    kPairAnyLow | kPairC | kPairE | kPairF4,
    kPairAnyLow | kPairC | kPairE,
    kPairAnyLow | kPairC | kPairE,
    kPairAnyLow | kPairC | kPairE,
    kPairAnyLow | kPairC | kPairE,
    kPairAnyLow | kPairC | kPairE,
    kPairAnyLow | kPairC | kPairE,
    kPairAnyLow | kPairC | kPairE,
    kPairAnyLow | kPairC | kPairE,
    kPairAnyLow | kPairC | kPairED,
    kPairAnyLow | kPairC | kPairE,
    kPairAnyLow | kPairC | kPairE,
};
inline constexpr std::uint8_t kPairSecondHigh[16] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    kPairC | kPairD | kPairE | kPairED | kPairF | kPairF4,
    kPairC | kPairD | kPairE | kPairED | kPairF0 | kPairF,
    kPairC | kPairD | kPairE0 | kPairE | kPairF0 | kPairF,
    kPairC | kPairD | kPairE0 | kPairE | kPairF0 | kPairF,
    0, 0, 0, 0,
};

/// Counts UTF-8 with replacement, where each maximal ill-formed subpart is one
/// U+FFFD, from masks of the bytes of a run block by block. A byte starts a new unit
/// unless it is a continuation byte that continues a well-formed prefix; a complete
/// four-byte sequence adds a second unit (its surrogate pair). A second byte follows
/// its lead directly; a third byte follows a well-formed pair whose lead needs a
/// third byte, a fourth one such a pair whose lead needs a fourth and a continuation
/// byte. Masks mark byte k of a block by bit Step * k + Step - 1: one bit a byte
/// (Step 1, blocks of 64 bytes) or the top bit of each byte of an eight-byte word
/// (Step 8, blocks of 8 bytes).
template <unsigned Step>
class TReplacingUnits {
 public:
  static constexpr std::uint64_t kBytes = 64 / Step;

  /// A block without continuation bytes: each byte starts a unit.
  void Plain() {
    FUnits += kBytes;
    FPrevPair3 = 0;
    FPrevPair4 = 0;
    FPrevCont = 0;
  }

  /// A block with continuation bytes. Cont: the byte is 80..BF; Pair: it is the
  /// well-formed second byte of the lead byte before it; Pair3: that lead needs a
  /// third byte (E0..F4); Pair4: it needs a fourth (F0..F4). Returns the mask of the
  /// bytes that continue a unit.
  std::uint64_t Mixed(std::uint64_t Cont, std::uint64_t Pair, std::uint64_t Pair3, std::uint64_t Pair4) {
    const std::uint64_t Third = ((Pair3 << Step) | (FPrevPair3 >> (64 - Step))) & Cont;
    const std::uint64_t Cont1 = (Cont << Step) | (FPrevCont >> (64 - Step));
    const std::uint64_t Fourth = ((Pair4 << 2 * Step) | (FPrevPair4 >> (64 - 2 * Step))) & Cont1 & Cont;
    const std::uint64_t Continues = Pair | Third | Fourth;
    FUnits += kBytes - Count(Continues) + Count(Fourth);
    FPrevPair3 = Pair3;
    FPrevPair4 = Pair4;
    FPrevCont = Cont;
    return Continues;
  }

  std::uint64_t Units() const { return FUnits; }

 private:
  static std::uint64_t Count(std::uint64_t Mask) {
    if constexpr (Step == 1) {
      return static_cast<std::uint64_t>(std::popcount(Mask));
    } else {
      return static_cast<std::uint64_t>(CountMarked(Mask));
    }
  }

  std::uint64_t FUnits = 0;
  std::uint64_t FPrevPair3 = 0;  // of the block before
  std::uint64_t FPrevPair4 = 0;
  std::uint64_t FPrevCont = 0;
};

}  // namespace filetext
