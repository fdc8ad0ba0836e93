#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/utf8.h"

// Byte-level helpers shared by the kernels and the file-text engine.
namespace filetext::scan {

/// Eight bytes as a little-endian word, whatever the processor's byte order.
inline std::uint64_t LoadLittle64(const std::uint8_t* Data) {
  std::uint64_t Word;
  std::memcpy(&Word, Data, sizeof Word);
  if constexpr (std::endian::native == std::endian::big) Word = __builtin_bswap64(Word);
  return Word;
}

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

// UTF-8 validation by nibble lookups, for the vector kernels: each pair of
// neighbouring bytes is looked up by the first byte's high and low nibble and the
// second byte's high nibble; a bit set in all three names an error. Only the third
// and fourth byte of a sequence are continuation bytes after a continuation byte;
// that is checked on its own.
inline constexpr std::uint8_t kTooShort = 1 << 0;     // lead or ASCII followed by a lead or ASCII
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

}  // namespace filetext::scan
