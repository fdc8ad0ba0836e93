#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "platform/ansi_decoder.h"
#include "platform/system.h"

namespace filetext {

struct TScanKernels;

/// Bytes read from the file at a time, once the reads have grown from kFirstReadSize.
inline constexpr std::size_t kFileBlockSize = 256 * 1024;
/// Bytes of the first read; each further read doubles, up to the block size.
inline constexpr std::size_t kFirstReadSize = 16 * 1024;
/// Bytes of a large file read in order before the rest may be read in parts.
inline constexpr std::uint64_t kPartsAfter = 2 << 20;
/// Bytes of each part, read at once by one thread.
inline constexpr std::size_t kPartSize = 256 * 1024;
/// Parts that may still be needed for each thread started: with fewer, a thread
/// costs more to start, and its buffer to touch, than it saves.
inline constexpr std::size_t kPartsPerThread = 64;
/// The most threads that read parts, the calling thread among them. Reading alone
/// gains nothing beyond about eight threads, when the copies from the system's cache
/// take all the memory bandwidth there is; counting as well, a few more still pay.
inline constexpr std::size_t kMostPartReaders = 12;

/// Starts Work on a thread of its own, as platform::StartWorkerThread does.
using TThreadStart = std::function<platform::TResult<std::thread>(std::function<void()> Work)>;

/// How LookupFileText reads and decodes; the defaults are the program's, but for
/// Threads, which it sets by the processors it may run on (PartThreads).
struct TLookupOptions {
  std::size_t BlockSize = kFileBlockSize;
  const TScanKernels* Kernels = nullptr;  ///< nullptr: the fastest the processor runs
  /// Threads started to read and count the parts of a large regular file, beside the
  /// calling thread, which reads parts too; 0: the file is read in order alone.
  std::size_t Threads = 0;
  std::uint64_t PartsAfter = kPartsAfter;
  std::size_t PartSize = kPartSize;
  std::size_t PartsPerThread = kPartsPerThread;
  TThreadStart StartThread;  ///< empty: platform::StartWorkerThread
};

/// The threads to start for parts on Processors processors: one for each but the
/// calling thread's, up to kMostPartReaders readers in all; none on one processor.
std::size_t PartThreads(std::size_t Processors);

/// The code unit at 1-based Position of the text that loading File gives (byte-order
/// mark or else the code page Ansi, lines cut at CR, LF and CR LF up to the first
/// U+0000, each line followed by CR LF); std::nullopt when the text is shorter.
/// Reads File in blocks from where it stands, no further than the answer needs, with
/// memory that does not grow with the file. Past Options.PartsAfter bytes, a large
/// regular file is read in parts on Options.Threads threads, to the same answer.
/// Throws EInOutError(code) when the file cannot be read, and EEncodingError for
/// ill-formed UTF-8 after a UTF-8 mark or a lone byte after a UTF-16 mark; a failure
/// on another thread reaches the caller as it is.
std::optional<char16_t> LookupFileText(platform::TFile& File, const platform::TAnsiCodePage& Ansi,
                                       std::int64_t Position, const TLookupOptions& Options = {});

}  // namespace filetext
