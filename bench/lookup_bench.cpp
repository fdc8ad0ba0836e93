// Benchmark driver for the file lookup: prints the code unit at a position of a
// file's text, as the program finds it, without banner and report.
//
//   lookup_bench FILE POSITION [kernels=NAME] [block=BYTES] [ansi=utf8] [threads=N]
//                [after=BYTES] [part=BYTES] [perthread=PARTS]
//   lookup_bench FILE read [threads=N] [part=BYTES]
//
// Prints the unit in decimal, "-" when the text is shorter, or the failure.
// "kernels=" picks a kernel set by name (portable, avx2, avx512) instead of the
// fastest the processor runs; "block=" sets the size of each read; "ansi=utf8"
// decodes a file without mark as UTF-8 whatever the locale says (the locales of
// the build machine may not load under an emulator). "threads=" sets the threads
// that read parts (0: the file is read in order alone; default as the program, by
// the processors the process may run on), "after=" the bytes read in order before
// parts, "part=" the size of a part, "perthread=" the parts that may be needed for
// each thread started. With "read" in place of the position it only
// reads the whole file in parts at their offsets, as the lookup's threads do, and
// counts nothing: the bound that reading alone sets. It prints the bytes read.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "filetext/file_text.h"
#include "filetext/read_block.h"
#include "filetext/text_scan.h"
#include "platform/ansi_decoder.h"
#include "platform/system.h"
#include "runtime/exceptions.h"
#include "text/utf8.h"

namespace {

// The number after an option's name, as a size of this build (32 bits wide on a
// 32-bit processor).
std::size_t SizeAfter(const std::string& Argument, std::size_t NameLength) {
  return static_cast<std::size_t>(std::strtoull(Argument.c_str() + NameLength, nullptr, 10));
}

// Reads all of File in parts of PartSize bytes on Threads threads and the calling
// one, each part taken by the next thread free, and returns the bytes read.
std::uint64_t ReadInParts(platform::TFile& File, std::size_t Threads, std::size_t PartSize) {
  const std::optional<platform::TFileExtent> Extent = File.Extent();
  if (!Extent) return 0;
  const std::uint64_t Size = Extent->Size;
  std::atomic<std::uint64_t> Next{0};
  std::atomic<std::uint64_t> Read{0};
  const auto Work = [&](platform::TFileReader& Reader) {
    const filetext::TReadBlock Buffer = filetext::NewReadBlock(PartSize);
    for (std::uint64_t At; (At = PartSize * Next++) < Size;) {
      std::size_t Got = 0;
      if (!Reader.ReadAt(At, Buffer.get(), PartSize, Got).IsDone()) return;
      Read += Got;
    }
  };
  std::vector<std::unique_ptr<platform::TFileReader>> Readers;
  for (std::size_t k = 0; k <= Threads; ++k) {
    platform::TOpenedReader Opened = File.OpenReader();
    if (!Opened.IsDone()) return 0;
    Readers.push_back(std::move(Opened.Value));
  }
  std::vector<std::thread> Started;
  for (std::size_t k = 1; k <= Threads; ++k) Started.emplace_back(Work, std::ref(*Readers[k]));
  Work(*Readers[0]);
  for (std::thread& Thread : Started) Thread.join();
  return Read;
}

}  // namespace

int main(int ArgC, char** ArgV) {
  if (ArgC < 3) {
    std::fprintf(stderr,
                 "usage: %s FILE POSITION [kernels=NAME] [block=BYTES] [ansi=utf8] [threads=N] [after=BYTES]"
                 " [part=BYTES] [perthread=PARTS]\n",
                 ArgV[0]);
    return 2;
  }
  platform::InitProcess(ArgC, ArgV);
  filetext::TLookupOptions Options;
  Options.Threads = filetext::PartThreads(platform::RealSystem().UsableProcessors());
  platform::TAnsiCodePage Ansi = platform::RealSystem().AnsiCodePage();
  for (int i = 3; i < ArgC; ++i) {
    const std::string Argument = ArgV[i];
    if (Argument.rfind("kernels=", 0) == 0) {
      for (const filetext::TScanKernels* Kernels : filetext::AvailableScanKernels()) {
        if (Argument.substr(8) == Kernels->Name) Options.Kernels = Kernels;
      }
      if (Options.Kernels == nullptr) {
        std::fprintf(stderr, "no kernels %s on this processor\n", Argument.c_str() + 8);
        return 2;
      }
    }
    if (Argument.rfind("block=", 0) == 0) Options.BlockSize = SizeAfter(Argument, 6);
    if (Argument.rfind("threads=", 0) == 0) Options.Threads = SizeAfter(Argument, 8);
    if (Argument.rfind("after=", 0) == 0) Options.PartsAfter = std::strtoull(Argument.c_str() + 6, nullptr, 10);
    if (Argument.rfind("part=", 0) == 0) Options.PartSize = SizeAfter(Argument, 5);
    if (Argument.rfind("perthread=", 0) == 0) Options.PartsPerThread = SizeAfter(Argument, 10);
    if (Argument == "ansi=utf8") Ansi = platform::TUtf8CodePage{};
  }
  const platform::TOpenedFile Opened =
      platform::RealSystem().OpenFile(text::Utf8ToUtf16Lossless(ArgV[1]));
  if (!Opened.IsDone()) {
    std::printf("cannot open %s: error %d\n", ArgV[1], Opened.Code);
    return 1;
  }
  platform::TFile& File = *Opened.Value;
  if (std::string(ArgV[2]) == "read") {
    std::printf("%llu\n", static_cast<unsigned long long>(ReadInParts(File, Options.Threads, Options.PartSize)));
    return 0;
  }
  try {
    const std::optional<char16_t> Unit =
        filetext::LookupFileText(File, Ansi, std::strtoll(ArgV[2], nullptr, 10), Options);
    if (Unit) {
      std::printf("%u\n", static_cast<unsigned>(*Unit));
    } else {
      std::printf("-\n");
    }
  } catch (const Exception& Failure) {
    std::printf("%s: %s\n", text::Utf16ToUtf8(Failure.ClassName()).c_str(),
                text::Utf16ToUtf8(Failure.Message()).c_str());
    return 1;
  }
  return 0;
}
