// Benchmark driver for the counting kernels: every kernel of every kernel set the
// processor runs, on the same run of a file's bytes again and again, hot in the
// cache as a block just read is. Prints nanoseconds per byte, the least of many
// repeats, which load from elsewhere on the machine disturbs least.
//
//   scan_bench FILE [SKIP]
//
// The run is the file reader's block (256 KiB) from byte SKIP on (default 0; 3 steps
// over a UTF-8 mark, 2 over a UTF-16 one).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "filetext/file_text.h"
#include "filetext/text_scan.h"

namespace {

using TKernel = std::function<std::uint64_t(const std::uint8_t* Data, std::size_t Size)>;

double NanosecondsPerByte(const std::vector<std::uint8_t>& Run, const TKernel& Kernel) {
  constexpr int kRepeats = 200;
  constexpr int kCalls = 8;
  double Best = 1e9;
  volatile std::uint64_t Sink = 0;
  for (int Repeat = 0; Repeat < kRepeats; ++Repeat) {
    const auto Start = std::chrono::steady_clock::now();
    for (int Call = 0; Call < kCalls; ++Call) Sink = Sink + Kernel(Run.data(), Run.size());
    const std::chrono::duration<double, std::nano> Time = std::chrono::steady_clock::now() - Start;
    Best = std::min(Best, Time.count() / (kCalls * static_cast<double>(Run.size())));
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
  std::vector<std::uint8_t> Run(filetext::kFileBlockSize);
  File.read(reinterpret_cast<char*>(Run.data()), static_cast<std::streamsize>(Run.size()));
  Run.resize(static_cast<std::size_t>(File.gcount()));
  if (Run.empty()) {
    std::fprintf(stderr, "no bytes to read in %s\n", ArgV[1]);
    return 2;
  }
  std::printf("%zu bytes, ns/byte   %9s %9s %9s %9s %9s\n", Run.size(), "bytes", "utf8", "utf8-repl", "valid", "utf16");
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
    std::printf("%-20s", Kernels->Name);
    for (const TKernel& Kernel : Measured) std::printf(" %9.4f", NanosecondsPerByte(Run, Kernel));
    std::printf("\n");
  }
  return 0;
}
