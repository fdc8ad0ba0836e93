// The file-text engine against the reference model on arbitrary bytes: a header of
// four bytes chooses the position, the block size and the kernel set; the rest is
// the file. Every block size and kernel set must give the model's answer, and an
// ill-formed file must fail exactly where the model fails.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filetext/text_lookup.h"
#include "filetext/text_scan.h"
#include "fuzz/fuzz_support.h"
#include "platform/ansi_decoder.h"
#include "runtime/exceptions.h"
#include "tests/support/reference_text.h"

namespace {

struct TOutcome {
  bool Failed = false;
  std::optional<char16_t> Unit;
  bool operator==(const TOutcome&) const = default;
};

TOutcome Lookup(std::string_view File, std::int64_t Position, std::size_t BlockSize,
                const filetext::TScanKernels& Kernels) {
  TOutcome Outcome;
  const auto Ansi = platform::NewAnsiDecoder();
  filetext::TTextLookup Engine(Position, *Ansi, Kernels);
  try {
    const auto* Bytes = reinterpret_cast<const std::uint8_t*>(File.data());
    for (std::size_t Done = 0; Done < File.size();) {
      const std::size_t Size = std::min(BlockSize, File.size() - Done);
      if (!Engine.Feed(Bytes + Done, Size)) break;
      Done += Size;
    }
    Outcome.Unit = Engine.Finish();
  } catch (const EEncodingError&) {
    Outcome.Failed = true;
  }
  return Outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 4 || Size > 4096) return 0;
  const std::string_view File(reinterpret_cast<const char*>(Data + 4), Size - 4);

  TOutcome Expected;
  std::u16string Text;
  try {
    Text = ReferenceFileText(File);
  } catch (const EEncodingError&) {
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
  FUZZ_CHECK(Lookup(File, Position, BlockSize, Chosen) == Expected);
  FUZZ_CHECK(Lookup(File, Position, File.size() + 1, Chosen) == Expected);
  return 0;
}
