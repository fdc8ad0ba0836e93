#include "filetext/file_text.h"

#include <algorithm>

#include "filetext/file_parts.h"
#include "filetext/read_block.h"
#include "filetext/text_lookup.h"
#include "filetext/text_scan.h"
#include "runtime/exceptions.h"

namespace filetext {

std::size_t PartThreads(std::size_t Processors) {
  return std::min(std::max<std::size_t>(Processors, 1), kMostPartReaders) - 1;
}

std::optional<char16_t> LookupFileText(platform::TFile& File, const platform::TAnsiCodePage& Ansi,
                                       std::int64_t Position, const TLookupOptions& Options) {
  TTextLookup Lookup(Position, Ansi, Options.Kernels != nullptr ? *Options.Kernels : BestScanKernels());
  const std::size_t BlockSize = Options.BlockSize > 0 ? Options.BlockSize : kFileBlockSize;
  const TReadBlock Block = NewReadBlock(BlockSize);
  // The reads start small and double up to the block size: an answer near the start
  // then touches only a few pages of the buffer, and a page's first touch costs more
  // than reading it.
  std::size_t ReadSize = std::min(BlockSize, kFirstReadSize);
  std::uint64_t Fed = 0;
  bool PartsTried = Options.Threads == 0;
  for (;;) {
    // Once the encoding is known, it tells how the rest may be counted in parts.
    if (!PartsTried && Fed >= Options.PartsAfter && Lookup.PartRule() != TPartRule::None) {
      PartsTried = true;
      if (LookupInParts(Lookup, File, Options, Block.get(), BlockSize)) break;
    }
    std::size_t Got = 0;
    // A read error fails the load: going on without the unread bytes would count in another text.
    if (const auto Read = File.Read(Block.get(), ReadSize, Got); !Read.IsDone()) {
      throw EInOutError(runtime::InOutErrorCode(Read));
    }
    if (Got == 0 || !Lookup.Feed(Block.get(), Got)) break;
    Fed += Got;
    ReadSize = std::min(BlockSize, 2 * ReadSize);
  }
  return Lookup.Finish();
}

}  // namespace filetext
