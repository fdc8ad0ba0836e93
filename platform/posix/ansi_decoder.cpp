// POSIX: the locale's character set stands in for the ANSI code page. UTF-8 when
// it is UTF-8; Windows-1252 otherwise, with the table the Windows system uses, so
// every byte decodes.
#include "platform/ansi_decoder.h"

#include "platform/posix/ansi_code_page.h"
#include "text/cp1252.h"
#include "text/text.h"

namespace platform {
namespace {

class TCp1252Decoder : public TAnsiDecoder {
 public:
  const TTable* SingleByteTable() const override { return &Table(); }

  std::size_t Decode(const std::uint8_t* Bytes, std::size_t Size, bool, char16_t* Out) override {
    for (std::size_t i = 0; i < Size; ++i) Out[i] = Table()[Bytes[i]];
    return Size;
  }

 private:
  static const TTable& Table() {
    static const TTable Units = [] {
      TTable Result{};
      for (std::size_t Byte = 0; Byte < Result.size(); ++Byte) {
        Result[Byte] = text::Cp1252ToUnicode(static_cast<std::uint8_t>(Byte));
      }
      return Result;
    }();
    return Units;
  }
};

}  // namespace

std::unique_ptr<TAnsiDecoder> NewAnsiDecoder() {
  if (AnsiCodePageIsUtf8()) return NewUtf8AnsiDecoder();
  return std::make_unique<TCp1252Decoder>();
}

}  // namespace platform
