// POSIX has no ANSI code page; Windows-1252 stands in for it, with the table the
// Windows system uses, so every byte decodes.
#include "platform/ansi_decoder.h"

#include "text/cp1252.h"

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

std::unique_ptr<TAnsiDecoder> NewAnsiDecoder() { return std::make_unique<TCp1252Decoder>(); }

}  // namespace platform
