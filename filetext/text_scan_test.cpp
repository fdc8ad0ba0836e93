#include "filetext/text_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "filetext/text_scan_bytes.h"
#include "tests/support/engine_test_support.h"

namespace filetext::test {

namespace {

std::vector<std::pair<const TScanKernels*, bool>> VectorCases() {
  std::vector<std::pair<const TScanKernels*, bool>> Cases;
  for (const TScanKernels* Kernels : AllKernels()) {
    if (Kernels == &PortableScanKernels()) continue;
    Cases.emplace_back(Kernels, false);
    Cases.emplace_back(Kernels, true);
  }
  return Cases;
}

void ExpectSameCount(const TRunCount& Expected, const TRunCount& Got) {
  EXPECT_EQ(Expected.HasNul, Got.HasNul);
  if (!Expected.HasNul) {
    EXPECT_EQ(Expected.Units, Got.Units);
  }
}

// A kernel's count against the model's: std::nullopt when the run holds U+0000.
void ExpectModelCount(const std::optional<std::uint64_t>& Expected, const TRunCount& Got) {
  EXPECT_EQ(Got.HasNul, !Expected.has_value());
  if (Expected) {
    EXPECT_EQ(Got.Units, *Expected);
  }
}

bool WellFormedUtf8(const std::string& Run) {
  try {
    ReferenceFileText("\xEF\xBB\xBF" + Run);
    return true;
  } catch (const runtime::EEncodingError&) {
    return false;
  }
}

// Both UTF-8 counts of every kernel set against the model: the replacing one on any
// run, the strict one's verdict on any run and its count on well-formed ones.
void ExpectUtf8CountsOfTheModel(const std::string& Run) {
  const auto* Data = reinterpret_cast<const std::uint8_t*>(Run.data());
  const bool WellFormed = WellFormedUtf8(Run);
  for (const bool PrevCR : {false, true}) {
    const std::optional<std::uint64_t> Expected = ReferenceRunUnits(Utf8AnsiText(Run), PrevCR);
    for (const TScanKernels* Kernels : AllKernels()) {
      SCOPED_TRACE(std::string(Kernels->Name) + ": " + Printable(Run) + (PrevCR ? " after CR" : ""));
      const TRunCount Replacing = Kernels->CountUtf8Replacing(Data, Run.size(), PrevCR);
      EXPECT_TRUE(Replacing.Valid);
      ExpectModelCount(Expected, Replacing);
      const TRunCount Strict = Kernels->CountUtf8(Data, Run.size(), PrevCR);
      EXPECT_EQ(Strict.Valid, WellFormed);
      EXPECT_EQ(Kernels->ValidUtf8(Data, Run.size()), WellFormed);
      if (WellFormed) ExpectModelCount(Expected, Strict);
    }
  }
}

}  // namespace

// The vector kernels against the portable ones on raw runs of every length and start.
TEST(ScanKernels, VectorKernelsAgreeWithPortableOnes) {
  if (AllKernels().size() == 1) GTEST_SKIP() << "no vector kernels on this processor";
  const TScanKernels& Portable = PortableScanKernels();
  TInputs Inputs(5);
  std::vector<std::string> Runs;
  for (int k = 0; k < 300; ++k) {
    const std::size_t Size = Inputs.Below(k < 200 ? 130 : 5000);
    Runs.push_back(Inputs.Utf8(Size, Inputs.Below(3) == 0).substr(3));
    Runs.push_back(Inputs.Utf8WithoutMark(Size, 8));
    Runs.push_back(Inputs.Random(Size));
    Runs.push_back(Inputs.Ansi(Size));
  }
  // Long enough for every counter to be summed up more than once.
  Runs.push_back(Inputs.Utf16(5 << 20, false).substr(2));
  Runs.push_back(std::string(3 << 20, '\r'));
  Runs.push_back(Inputs.Utf8WithoutMark(1 << 20, 200));
  for (const std::string& Run : Runs) {
    const auto* Data = reinterpret_cast<const std::uint8_t*>(Run.data());
    for (const auto& [Vector, PrevCR] : VectorCases()) {
      SCOPED_TRACE(std::string(Vector->Name) + ": " + Printable(Run) + (PrevCR ? " after CR" : ""));
      ExpectSameCount(Portable.CountBytes(Data, Run.size(), PrevCR), Vector->CountBytes(Data, Run.size(), PrevCR));

      const TRunCount Utf8[] = {Portable.CountUtf8(Data, Run.size(), PrevCR),
                                Vector->CountUtf8(Data, Run.size(), PrevCR)};
      ASSERT_EQ(Utf8[0].Valid, Utf8[1].Valid);
      EXPECT_EQ(Vector->ValidUtf8(Data, Run.size()), Utf8[0].Valid);
      if (Utf8[0].Valid) ExpectSameCount(Utf8[0], Utf8[1]);
      ExpectSameCount(Portable.CountUtf8Replacing(Data, Run.size(), PrevCR),
                      Vector->CountUtf8Replacing(Data, Run.size(), PrevCR));

      for (const bool BigEndian : {false, true}) {
        ExpectSameCount(Portable.CountUnits16(Data, Run.size() / 2, BigEndian, PrevCR),
                        Vector->CountUnits16(Data, Run.size() / 2, BigEndian, PrevCR));
      }
    }
    if (HasFailure()) return;
  }
}

// A run ends at the end of a sequence; one cut off there is ill-formed, and one
// unit when replaced, wherever the vectors of a kernel end.
TEST(ScanKernels, SequenceCutOffByTheRunsEndIsIllFormed) {
  const struct {
    std::string_view Tail;
    bool Valid;
    std::uint64_t Units;  // replaced
  } Cases[] = {
      {"\xC3", false, 1},      {"\xE2", false, 1},         {"\xE2\x82", false, 1},
      {"\xF0", false, 1},      {"\xF0\x9F", false, 1},     {"\xF0\x9F\x98", false, 1},
      {"\xC3\xA4", true, 1},   {"\xE2\x82\xAC", true, 1}, {"\xF0\x9F\x98\x80", true, 2},
  };
  for (const TScanKernels* Kernels : AllKernels()) {
    for (const auto& Case : Cases) {
      for (std::size_t Size = Case.Tail.size(); Size <= 200; ++Size) {
        std::string Run(Size, 'a');
        Run.replace(Size - Case.Tail.size(), Case.Tail.size(), Case.Tail);
        SCOPED_TRACE(std::string(Kernels->Name) + ": " + Printable(Run));
        const auto* Data = reinterpret_cast<const std::uint8_t*>(Run.data());
        EXPECT_EQ(Kernels->ValidUtf8(Data, Run.size()), Case.Valid);
        EXPECT_EQ(Kernels->CountUtf8(Data, Run.size(), false).Valid, Case.Valid);
        EXPECT_EQ(Kernels->CountUtf8Replacing(Data, Run.size(), false).Units, Size - Case.Tail.size() + Case.Units);
      }
    }
  }
}

// Every kernel set against the model on generated runs, well-formed and not.
TEST(ScanKernels, Utf8CountsAgreeWithTheModel) {
  TInputs Inputs(9);
  for (int k = 0; k < 400; ++k) {
    const std::size_t Size = Inputs.Below(k < 300 ? 130 : 5000);
    ExpectUtf8CountsOfTheModel(Inputs.Utf8WithoutMark(Size, k % 3 == 0 ? 0 : 8));
    ExpectUtf8CountsOfTheModel(Inputs.Random(Size));
    if (HasFailure()) return;
  }
}

// Each kind of ill-formed sequence, and well-formed ones at the edges of the ranges,
// at every offset of two vectors of the widest kernels, between ASCII and between
// multi-byte characters, in a run that goes on and in one that ends right after it.
TEST(ScanKernels, Utf8CountsWithFaultsAtEveryOffset) {
  const std::string Fillers[] = {
      "The quick brown fox\r\njumps over\rthe lazy dog\n",
      "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\r\n\xC3\x9F\xEF\xBF\xBD x",
  };
  for (const std::string& Filler : Fillers) {
    std::string Background;
    while (Background.size() < 400) Background += Filler;
    for (const std::string& Piece : Utf8Pieces()) {
      for (std::size_t Offset = 0; Offset <= 140; ++Offset) {
        const std::string Head = Background.substr(0, Offset) + Piece;
        ExpectUtf8CountsOfTheModel(Head);
        ExpectUtf8CountsOfTheModel(Head + Background.substr(Offset, 200));
        if (HasFailure()) return;
      }
    }
  }
}

// The counts take most of a run in groups of 2 KiB after its first block (8 bytes
// for the portable kernels, 64 for AVX2), each in two passes, and trust the check of
// the vector before; faults and edge sequences at each offset around a group's start
// and a vector's, alone and with another fault in the next vector, in text, in
// multi-byte text and after legacy text without continuation bytes; and a run whose
// counters gain the most a vector can give.
TEST(ScanKernels, Utf8CountsWithFaultsAcrossGroups) {
  const std::string Fillers[] = {
      "The quick brown fox\r\njumps over\rthe lazy dog\n",
      "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\r\n\xC3\x9F\xEF\xBF\xBD x",
      "Gr\xFC\xDF" "e aus K\xF6ln\r\n",
  };
  const std::size_t Boundaries[] = {8 + 2048, 64 + 2048, 64 + 2048 + 5 * 32};
  for (const std::string& Filler : Fillers) {
    std::string Background;
    while (Background.size() < 2 * 2048 + 400) Background += Filler;
    for (const std::string& Piece : Utf8Pieces()) {
      for (const std::size_t Boundary : Boundaries) {
        for (std::size_t Offset = Boundary - 4; Offset < Boundary + 4; ++Offset) {
          std::string Run = Background;
          Run.replace(Offset, Piece.size(), Piece);
          ExpectUtf8CountsOfTheModel(Run);
          Run.replace(Offset + 33, Piece.size(), Piece);
          ExpectUtf8CountsOfTheModel(Run);
          if (HasFailure()) return;
        }
      }
    }
  }
  std::string Densest;
  while (Densest.size() < 5 * 2048) {
    Densest += '\r';
    for (int k = 0; k < 7; ++k) Densest += "\xF0\x9F\x98\x80";
    Densest += "abc";
  }
  ExpectUtf8CountsOfTheModel(Densest);
}

// The nibble tables of well-formed pairs give what the decoder says of every pair of
// a lead byte and the byte after it.
TEST(ScanKernels, PairTablesAgreeWithTheDecoder) {
  for (unsigned First = 0; First < 256; ++First) {
    for (unsigned Second = 0; Second < 256; ++Second) {
      const std::uint8_t Pair[] = {static_cast<std::uint8_t>(First), static_cast<std::uint8_t>(Second)};
      const text::TUtf8Sequence Sequence = text::DecodeUtf8(Pair, 2);
      const bool Expected = First >= 0x80 && Sequence.Status != text::TUtf8Status::IllFormed && Sequence.Length == 2;
      const bool Got = (kPairFirstHigh[First >> 4] & kPairFirstLow[First & 15] &
                        kPairSecondHigh[Second >> 4]) != 0;
      EXPECT_EQ(Got, Expected) << std::hex << First << " " << Second;
    }
  }
}

}  // namespace filetext::test
