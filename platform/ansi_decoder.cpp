// The ANSI decoders that are the same on every target.
#include "platform/ansi_decoder.h"

#include "text/cp1252.h"

namespace platform {
namespace {

// Reports only its kind: the inherited null table and the Decode that writes nothing suffice,
// because the file-text engine decodes UTF-8 itself.
class TUtf8AnsiDecoder : public TAnsiDecoder {
 public:
  TAnsiKind Kind() const override { return TAnsiKind::Utf8; }
};

class TCp1252AnsiDecoder : public TAnsiDecoder {
 public:
  TAnsiKind Kind() const override { return TAnsiKind::SingleByte; }
  const TTable* SingleByteTable() const override { return &Table(); }

 private:
  static const TTable& Table() {
    // Built on the first call and then shared by every decoder, so the pointer handed out stays
    // valid after the decoder is gone.
    static const TTable Units = [] {
      TTable Result{};
      // Byte must be wider than eight bits: a std::uint8_t would wrap from 255 to 0 and never
      // reach 256.
      for (std::size_t Byte = 0; Byte < Result.size(); ++Byte) {
        Result[Byte] = text::Cp1252ToUnicode(static_cast<std::uint8_t>(Byte));
      }
      return Result;
    }();
    return Units;
  }
};

}  // namespace

std::size_t TAnsiDecoder::Decode(const std::uint8_t*, std::size_t, bool, char16_t*) { return 0; }

std::unique_ptr<TAnsiDecoder> NewUtf8AnsiDecoder() { return std::make_unique<TUtf8AnsiDecoder>(); }

std::unique_ptr<TAnsiDecoder> NewCp1252AnsiDecoder() { return std::make_unique<TCp1252AnsiDecoder>(); }

}  // namespace platform
