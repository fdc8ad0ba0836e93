#include "filetext/text_lookup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filetext/engine_test_support.h"

using namespace filetext;
using namespace filetext::test;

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
        ExpectEngineMatchesModel(Data, Model, Positions, NewCp1252);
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
    ExpectEngineMatchesModel(Data, Model, Inputs.Positions(Model.Text.size()), NewToyDbcs);
    if (HasFailure()) return;
  }
}

// Counting goes on past 4 Gi code units; the same block is fed again and again.
TEST(FileTextLookup, CountsPositionsBeyondFourGigaUnits) {
  std::string Block;
  while (Block.size() < (1u << 20)) Block += std::string(62, 'x') + "\r\n";
  const auto* Data = reinterpret_cast<const std::uint8_t*>(Block.data());
  const std::int64_t Position = (std::int64_t{1} << 32) + 64;  // the LF at the end of a line
  TCp1252Decoder Ansi;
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
