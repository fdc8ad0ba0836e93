#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>

// The system's ANSI code page, the encoding of a text file without a byte-order
// mark. It is of one of three kinds, and each kind carries what decoding it takes,
// so a code page cannot be half of one kind and half of another. Each target hands
// it out through TSystem::AnsiCodePage; what is the same on every target is here.
namespace platform {

/// The code unit of every byte of a single-byte code page, in which only the bytes
/// 0, 10 and 13 decode to U+0000, LF and CR.
using TSingleByteTable = std::array<char16_t, 256>;

/// A single-byte code page: one code unit per byte, by its table.
struct TSingleByteCodePage {
  const TSingleByteTable& Table;
};

/// UTF-8: the file-text engine decodes it itself, each maximal ill-formed subpart
/// one U+FFFD, and never fails.
struct TUtf8CodePage {};

/// Any other code page, decoded by the system block by block for one file.
class TMultiByteDecoder {
 public:
  /// Most bytes that Decode keeps back for the next block.
  static constexpr std::size_t kMaxKept = 4;

  virtual ~TMultiByteDecoder() = default;

  /// Decodes the next Size bytes into Out, which has room for Size + kMaxKept code
  /// units, and returns the number written, so that the result does not depend on
  /// where the blocks end. Bytes at the end that may begin a character the next
  /// block completes are kept back and decoded with that block; Final: no block
  /// follows, nothing is kept back. Decoding never fails.
  virtual std::size_t Decode(const std::uint8_t* Bytes, std::size_t Size, bool Final, char16_t* Out) = 0;
};

/// The ANSI code page for one file without mark: a table, UTF-8, or a decoder
/// (never null) that keeps the state of that one file.
using TAnsiCodePage = std::variant<TSingleByteCodePage, TUtf8CodePage, std::unique_ptr<TMultiByteDecoder>>;

/// Windows-1252 with the table the Windows system uses, so every byte decodes:
/// POSIX's code page for a locale that is not UTF-8, and the tests' on every target.
TAnsiCodePage Cp1252AnsiCodePage();

}  // namespace platform
