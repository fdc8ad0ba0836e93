#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/text_scan.h"

// Byte-level helpers shared by the kernels and the file-text engine.
namespace platform::scan {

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
  const std::uint8_t Lead = Data[0];
  const std::size_t Length = Utf8SequenceLength(Lead);
  if (Length == 1 || Length > Size) return 0;
  // The second byte's range excludes overlong forms, surrogates and code points
  // above U+10FFFF.
  std::uint8_t Low = 0x80;
  std::uint8_t High = 0xBF;
  if (Lead == 0xE0) Low = 0xA0;
  if (Lead == 0xED) High = 0x9F;
  if (Lead == 0xF0) Low = 0x90;
  if (Lead == 0xF4) High = 0x8F;
  if (Data[1] < Low || Data[1] > High) return 0;
  for (std::size_t k = 2; k < Length; ++k) {
    if ((Data[k] & 0xC0) != 0x80) return 0;
  }
  return Length;
}

}  // namespace platform::scan
