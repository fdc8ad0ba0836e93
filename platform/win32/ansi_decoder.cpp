// Windows: the system's ANSI code page through MultiByteToWideChar. A single-byte
// code page goes through a table built once; a multi-byte one is decoded block by
// block, the bytes of a character that a block cuts off kept for the next block.
// UTF-8 (65001) is the one exception: the file-text engine decodes it itself, as on
// every target.
#include "platform/win32/ansi_decoder.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace platform::win32 {
namespace {

struct TCodePage {
  UINT Id = CP_ACP;
  UINT MaxCharSize = 1;
  bool Lead[256] = {};
  bool HasTable = false;
  TSingleByteTable Table{};
};

TCodePage LoadCodePage(UINT Id) {
  TCodePage Page;
  Page.Id = Id;
  CPINFO Info{};
  if (GetCPInfo(Id, &Info)) {
    Page.MaxCharSize = Info.MaxCharSize;
    for (int i = 0; i + 1 < MAX_LEADBYTES && Info.LeadByte[i] != 0; i += 2) {
      for (unsigned Byte = Info.LeadByte[i]; Byte <= Info.LeadByte[i + 1]; ++Byte) Page.Lead[Byte] = true;
    }
  }
  if (Page.MaxCharSize != 1) return Page;
  char Bytes[256];
  wchar_t Units[256];
  for (int Byte = 0; Byte < 256; ++Byte) Bytes[Byte] = static_cast<char>(Byte);
  if (MultiByteToWideChar(Id, 0, Bytes, 256, Units, 256) != 256) return Page;
  // The fast path counts line breaks and the end of the text by byte value.
  bool Plain = true;
  for (unsigned Byte = 0; Byte < 256; ++Byte) {
    const auto Unit = static_cast<char16_t>(Units[Byte]);
    const bool Special = Byte == 0 || Byte == 10 || Byte == 13;
    const bool SpecialUnit = Unit == 0 || Unit == 10 || Unit == 13;
    if (Special ? Unit != Byte : SpecialUnit) Plain = false;
    Page.Table[Byte] = Unit;
  }
  Page.HasTable = Plain;
  return Page;
}

class TWindowsDecoder : public TMultiByteDecoder {
 public:
  explicit TWindowsDecoder(const TCodePage& Page) : FPage(Page) {}

  std::size_t Decode(const std::uint8_t* Bytes, std::size_t Size, bool Final, char16_t* Out) override {
    FJoined.assign(FKept.begin(), FKept.end());
    if (Size > 0) FJoined.insert(FJoined.end(), Bytes, Bytes + Size);
    const std::size_t End = Final ? FJoined.size() : WholeCharacters();
    FKept.assign(FJoined.begin() + static_cast<std::ptrdiff_t>(End), FJoined.end());
    if (End == 0) return 0;
    const int Count = MultiByteToWideChar(FPage.Id, 0, reinterpret_cast<const char*>(FJoined.data()),
                                          static_cast<int>(End), reinterpret_cast<wchar_t*>(Out),
                                          static_cast<int>(End));
    return Count > 0 ? static_cast<std::size_t>(Count) : 0;
  }

 private:
  // The bytes of FJoined up to the end of its last whole character.
  std::size_t WholeCharacters() const {
    const std::size_t Size = FJoined.size();
    // Double-byte: a lead byte takes the byte after it, whatever that is.
    std::size_t i = 0;
    while (i < Size) i += FPage.Lead[FJoined[i]] ? std::size_t{2} : std::size_t{1};
    return i > Size ? Size - 1 : Size;
  }

  const TCodePage& FPage;
  std::vector<std::uint8_t> FKept;
  std::vector<std::uint8_t> FJoined;
};

}  // namespace

TAnsiCodePage CodePageOf(unsigned CodePage) {
  if (CodePage == CP_UTF8) return TUtf8CodePage{};
  // Kept for the process's life, one per code page asked for: tests ask for a few.
  static std::vector<std::unique_ptr<TCodePage>> Pages;
  auto Found = std::find_if(Pages.begin(), Pages.end(), [CodePage](const auto& Page) { return Page->Id == CodePage; });
  if (Found == Pages.end()) {
    Pages.push_back(std::make_unique<TCodePage>(LoadCodePage(CodePage)));
    Found = std::prev(Pages.end());
  }
  const TCodePage& Page = **Found;
  if (Page.HasTable) return TSingleByteCodePage{Page.Table};
  return std::make_unique<TWindowsDecoder>(Page);
}

}  // namespace platform::win32
