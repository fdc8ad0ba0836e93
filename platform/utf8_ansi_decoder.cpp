// UTF-8 as the ANSI code page, on every target: the one UTF-8 decoder of the
// project, with each maximal ill-formed subpart replaced by U+FFFD.
#include <algorithm>
#include <cstring>

#include "platform/ansi_decoder.h"
#include "text/utf8.h"

namespace platform {
namespace {

class TUtf8AnsiDecoder : public TAnsiDecoder {
 public:
  const TTable* SingleByteTable() const override { return nullptr; }
  bool IsUtf8() const override { return true; }

  std::size_t Decode(const std::uint8_t* Bytes, std::size_t Size, bool Final, char16_t* Out) override {
    std::size_t Count = 0;
    std::size_t i = 0;
    // A sequence that the last block cut off: decoded together with the start of
    // this one. It needs at most three more bytes.
    while (FKeptSize > 0) {
      const std::size_t Take = std::min<std::size_t>(Size - i, sizeof FKept - FKeptSize);
      std::uint8_t Joined[sizeof FKept];
      std::memcpy(Joined, FKept, FKeptSize);
      if (Take > 0) std::memcpy(Joined + FKeptSize, Bytes + i, Take);
      const text::TUtf8Sequence Sequence = text::DecodeUtf8(Joined, FKeptSize + Take);
      if (Sequence.Status == text::TUtf8Status::Incomplete && !Final) {
        std::memcpy(FKept, Joined, FKeptSize + Take);
        FKeptSize += Take;
        return Count;
      }
      Count += Put(Sequence, Out + Count);
      if (Sequence.Length >= FKeptSize) {
        i += Sequence.Length - FKeptSize;
        FKeptSize = 0;
      } else {
        FKeptSize -= Sequence.Length;
        std::memmove(FKept, FKept + Sequence.Length, FKeptSize);
      }
    }
    while (i < Size) {
      const text::TUtf8Sequence Sequence = text::DecodeUtf8(Bytes + i, Size - i);
      if (Sequence.Status == text::TUtf8Status::Incomplete && !Final) {
        FKeptSize = Sequence.Length;
        std::memcpy(FKept, Bytes + i, FKeptSize);
        break;
      }
      Count += Put(Sequence, Out + Count);
      i += Sequence.Length;
    }
    return Count;
  }

 private:
  static std::size_t Put(const text::TUtf8Sequence& Sequence, char16_t* Out) {
    const char32_t Code = Sequence.Status == text::TUtf8Status::Valid ? Sequence.Code : 0xFFFD;
    if (Code < 0x10000) {
      Out[0] = static_cast<char16_t>(Code);
      return 1;
    }
    Out[0] = static_cast<char16_t>(0xD800 + ((Code - 0x10000) >> 10));
    Out[1] = static_cast<char16_t>(0xDC00 + ((Code - 0x10000) & 0x3FF));
    return 2;
  }

  std::uint8_t FKept[4] = {};
  std::size_t FKeptSize = 0;
};

}  // namespace

std::unique_ptr<TAnsiDecoder> NewUtf8AnsiDecoder() { return std::make_unique<TUtf8AnsiDecoder>(); }

}  // namespace platform
