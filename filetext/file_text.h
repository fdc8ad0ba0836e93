#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/ansi_decoder.h"
#include "platform/system.h"

namespace filetext {

struct TScanKernels;

/// Bytes read from the file at a time, once the reads have grown from kFirstReadSize.
inline constexpr std::size_t kFileBlockSize = 256 * 1024;
/// Bytes of the first read; each further read doubles, up to the block size.
inline constexpr std::size_t kFirstReadSize = 16 * 1024;

/// How LookupFileText reads and decodes; the defaults are the program's.
struct TLookupOptions {
  std::size_t BlockSize = kFileBlockSize;
  const TScanKernels* Kernels = nullptr;  ///< nullptr: the fastest the processor runs
};

/// The code unit at 1-based Position of the text that loading File gives (byte-order
/// mark or else the code page Ansi, lines cut at CR, LF and CR LF up to the first
/// U+0000, each line followed by CR LF); std::nullopt when the text is shorter.
/// Reads File in blocks from where it stands, no further than the answer needs, with
/// memory that does not grow with the file. Throws EInOutError(code) when the file
/// cannot be read, and EEncodingError for ill-formed UTF-8 after a UTF-8 mark or a
/// lone byte after a UTF-16 mark.
std::optional<char16_t> LookupFileText(platform::TFile& File, const platform::TAnsiCodePage& Ansi,
                                       std::int64_t Position, const TLookupOptions& Options = {});

}  // namespace filetext
