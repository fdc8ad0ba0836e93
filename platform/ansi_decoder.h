#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// The system's ANSI code page, the encoding of a text file without a byte-order
// mark. Each target hands out its decoder through TSystem::NewAnsiDecoder; the
// decoders that are the same on every target are made here.
namespace platform {

/// What kind of encoding the ANSI code page is, which says who decodes it.
enum class TAnsiKind {
  SingleByte,  ///< one code unit per byte, by SingleByteTable
  Utf8,        ///< UTF-8: the file-text engine decodes it itself, each maximal
               ///< ill-formed subpart one U+FFFD, and never fails
  MultiByte,   ///< anything else: decoded by Decode, block by block
};

/// The ANSI code page of one file, read block by block.
class TAnsiDecoder {
 public:
  using TTable = std::array<char16_t, 256>;

  /// Most bytes that Decode keeps back for the next block.
  static constexpr std::size_t kMaxKept = 4;

  virtual ~TAnsiDecoder() = default;

  virtual TAnsiKind Kind() const = 0;

  /// SingleByte: the code unit of every byte, where only the bytes 0, 10 and 13
  /// decode to U+0000, LF and CR. nullptr for the other kinds.
  virtual const TTable* SingleByteTable() const { return nullptr; }

  /// MultiByte, which must override it: decodes the next Size bytes into Out, which
  /// has room for Size + kMaxKept code units, and returns the number written, so
  /// that the result does not depend on where the blocks end. Bytes at the end that
  /// may begin a character the next block completes are kept back and decoded with
  /// that block; Final: no block follows, nothing is kept back. Decoding never
  /// fails. The other kinds are not decoded here: this default writes nothing.
  virtual std::size_t Decode(const std::uint8_t* Bytes, std::size_t Size, bool Final, char16_t* Out);
};

/// UTF-8 as the ANSI code page, the same on every target.
std::unique_ptr<TAnsiDecoder> NewUtf8AnsiDecoder();

/// Windows-1252 as the ANSI code page, with the table the Windows system uses, so
/// every byte decodes: POSIX's code page for a locale that is not UTF-8, and the
/// tests' on every target.
std::unique_ptr<TAnsiDecoder> NewCp1252AnsiDecoder();

}  // namespace platform
