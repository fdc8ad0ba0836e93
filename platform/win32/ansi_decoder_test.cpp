#include "platform/win32/ansi_decoder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::win32::test {

namespace {

std::u16string DecodeInBlocks(TMultiByteDecoder& Decoder, std::string_view Bytes, std::size_t BlockSize) {
  std::u16string Text;
  std::vector<char16_t> Out;
  for (std::size_t i = 0; i < Bytes.size(); i += BlockSize) {
    const std::size_t Size = std::min(BlockSize, Bytes.size() - i);
    Out.resize(Size + TMultiByteDecoder::kMaxKept);
    const std::size_t Count =
        Decoder.Decode(reinterpret_cast<const std::uint8_t*>(Bytes.data() + i), Size, false, Out.data());
    Text.append(Out.data(), Count);
  }
  Out.resize(TMultiByteDecoder::kMaxKept);
  Text.append(Out.data(), Decoder.Decode(nullptr, 0, true, Out.data()));
  return Text;
}

std::u16string DecodeAtOnce(unsigned CodePage, std::string_view Bytes) {
  std::vector<wchar_t> Units(Bytes.size() + 1);
  const int Count = MultiByteToWideChar(CodePage, 0, Bytes.data(), static_cast<int>(Bytes.size()), Units.data(),
                                        static_cast<int>(Units.size()));
  std::u16string Text;
  for (int i = 0; i < Count; ++i) Text += static_cast<char16_t>(Units[static_cast<std::size_t>(i)]);
  return Text;
}

}  // namespace

// Wherever the blocks end, the text is the one that decoding the whole file at once gives.
TEST(WindowsAnsiDecoder, MultiByteCodePagesDecodeAsInOnePiece) {
  const struct {
    unsigned CodePage;
    std::string Bytes;
  } Cases[] = {
      // Shift-JIS: second bytes inside the lead range (88 9F), a backslash as second
      // byte (83 5C), a lead before CR, a lead alone at the end.
      {932, "\x93\xFA\x96\x7B\x8C\xEA\r\n\x88\x9F\x88\x9F \x82\xA0 abc \x83\x41\x83\x5C\x81\r\n\x81"},
      // GBK.
      {936, "\xD6\xD0\xCE\xC4\r\n\x81\x40\x81\x80 x \xFE\x4F\xB0"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.CodePage);
    const std::u16string Whole = DecodeAtOnce(Case.CodePage, Case.Bytes);
    for (std::size_t BlockSize = 1; BlockSize <= 8; ++BlockSize) {
      SCOPED_TRACE(BlockSize);
      const TAnsiCodePage CodePage = CodePageOf(Case.CodePage);
      const auto* Decoder = std::get_if<std::unique_ptr<TMultiByteDecoder>>(&CodePage);
      ASSERT_NE(Decoder, nullptr);
      EXPECT_EQ(DecodeInBlocks(**Decoder, Case.Bytes, BlockSize), Whole);
    }
  }
}

TEST(WindowsAnsiDecoder, SingleByteCodePageGoesThroughItsTable) {
  const TAnsiCodePage CodePage = CodePageOf(1252);
  const auto* SingleByte = std::get_if<TSingleByteCodePage>(&CodePage);
  ASSERT_NE(SingleByte, nullptr);
  EXPECT_EQ(SingleByte->Table[0x80], u'\u20AC');
  EXPECT_EQ(SingleByte->Table[0x81], u'\u0081');
  EXPECT_EQ(SingleByte->Table[0xC4], u'\u00C4');
  EXPECT_EQ(SingleByte->Table[13], u'\r');
}

// Each code page is of its kind: a single-byte one goes through its table, a
// multi-byte one through its decoder, and UTF-8 (65001) is the engine's own UTF-8
// mode, the same on every target, not MultiByteToWideChar.
TEST(WindowsAnsiDecoder, EachCodePageIsOfItsKind) {
  EXPECT_TRUE(std::holds_alternative<TSingleByteCodePage>(CodePageOf(1252)));
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<TMultiByteDecoder>>(CodePageOf(932)));
  EXPECT_TRUE(std::holds_alternative<TUtf8CodePage>(CodePageOf(65001)));
}

}  // namespace platform::win32::test
