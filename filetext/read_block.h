#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// The buffers that the file is read into.
namespace filetext {

// A read buffer starts on a page. The system's copy from its cache into a buffer
// that starts 16 bytes past a page, where the C library puts a large block, runs at
// a fifth of the speed on some processors (AMD Zen 3 among them); on a page it is as
// fast as anywhere.
inline constexpr std::align_val_t kBlockAlignment{4096};

struct TAlignedDelete {
  void operator()(std::uint8_t* Block) const { ::operator delete[](Block, kBlockAlignment); }
};

using TReadBlock = std::unique_ptr<std::uint8_t[], TAlignedDelete>;

/// Size bytes on a page of their own. Throws std::bad_alloc.
inline TReadBlock NewReadBlock(std::size_t Size) { return TReadBlock(new (kBlockAlignment) std::uint8_t[Size]); }

/// NewReadBlock, but nullptr when memory runs out.
inline TReadBlock TryNewReadBlock(std::size_t Size) {
  return TReadBlock(new (kBlockAlignment, std::nothrow) std::uint8_t[Size]);
}

}  // namespace filetext
