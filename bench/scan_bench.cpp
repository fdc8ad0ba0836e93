// Benchmark driver for the counting kernels: every kernel of every kernel set the
// processor runs, block by block over up to 64 MiB of a file, each block first
// copied into the buffer the kernel reads, as a read leaves it; only the kernel is
// timed. Prints nanoseconds per byte, the least of several passes, which load from
// elsewhere on the machine disturbs least, and the same in clock cycles per byte at
// the clock rate measured before and after the kernels. (A block kept hot in the
// cache instead flatters kernels that load more, such as those that read the bytes
// before each vector again.)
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

// The processor's clock rate in GHz, the best of several tries: a chain of dependent
// additions takes one cycle each on every processor the program is built for, and
// the empty assembler statement between them keeps the compiler from merging them.
// The time stamp counter would not do: it runs at a fixed rate, not at the clock.
double ClockGigahertz() {
  constexpr int kTurns = 10'000'000;
  constexpr int kChain = 8;
  double Best = 0;
  std::uint64_t Value = 1;
  for (int Try = 0; Try < 5; ++Try) {
    const auto Start = std::chrono::steady_clock::now();
    for (int Turn = 0; Turn < kTurns; ++Turn) {
      for (int k = 0; k < kChain; ++k) {
        Value += static_cast<std::uint64_t>(Turn);
        asm volatile("" : "+r"(Value));
      }
    }
    const std::chrono::duration<double, std::nano> Time = std::chrono::steady_clock::now() - Start;
    Best = std::max(Best, kTurns * kChain / Time.count());
  }
  volatile std::uint64_t Sink = Value;
  static_cast<void>(Sink);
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
  const double GigahertzBefore = ClockGigahertz();
  std::vector<std::vector<double>> Rows;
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
        [Kernels](const std::uint8_t* Data, std::size_t Size) {
          return Kernels->CountUnits16(Data, Size / 2, true, false).Units;
        },
    };
    Rows.emplace_back();
    for (const TKernel& Kernel : Measured) Rows.back().push_back(NanosecondsPerByte(Bytes, Kernel));
  }
  const double GigahertzAfter = ClockGigahertz();
  const double Gigahertz = (GigahertzBefore + GigahertzAfter) / 2;
  std::printf("%zu blocks of %zu bytes; clock %.3f GHz before, %.3f after\n", Bytes.size() / filetext::kFileBlockSize,
              filetext::kFileBlockSize, GigahertzBefore, GigahertzAfter);
  for (const double Scale : {1.0, Gigahertz}) {
    std::printf("%-22s %9s %9s %9s %9s %9s %9s\n", Scale == 1.0 ? "ns/byte" : "cycles/byte", "bytes", "utf8",
                "utf8-repl", "valid", "utf16le", "utf16be");
    for (std::size_t k = 0; k < Rows.size(); ++k) {
      std::printf("%-22s", filetext::AvailableScanKernels()[k]->Name);
      for (const double NanosecondsPerByte : Rows[k]) std::printf(" %9.4f", NanosecondsPerByte * Scale);
      std::printf("\n");
    }
  }
  return 0;
}
