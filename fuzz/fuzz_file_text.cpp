// The file-text engine against the reference model on arbitrary bytes: a header of
// four bytes chooses the position, the block size and the kernel set, and how the
// file is read in parts (threads, part size, where parts begin, and a read fault);
// the rest is the file. Every block size and kernel set must give the model's
// answer, and an ill-formed file must fail exactly where the model fails; read in
// parts, the file gives the model's answer too, and with a read fault the answer or
// failure of the engine that reads in order. Each input is looked up twice: with
// Windows-1252 and with UTF-8 as the ANSI code page. The counting kernels of every
// set also take the file's bytes as one run, against the portable kernels and, for
// UTF-8, against the model's decoding.
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filetext/file_text.h"
#include "filetext/text_lookup.h"
#include "filetext/text_scan.h"
#include "fuzz/fuzz_support.h"
#include "platform/ansi_decoder.h"
#include "runtime/exceptions.h"
#include "tests/support/fake_file.h"
#include "tests/support/reference_text.h"

using filetext::test::TAnsiDecode;
using filetext::test::ReferenceFileText;
using filetext::test::Cp1252Text;
using filetext::test::Utf8AnsiText;
using filetext::test::ReferenceRunUnits;

namespace {

struct TOutcome {
  bool Failed = false;
  std::optional<char16_t> Unit;
  int ReadError = 0;         // the code of a read that failed
  bool OutOfMemory = false;  // a read threw std::bad_alloc
  bool operator==(const TOutcome&) const = default;
};

using TCodePageFactory = platform::TAnsiCodePage (*)();

TOutcome Lookup(std::string_view File, std::int64_t Position, std::size_t BlockSize,
                const filetext::TScanKernels& Kernels, TCodePageFactory CodePage) {
  TOutcome Outcome;
  const platform::TAnsiCodePage Ansi = CodePage();
  filetext::TTextLookup Engine(Position, Ansi, Kernels);
  try {
    const auto* Bytes = reinterpret_cast<const std::uint8_t*>(File.data());
    for (std::size_t Done = 0; Done < File.size();) {
      const std::size_t Size = std::min(BlockSize, File.size() - Done);
      if (!Engine.Feed(Bytes + Done, Size)) break;
      Done += Size;
    }
    Outcome.Unit = Engine.Finish();
  } catch (const runtime::EEncodingError&) {
    Outcome.Failed = true;
  }
  return Outcome;
}

// The lookup of LookupFileText in a fake file with Script, regular when Options has
// threads.
TOutcome LookupInFile(std::string_view File, std::int64_t Position, const filetext::TLookupOptions& Options,
                      platform::test::TFakeFileScript Script, TCodePageFactory CodePage) {
  TOutcome Outcome;
  Script.Regular = Options.Threads > 0;
  platform::test::TFakeFile Fake(std::string(File), Script);
  const platform::TAnsiCodePage Ansi = CodePage();
  try {
    Outcome.Unit = filetext::LookupFileText(Fake, Ansi, Position, Options);
  } catch (const runtime::EEncodingError&) {
    Outcome.Failed = true;
  } catch (const EInOutError& Error) {
    Outcome.ReadError = Error.ErrorCode();
  } catch (const std::bad_alloc&) {
    Outcome.OutOfMemory = true;
  }
  return Outcome;
}

// Read in parts as the header says: without a fault the model's answer, with one the
// answer or failure of the engine that reads in order.
void CheckParts(const std::uint8_t* Data, std::string_view File, std::int64_t Position, const TOutcome& Expected,
                const filetext::TScanKernels& Kernels, TCodePageFactory CodePage) {
  filetext::TLookupOptions Options;
  Options.Kernels = &Kernels;
  Options.BlockSize = std::size_t{1} + Data[2] % 67;
  Options.Threads = 1 + (Data[3] >> 4) % 4;
  Options.PartSize = 1 + (Data[0] + Data[2] / 67) % 23;
  Options.PartsAfter = Data[1] % 16;
  platform::test::TFakeFileScript Script;
  using platform::test::TReadFault;
  static constexpr TReadFault kFaults[] = {TReadFault::None, TReadFault::Error, TReadFault::End, TReadFault::Throws};
  Script.Fault = kFaults[Data[3] >> 6];
  Script.FaultCode = 23;
  Script.FaultAt = (7u * Data[0] + Data[1]) % (File.size() + 1);
  Script.FaultLength = Data[1] % 2 == 0 ? UINT64_MAX : 1 + Data[1] % 5;
  filetext::TLookupOptions InOrder = Options;
  InOrder.Threads = 0;
  const TOutcome Parts = LookupInFile(File, Position, Options, Script, CodePage);
  FUZZ_CHECK(Parts == (Script.Fault == TReadFault::None ? Expected : LookupInFile(File, Position, InOrder, Script, CodePage)));
}

void Check(const std::uint8_t* Data, std::string_view File, const TAnsiDecode& AnsiText, TCodePageFactory CodePage) {
  TOutcome Expected;
  std::u16string Text;
  try {
    Text = ReferenceFileText(File, AnsiText);
  } catch (const runtime::EEncodingError&) {
    Expected.Failed = true;
  }
  // Positions from 0 to a little past the end of the text.
  const std::int64_t Position = (Data[0] | (Data[1] << 8)) % static_cast<std::int64_t>(Text.size() + 4);
  if (!Expected.Failed && Position >= 1 && static_cast<std::size_t>(Position) <= Text.size()) {
    Expected.Unit = Text[static_cast<std::size_t>(Position - 1)];
  }

  const std::size_t BlockSize = std::size_t{1} + Data[2] % 67;
  const std::vector<const filetext::TScanKernels*> Kernels = filetext::AvailableScanKernels();
  const filetext::TScanKernels& Chosen = *Kernels[Data[3] % Kernels.size()];
  FUZZ_CHECK(Lookup(File, Position, BlockSize, Chosen, CodePage) == Expected);
  FUZZ_CHECK(Lookup(File, Position, File.size() + 1, Chosen, CodePage) == Expected);
  CheckParts(Data, File, Position, Expected, Chosen, CodePage);
}

// A kernel's count against the model's: std::nullopt when the run holds U+0000.
bool SameCount(const std::optional<std::uint64_t>& Expected, const filetext::TRunCount& Got) {
  return Expected ? !Got.HasNul && Got.Units == *Expected : Got.HasNul;
}

bool SameCount(const filetext::TRunCount& Expected, const filetext::TRunCount& Got) {
  return Expected.HasNul == Got.HasNul && (Expected.HasNul || Expected.Units == Got.Units);
}

void CheckKernels(std::string_view Run, bool PrevCR) {
  const auto* Data = reinterpret_cast<const std::uint8_t*>(Run.data());
  const std::size_t Size = Run.size();
  bool WellFormed = true;
  try {
    ReferenceFileText("\xEF\xBB\xBF" + std::string(Run), Cp1252Text);
  } catch (const runtime::EEncodingError&) {
    WellFormed = false;
  }
  const std::optional<std::uint64_t> Replaced = ReferenceRunUnits(Utf8AnsiText(Run), PrevCR);
  const filetext::TScanKernels& Portable = filetext::PortableScanKernels();
  for (const filetext::TScanKernels* Kernels : filetext::AvailableScanKernels()) {
    FUZZ_CHECK(SameCount(Replaced, Kernels->CountUtf8Replacing(Data, Size, PrevCR)));
    const filetext::TRunCount Strict = Kernels->CountUtf8(Data, Size, PrevCR);
    FUZZ_CHECK(Strict.Valid == WellFormed);
    FUZZ_CHECK(Kernels->ValidUtf8(Data, Size) == WellFormed);
    if (WellFormed) FUZZ_CHECK(SameCount(Replaced, Strict));
    FUZZ_CHECK(SameCount(Portable.CountBytes(Data, Size, PrevCR), Kernels->CountBytes(Data, Size, PrevCR)));
    for (const bool BigEndian : {false, true}) {
      FUZZ_CHECK(SameCount(Portable.CountUnits16(Data, Size / 2, BigEndian, PrevCR),
                           Kernels->CountUnits16(Data, Size / 2, BigEndian, PrevCR)));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 4 || Size > 4096) return 0;
  const std::string_view File(reinterpret_cast<const char*>(Data + 4), Size - 4);
  Check(Data, File, Cp1252Text, platform::Cp1252AnsiCodePage);
  Check(Data, File, Utf8AnsiText, [] { return platform::TAnsiCodePage{platform::TUtf8CodePage{}}; });
  CheckKernels(File, (Data[3] & 0x80) != 0);
  return 0;
}
