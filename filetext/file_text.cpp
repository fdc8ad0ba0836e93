#include "filetext/file_text.h"

#include <algorithm>
#include <memory>
#include <new>

#include "filetext/text_lookup.h"
#include "filetext/text_scan.h"
#include "runtime/exceptions.h"

namespace filetext {
namespace {

// The read buffer starts on a page. The system's copy from its cache into a buffer
// that starts 16 bytes past a page, where the C library puts a large block, runs at
// a fifth of the speed on some processors (AMD Zen 3 among them); on a page it is as
// fast as anywhere.
constexpr std::align_val_t kBlockAlignment{4096};

struct TAlignedDelete {
  void operator()(std::uint8_t* Block) const { ::operator delete[](Block, kBlockAlignment); }
};

}  // namespace

std::optional<char16_t> LookupFileText(platform::TFile& File, const platform::TAnsiCodePage& Ansi,
                                       std::int64_t Position, const TLookupOptions& Options) {
  TTextLookup Lookup(Position, Ansi, Options.Kernels != nullptr ? *Options.Kernels : BestScanKernels());
  const std::size_t BlockSize = Options.BlockSize > 0 ? Options.BlockSize : kFileBlockSize;
  const std::unique_ptr<std::uint8_t[], TAlignedDelete> Block(new (kBlockAlignment) std::uint8_t[BlockSize]);
  // The reads start small and double up to the block size: an answer near the start
  // then touches only a few pages of the buffer, and a page's first touch costs more
  // than reading it.
  std::size_t ReadSize = std::min(BlockSize, kFirstReadSize);
  for (;;) {
    std::size_t Got = 0;
    // A read error fails the load: going on without the unread bytes would count in another text.
    if (const auto Read = File.Read(Block.get(), ReadSize, Got); !Read.IsDone()) {
      throw EInOutError(runtime::InOutErrorCode(Read));
    }
    if (Got == 0 || !Lookup.Feed(Block.get(), Got)) break;
    ReadSize = std::min(BlockSize, 2 * ReadSize);
  }
  return Lookup.Finish();
}

}  // namespace filetext
