// Benchmark driver for the counting kernels: every kernel of every kernel set the
// processor runs, block by block over up to 64 MiB of a file, each block first
// copied into the buffer the kernel reads, as a read leaves it; only the kernel is
// timed. Prints nanoseconds per byte, the least of several passes, which load from
// elsewhere on the machine disturbs least. (A block kept hot in the cache instead
// flatters kernels that load more, such as those that read the bytes before each
// vector again.)
//
//   scan_bench FILE [SKIP]
//
// SKIP bytes are left out at the start (3 for a UTF-8 mark, 2 for a UTF-16 one).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "filetext/file_text.h"
#include "filetext/text_scan.h"

namespace {

using TKernel = std::function<std::uint64_t(const std::uint8_t* Data, std::size_t Size)>;

double NanosecondsPerByte(const std::vector<std::uint8_t>& Bytes, const TKernel& Kernel) {
  constexpr int kPasses = 7;
  constexpr std::size_t kBlock = filetext::kFileBlockSize;
  std::vector<std::uint8_t> Block(kBlock);
  const std::size_t Blocks = Bytes.size() / kBlock;
  double Best = 1e9;
  volatile std::uint64_t Sink = 0;
  for (int Pass = 0; Pass < kPasses; ++Pass) {
    std::chrono::duration<double, std::nano> Time{0};
    for (std::size_t k = 0; k < Blocks; ++k) {
      std::memcpy(Block.data(), Bytes.data() + k * kBlock, kBlock);
      const auto Start = std::chrono::steady_clock::now();
      Sink = Sink + Kernel(Block.data(), kBlock);
      Time += std::chrono::steady_clock::now() - Start;
    }
    Best = std::min(Best, Time.count() / static_cast<double>(Blocks * kBlock));
  }
  return Best;
}

}  // namespace

int main(int ArgC, char** ArgV) {
  if (ArgC < 2) {
    std::fprintf(stderr, "usage: %s FILE [SKIP]\n", ArgV[0]);
    return 2;
  }
  std::ifstream File(ArgV[1], std::ios::binary);
  File.seekg(ArgC > 2 ? std::atoll(ArgV[2]) : 0);
  std::vector<std::uint8_t> Bytes(64 << 20);
  File.read(reinterpret_cast<char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  Bytes.resize(static_cast<std::size_t>(File.gcount()));
  if (Bytes.size() < filetext::kFileBlockSize) {
    std::fprintf(stderr, "%s holds less than one block (%zu bytes)\n", ArgV[1], filetext::kFileBlockSize);
    return 2;
  }
  std::printf("%zu blocks, ns/byte     %9s %9s %9s %9s %9s\n", Bytes.size() / filetext::kFileBlockSize, "bytes", "utf8",
              "utf8-repl", "valid", "utf16");
  for (const filetext::TScanKernels* Kernels : filetext::AvailableScanKernels()) {
    const TKernel Measured[] = {
        [Kernels](const std::uint8_t* Data, std::size_t Size) { return Kernels->CountBytes(Data, Size, false).Units; },
        [Kernels](const std::uint8_t* Data, std::size_t Size) { return Kernels->CountUtf8(Data, Size, false).Units; },
        [Kernels](const std::uint8_t* Data, std::size_t Size) {
          return Kernels->CountUtf8Replacing(Data, Size, false).Units;
        },
        [Kernels](const std::uint8_t* Data, std::size_t Size) {
          return static_cast<std::uint64_t>(Kernels->ValidUtf8(Data, Size));
        },
        [Kernels](const std::uint8_t* Data, std::size_t Size) {
          return Kernels->CountUnits16(Data, Size / 2, false, false).Units;
        },
    };
    std::printf("%-22s", Kernels->Name);
    for (const TKernel& Kernel : Measured) std::printf(" %9.4f", NanosecondsPerByte(Bytes, Kernel));
    std::printf("\n");
  }
  return 0;
}
