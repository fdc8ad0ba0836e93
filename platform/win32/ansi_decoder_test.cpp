#include "platform/win32/ansi_decoder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::win32::test {

namespace {

std::u16string DecodeInBlocks(TAnsiDecoder& Decoder, std::string_view Bytes, std::size_t BlockSize) {
  std::u16string Text;
  std::vector<char16_t> Out;
  for (std::size_t i = 0; i < Bytes.size(); i += BlockSize) {
    const std::size_t Size = std::min(BlockSize, Bytes.size() - i);
    Out.resize(Size + TAnsiDecoder::kMaxKept);
    const std::size_t Count =
        Decoder.Decode(reinterpret_cast<const std::uint8_t*>(Bytes.data() + i), Size, false, Out.data());
    Text.append(Out.data(), Count);
  }
  Out.resize(TAnsiDecoder::kMaxKept);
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
      const std::unique_ptr<TAnsiDecoder> Decoder = NewCodePageDecoder(Case.CodePage);
      EXPECT_EQ(Decoder->SingleByteTable(), nullptr);
      EXPECT_EQ(DecodeInBlocks(*Decoder, Case.Bytes, BlockSize), Whole);
    }
  }
}

TEST(WindowsAnsiDecoder, SingleByteCodePageGoesThroughItsTable) {
  const std::unique_ptr<TAnsiDecoder> Decoder = NewCodePageDecoder(1252);
  const TAnsiDecoder::TTable* Table = Decoder->SingleByteTable();
  ASSERT_NE(Table, nullptr);
  EXPECT_EQ((*Table)[0x80], u'\u20AC');
  EXPECT_EQ((*Table)[0x81], u'\u0081');
  EXPECT_EQ((*Table)[0xC4], u'\u00C4');
  EXPECT_EQ((*Table)[13], u'\r');
}

// Each code page says its kind: a single-byte one goes through its table, a
// multi-byte one through Decode, and UTF-8 (65001) is the engine's own UTF-8 mode,
// the same on every target, not MultiByteToWideChar.
TEST(WindowsAnsiDecoder, EachCodePageSaysItsKind) {
  EXPECT_EQ(NewCodePageDecoder(1252)->Kind(), TAnsiKind::SingleByte);
  EXPECT_EQ(NewCodePageDecoder(932)->Kind(), TAnsiKind::MultiByte);
  EXPECT_EQ(NewCodePageDecoder(932)->SingleByteTable(), nullptr);
  EXPECT_EQ(NewCodePageDecoder(65001)->Kind(), TAnsiKind::Utf8);
  EXPECT_EQ(NewCodePageDecoder(65001)->SingleByteTable(), nullptr);
}

}  // namespace platform::win32::test
