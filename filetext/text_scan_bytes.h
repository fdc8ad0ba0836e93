#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

/// Whether a lead byte and the byte after it are the well-formed start of a
/// sequence: exactly when the nibble tables above name no error of the pair.
inline bool WellFormedPair(std::uint8_t First, std::uint8_t Second) {
  return First >= 0xC0 && (kFirstHigh[First >> 4] & kFirstLow[First & 15] & kSecondHigh[Second >> 4]) == 0;
}

/// Counts UTF-8 with replacement, where each maximal ill-formed subpart is one
/// U+FFFD, from masks of the bytes of a run block by block. A byte starts a new unit
/// unless it is a continuation byte that continues a well-formed prefix; a complete
/// four-byte sequence adds a second unit (its surrogate pair). A second byte follows
/// its lead directly; a third byte follows a well-formed pair whose lead needs a
/// third byte, a fourth one such a pair whose lead needs a fourth and a continuation
/// byte. Masks of the type TMask mark byte k of a block by bit Step * k + Step - 1:
/// one bit a byte (Step 1, a block as many bytes as the mask has bits) or the top bit
/// of each byte of an eight-byte word (Step 8, blocks of 8 bytes).
template <unsigned Step, typename TMask = std::uint64_t>
class TReplacingUnits {
 public:
  static constexpr unsigned kBits = 8 * sizeof(TMask);
  static constexpr std::uint64_t kBytes = kBits / Step;

  /// A block without continuation bytes: each byte starts a unit.
  void Plain() {
    FUnits += kBytes;
    FPrevPair3 = 0;
    FPrevPair4 = 0;
    FPrevCont = 0;
  }

  /// The next block starts at At and follows bytes counted otherwise: what the three
  /// bytes before At, which must be readable, leave open for it.
  void Resume(const std::uint8_t* At) {
    constexpr TMask kLast = TMask{1} << (kBits - 1);
    constexpr TMask kBeforeLast = TMask{1} << (kBits - 1 - Step);
    const bool LastPair = WellFormedPair(At[-2], At[-1]);
    FPrevPair3 = LastPair && At[-2] >= 0xE0 ? kLast : 0;
    FPrevPair4 = static_cast<TMask>((LastPair && At[-2] >= 0xF0 ? kLast : 0) |
                                    (WellFormedPair(At[-3], At[-2]) && At[-3] >= 0xF0 ? kBeforeLast : 0));
    FPrevCont = (At[-1] & 0xC0) == 0x80 ? kLast : 0;
  }

  /// A block with continuation bytes. Cont: the byte is 80..BF; Pair: it is the
  /// well-formed second byte of the lead byte before it; Pair3: that lead needs a
  /// third byte (E0..F4); Pair4: it needs a fourth (F0..F4). Returns the mask of the
  /// bytes that continue a unit.
  TMask Mixed(TMask Cont, TMask Pair, TMask Pair3, TMask Pair4) {
    const TMask Third = static_cast<TMask>(((Pair3 << Step) | (FPrevPair3 >> (kBits - Step))) & Cont);
    const TMask Cont1 = static_cast<TMask>((Cont << Step) | (FPrevCont >> (kBits - Step)));
    const TMask Fourth = static_cast<TMask>(((Pair4 << 2 * Step) | (FPrevPair4 >> (kBits - 2 * Step))) & Cont1 & Cont);
    const TMask Continues = Pair | Third | Fourth;
    FUnits += kBytes - Count(Continues) + Count(Fourth);
    FPrevPair3 = Pair3;
    FPrevPair4 = Pair4;
    FPrevCont = Cont;
    return Continues;
  }

  std::uint64_t Units() const { return FUnits; }

 private:
  static std::uint64_t Count(TMask Mask) {
    if constexpr (Step == 1) {
      return static_cast<std::uint64_t>(std::popcount(Mask));
    } else {
      return static_cast<std::uint64_t>(CountMarked(Mask));
    }
  }

  std::uint64_t FUnits = 0;
  TMask FPrevPair3 = 0;  // of the block before
  TMask FPrevPair4 = 0;
  TMask FPrevCont = 0;
};

}  // namespace filetext
