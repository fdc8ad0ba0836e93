#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// The system's ANSI code page, the encoding of a text file without a byte-order
// mark. One implementation per target (platform/posix, platform/win32).
namespace platform {

/// Decodes the bytes of one file block by block, so that the result does not depend
/// on where the blocks end. Decoding never fails.
class TAnsiDecoder {
 public:
  using TTable = std::array<char16_t, 256>;

  /// Most bytes that Decode keeps back for the next block.
  static constexpr std::size_t kMaxKept = 4;

  virtual ~TAnsiDecoder() = default;

  /// The code unit of every byte when each byte decodes to one code unit on its own
  /// and only the bytes 0, 10 and 13 decode to U+0000, LF and CR; nullptr otherwise.
  virtual const TTable* SingleByteTable() const = 0;

  /// True when the code page is UTF-8: the file-text engine then decodes the bytes
  /// itself, by the same rules as Decode (each maximal ill-formed subpart one U+FFFD).
  virtual bool IsUtf8() const { return false; }

  /// Decodes the next Size bytes into Out, which has room for Size + kMaxKept code
  /// units, and returns the number written. Bytes at the end that may begin a
  /// character the next block completes are kept back and decoded with that block;
  /// Final: no block follows, nothing is kept back.
  virtual std::size_t Decode(const std::uint8_t* Bytes, std::size_t Size, bool Final, char16_t* Out) = 0;
};

/// A decoder for the system's ANSI code page, for one file.
std::unique_ptr<TAnsiDecoder> NewAnsiDecoder();

/// A decoder for UTF-8 as the ANSI code page, the same on every target: decoding
/// never fails, each maximal ill-formed subpart (the longest start of a well-formed
/// sequence, at least one byte) becomes one U+FFFD.
std::unique_ptr<TAnsiDecoder> NewUtf8AnsiDecoder();

}  // namespace platform
