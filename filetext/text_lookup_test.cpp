#include "filetext/text_lookup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/engine_test_support.h"

namespace filetext::test {

TEST(FileTextLookup, AgreesWithTheModelOnGeneratedFiles) {
  for (unsigned Seed = 1; Seed <= 5; ++Seed) {
    TInputs Inputs(Seed);
    for (int Round = 0; Round < 30; ++Round) {
      const std::size_t Size = Inputs.Length();
      const std::string Files[] = {
          Inputs.Ansi(Size),
          Inputs.Utf8(Size, Inputs.Below(4) == 0),
          Inputs.Utf16(Size, false),
          Inputs.Utf16(Size, true),
          Inputs.Random(Size),
      };
      for (const std::string& Data : Files) {
        const TModel Model = ModelOf(Data, Cp1252Text);
        const std::vector<std::int64_t> Positions =
            Model.Fails ? std::vector<std::int64_t>{1, 2, 1000} : Inputs.Positions(Model.Text.size());
        ExpectEngineMatchesModel(Data, Model, Positions, Cp1252CodePage);
        if (HasFailure()) return;
      }
    }
  }
}

TEST(FileTextLookup, MultiByteCodePageKeepsCharactersWholeAcrossBlocks) {
  TInputs Inputs(77);
  for (int Round = 0; Round < 120; ++Round) {
    const std::string Data = Inputs.Dbcs(Inputs.Length());
    const TModel Model = ModelOf(Data, ToyDbcsText);
    ExpectEngineMatchesModel(Data, Model, Inputs.Positions(Model.Text.size()), ToyDbcsCodePage);
    if (HasFailure()) return;
  }
}

// Counting goes on past 4 Gi code units; the same block is fed again and again.
TEST(FileTextLookup, CountsPositionsBeyondFourGigaUnits) {
  std::string Block;
  while (Block.size() < (1u << 20)) Block += std::string(62, 'x') + "\r\n";
  const auto* Data = reinterpret_cast<const std::uint8_t*>(Block.data());
  const std::int64_t Position = (std::int64_t{1} << 32) + 64;  // the LF at the end of a line
  const platform::TAnsiCodePage Ansi = Cp1252CodePage();
  TTextLookup Lookup(Position, Ansi);
  std::int64_t Fed = 0;
  bool More = true;
  while (More && Fed <= Position) {
    More = Lookup.Feed(Data, Block.size());
    Fed += static_cast<std::int64_t>(Block.size());
  }
  EXPECT_FALSE(More);
  EXPECT_EQ(Fed, (std::int64_t{1} << 32) + static_cast<std::int64_t>(Block.size()));
  EXPECT_EQ(Lookup.Finish(), u'\n');
}

// UTF-8 as the ANSI code page: files without mark never fail; the model decodes
// them all at once, the engine block by block with every kernel set.
TEST(FileTextLookup, Utf8AnsiAgreesWithTheModelOnGeneratedFiles) {
  for (unsigned Seed = 1; Seed <= 5; ++Seed) {
    TInputs Inputs(100 + Seed);
    for (int Round = 0; Round < 30; ++Round) {
      const std::size_t Size = Inputs.Length();
      const std::string Files[] = {
          Inputs.Utf8WithoutMark(Size, 0),
          Inputs.Utf8WithoutMark(Size, 6),
          Inputs.Ansi(Size),
          Inputs.Random(Size),
          Inputs.Utf8(Size, Inputs.Below(4) == 0),
      };
      for (const std::string& Data : Files) {
        const TModel Model = ModelOf(Data, Utf8AnsiText);
        const std::vector<std::int64_t> Positions =
            Model.Fails ? std::vector<std::int64_t>{1, 2, 1000} : Inputs.Positions(Model.Text.size());
        ExpectEngineMatchesModel(Data, Model, Positions, Utf8CodePage);
        if (HasFailure()) return;
      }
    }
  }
}

// UTF-8 as the ANSI code page with each kind of ill-formed sequence, and well-formed
// ones at the edges of the ranges, at every offset of two vectors of the widest
// kernels, in legacy Windows-1252 text and in UTF-8 text, read in blocks whose ends
// fall before, inside and after it.
TEST(FileTextLookup, Utf8AnsiFaultsAtEveryOffsetAndAcrossBlocks) {
  const std::string Fillers[] = {
      "Gr\xFC\xDF" "e aus K\xF6ln, \x84Zitat\x93 f\xFCr 5 \x80\r\n",
      "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 \xE2\x82\xAC\n",
  };
  const std::size_t BlockSizes[] = {7, 64, std::size_t{1} << 30};
  for (const std::string& Filler : Fillers) {
    std::string Background;
    while (Background.size() < 300) Background += Filler;
    for (const std::string& Piece : Utf8Pieces()) {
      for (std::size_t Offset = 0; Offset <= 140; ++Offset) {
        const std::string Prefix = Background.substr(0, Offset);
        const std::string Data = Prefix + Piece + Background.substr(Offset, 90);
        const TModel Model = ModelOf(Data, Utf8AnsiText);
        // Positions around the piece and at the end.
        const auto At = static_cast<std::int64_t>(ReferenceFileText(Prefix + "x", Utf8AnsiText).size()) - 2;
        const auto Size = static_cast<std::int64_t>(Model.Text.size());
        const std::int64_t Positions[] = {At - 1, At, At + 1, At + 2, At + 3, At + 4, Size, Size + 1};
        for (const TScanKernels* Kernels : AllKernels()) {
          for (const std::size_t BlockSize : BlockSizes) {
            for (const std::int64_t Position : Positions) {
              ASSERT_EQ(EngineAt(Data, Position, BlockSize, *Kernels, Utf8CodePage), Model.At(Position))
                  << Kernels->Name << ", blocks of " << BlockSize << ", position " << Position
                  << "\nbytes: " << Printable(Data);
            }
          }
        }
      }
    }
  }
}

// Whole texts, checked at every position with every block size up to past the file,
// so that each sequence, ill-formed part and line break meets a block boundary at
// every one of its bytes.
TEST(FileTextLookup, Utf8AnsiWorkedExamples) {
  const struct {
    std::string Data;
    std::u16string Text;
  } Cases[] = {
      {"Gr\xC3\xBC\xC3\x9F" "e\r\nZ", u"Grüße\r\nZ\r\n"},
      {"\xE2\x82\xAC" "x", u"€x\r\n"},
      // A surrogate pair: its two units at neighbouring positions.
      {"a\xF0\x9F\x98\x80" "b", u"a\U0001F600b\r\n"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF\r\n"},
      // Each maximal ill-formed subpart is one U+FFFD.
      {"a\xF0\x9F\x41", u"a\uFFFDA\r\n"},
      {"\xF0\x9F\x98" "b", u"\uFFFDb\r\n"},
      {"\xE2\x82\xE2\x82\xAC", u"\uFFFD€\r\n"},
      {"\x80\xBF", u"\uFFFD\uFFFD\r\n"},
      {"\xC0\xAF", u"\uFFFD\uFFFD\r\n"},
      {"\xC1\xBF", u"\uFFFD\uFFFD\r\n"},
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD\r\n"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD\r\n"},
      {"\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\r\n"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\r\n"},
      {"\xF5\x80\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD\r\n"},
      {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\r\n"},
      {"1252: \xE4\xF6\xFC", u"1252: \uFFFD\uFFFD\uFFFD\r\n"},
      // A sequence that the end of the file cuts off.
      {"ab\xE2\x82", u"ab\uFFFD\r\n"},
      {"\xF0\x9F\x98", u"\uFFFD\r\n"},
      // Line breaks end an ill-formed part and keep their rules.
      {"\xE2\x82\r\nx", u"\uFFFD\r\nx\r\n"},
      {"\xC3\n\r\xC3", u"\uFFFD\r\n\r\n\uFFFD\r\n"},
      {"a\r\rb\n\rc", u"a\r\n\r\nb\r\n\r\nc\r\n"},
      // The text ends at U+0000, also right after an ill-formed part.
      {Bytes({"ab\0\xFF", 4}), u"ab\r\n"},
      {Bytes({"\xE2\x82\0x", 4}), u"\uFFFD\r\n"},
      // Shorter than a mark, or a mark's start that goes on otherwise: no mark.
      {"\xEF\xBB", u"\uFFFD\r\n"},
      {"\xEF\xBB" "x", u"\uFFFDx\r\n"},
      {"\xEF\xBB\xBE", u"\uFEFE\r\n"},
      {"\xFE", u"\uFFFD\r\n"},
      // A mark still chooses its encoding.
      {"\xEF\xBB\xBF\xC3\x84", u"\u00C4\r\n"},
      {Bytes({"\xFF\xFE\x41\x00", 4}), u"A\r\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Printable(Case.Data));
    EXPECT_EQ(ReferenceFileText(Case.Data, Utf8AnsiText), Case.Text);
    const TModel Model{false, Case.Text};
    for (const TScanKernels* Kernels : AllKernels()) {
      for (std::size_t BlockSize = 1; BlockSize <= Case.Data.size() + 1; ++BlockSize) {
        for (std::int64_t Position = 0; Position <= static_cast<std::int64_t>(Case.Text.size()) + 1; ++Position) {
          EXPECT_EQ(EngineAt(Case.Data, Position, BlockSize, *Kernels, Utf8CodePage), Model.At(Position))
              << Kernels->Name << ", blocks of " << BlockSize << ", position " << Position;
        }
      }
    }
  }
}

// Without mark the answer is certain once the position is reached, so reading stops
// there, also inside a file with ill-formed bytes further on; with a UTF-8 mark the
// file is read to its end.
TEST(FileTextLookup, Utf8AnsiStopsReadingAtThePosition) {
  const struct {
    std::string Data;
    std::int64_t Position;
    std::size_t BytesNeeded;  // fed one at a time
  } Cases[] = {
      {"Gr\xC3\xBC\xC3\x9F" "e\xFF", 3, 4},
      {"a\xF0\x9F\x98\x80" "b\xFF", 2, 5},   // the high surrogate needs the whole sequence
      {"a\xF0\x9F\x98\x80" "b\xFF", 3, 5},
      {"a\xF0\x9F\x41\xFF", 2, 4},            // the U+FFFD is certain at the byte after it
      {"ab\r\n\xFF", 3, 3},                    // a CR counts as CR LF
      {"ab\xE2\x82", 3, 4},                    // cut off by the end: only the end decides
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Printable(Case.Data));
    for (const TScanKernels* Kernels : AllKernels()) {
      const platform::TAnsiCodePage Ansi = Utf8CodePage();
      TTextLookup Lookup(Case.Position, Ansi, *Kernels);
      std::size_t Fed = 0;
      while (Fed < Case.Data.size() && Lookup.Feed(reinterpret_cast<const std::uint8_t*>(Case.Data.data()) + Fed, 1)) {
        ++Fed;
      }
      EXPECT_EQ(Fed + (Fed < Case.Data.size() ? 1 : 0), Case.BytesNeeded) << Kernels->Name;
      const std::u16string Text = ReferenceFileText(Case.Data, Utf8AnsiText);
      EXPECT_EQ(Lookup.Finish(), Text[static_cast<std::size_t>(Case.Position - 1)]) << Kernels->Name;
    }
  }
}

// After a UTF-8 mark the load fails at the block whose bytes first show a sequence
// ill-formed, a sequence that the block's end cuts off too: before a read of the
// next block could fail, wherever the blocks end.
TEST(FileTextLookup, Utf8FailsAtTheFirstBytesThatShowASequenceIllFormed) {
  const struct {
    std::string Data;
    std::size_t FailsAt;  // bytes fed one at a time, up to and with the one that fails
  } Cases[] = {
      {"\xEF\xBB\xBF" "a\xF0\x03", 6},   // a lead followed by ASCII
      {"\xEF\xBB\xBF" "a\xF0\x80", 6},   // F0 takes 90..BF only
      {"\xEF\xBB\xBF" "a\xE0\x9F", 6},   // E0 takes A0..BF only
      {"\xEF\xBB\xBF" "a\xED\xA0", 6},   // a surrogate
      {"\xEF\xBB\xBF" "a\xF4\x8F\xBF\xC3", 8},
      {"\xEF\xBB\xBF" "a\xC3\xA4\xF5", 7},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Printable(Case.Data));
    for (const TScanKernels* Kernels : AllKernels()) {
      const platform::TAnsiCodePage Ansi = Cp1252CodePage();
      TTextLookup Lookup(1, Ansi, *Kernels);
      const auto* Bytes = reinterpret_cast<const std::uint8_t*>(Case.Data.data());
      for (std::size_t Fed = 0; Fed + 1 < Case.FailsAt; ++Fed) Lookup.Feed(Bytes + Fed, 1);
      EXPECT_THROW(Lookup.Feed(Bytes + Case.FailsAt - 1, 1), runtime::EEncodingError) << Kernels->Name;
      // All of it in one block: the cut-off sequence at its end fails too.
      TTextLookup Whole(1, Ansi, *Kernels);
      EXPECT_THROW(Whole.Feed(Bytes, Case.FailsAt), runtime::EEncodingError) << Kernels->Name;
    }
  }
}

}  // namespace filetext::test
