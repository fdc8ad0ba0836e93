#include "filetext/text_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filetext/text_scan_bytes.h"
#include "text/utf8.h"
#include "tests/support/engine_test_support.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace filetext::test {

namespace {

// The kernel sets this processor runs, from its own answers: CPUID for the
// instructions, XGETBV for the vector registers the system saves on a task switch.
// Asked here directly, not through the compiler's run-time checks by which the
// engine chooses; so a 32-bit build that lost a set it could run fails.
std::vector<std::string> KernelSetsOfTheProcessor() {
  std::vector<std::string> Sets = {"portable"};
#if defined(__x86_64__) || defined(__i386__)
  unsigned Eax = 0;
  unsigned Ebx = 0;
  unsigned Ecx = 0;
  unsigned Edx = 0;
  if (__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx) == 0 || (Ecx & bit_OSXSAVE) == 0) return Sets;
  const bool Popcnt = (Ecx & bit_POPCNT) != 0;
  unsigned SavedLow = 0;
  unsigned SavedHigh = 0;
  __asm__("xgetbv" : "=a"(SavedLow), "=d"(SavedHigh) : "c"(0));
  const bool Ymm = (SavedLow & 0x06) == 0x06;  // SSE and AVX registers
  const bool Zmm = (SavedLow & 0xE6) == 0xE6;  // those, the mask registers and all of ZMM
  if (__get_cpuid_count(7, 0, &Eax, &Ebx, &Ecx, &Edx) == 0) return Sets;
  if (Popcnt && Ymm && (Ebx & bit_AVX2) != 0) Sets.emplace_back("avx2");
  if (Popcnt && Zmm && (Ebx & bit_AVX512F) != 0 && (Ebx & bit_AVX512BW) != 0) Sets.emplace_back("avx512");
#endif
  return Sets;
}

// The vector kernel sets, those besides the portable one.
std::vector<const TScanKernels*> VectorKernels() {
  std::vector<const TScanKernels*> Kernels = AllKernels();
  Kernels.erase(Kernels.begin());
  return Kernels;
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

// Text of each kind that makes a group of the UTF-8 counts be taken another way:
// ASCII, prose with a multi-byte character now and then, multi-byte text, and
// Windows-1252 prose with typography read as UTF-8.
constexpr std::string_view kFillers[] = {
    "The quick brown fox\r\njumps over\rthe lazy dog\n",
    "The caf\xC3\xA9 on the corner\r\nis open till late, they say\r\n",
    "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\r\n\xC3\x9F\xEF\xBF\xBD x",
    "\x84Gr\xFC\xDF" "e\x93 aus K\xF6ln \x96 12,50 \x80\r\n",
};

// Filler repeated to Size bytes.
std::string Repeated(std::string_view Filler, std::size_t Size) {
  std::string Text;
  while (Text.size() < Size) Text += Filler;
  Text.resize(Size);
  return Text;
}

}  // namespace

// The engine offers every kernel set the processor runs, in 32-bit x86 builds too,
// and looks files up with the last, the fastest.
TEST(ScanKernels, EverySetTheProcessorRunsIsOffered) {
  std::vector<std::string> Names;
  for (const TScanKernels* Kernels : AllKernels()) Names.emplace_back(Kernels->Name);
  EXPECT_EQ(Names, KernelSetsOfTheProcessor());
  EXPECT_EQ(BestScanKernels().Name, Names.back());
}

// Every function of every vector kernel set against the portable one, after CR and
// not, on runs of every kind: of every length up to a few vectors (a vector kernel
// stages the first vector of a run and the last, partial one), at every alignment up
// to 70 bytes and at a few beyond, of every length around the ends of the first two
// groups of 2 KiB after the first vector (32 or 64 bytes) at a few alignments, and
// long ones, whose counters are summed up more than once.
TEST(ScanKernels, VectorKernelsAgreeWithPortableOnes) {
  const std::vector<const TScanKernels*> Vectors = VectorKernels();
  if (Vectors.empty()) GTEST_SKIP() << "no vector kernels on this processor";
  const TScanKernels& Portable = PortableScanKernels();
  TInputs Inputs(5);
  const std::vector<std::string> Texts = {Inputs.Utf8WithoutMark(7000, 20), Inputs.Utf8(7000, false).substr(3),
                                          Inputs.Random(7000), Inputs.Ansi(7000), Inputs.Utf16(7000, false).substr(2)};
  std::vector<std::pair<std::size_t, std::vector<std::size_t>>> Runs;  // lengths and their alignments
  std::vector<std::size_t> Every(64);
  for (std::size_t Align = 0; Align < 64; ++Align) Every[Align] = Align;
  for (std::size_t Size = 0; Size <= 200; ++Size) {
    Runs.emplace_back(Size, Size <= 70 ? Every : std::vector<std::size_t>{0, 1, 31, 63});
  }
  for (const std::size_t First : {std::size_t{32}, std::size_t{64}}) {
    for (const std::size_t Groups : {std::size_t{1}, std::size_t{2}}) {
      for (std::size_t Size = First + 2048 * Groups - 70; Size <= First + 2048 * Groups + 70; ++Size) {
        Runs.emplace_back(Size, std::vector<std::size_t>{0, 63});
      }
    }
  }
  std::vector<std::uint8_t> Buffer(7000 + 64);
  for (std::size_t t = 0; t < Texts.size(); ++t) {
    const std::string& Text = Texts[t];
    const auto* Whole = reinterpret_cast<const std::uint8_t*>(Text.data());
    for (const auto& [Size, Alignments] : Runs) {
      for (const bool PrevCR : {false, true}) {
        const TRunCount Bytes = Portable.CountBytes(Whole, Size, PrevCR);
        const TRunCount Utf8 = Portable.CountUtf8(Whole, Size, PrevCR);
        const TRunCount Replacing = Portable.CountUtf8Replacing(Whole, Size, PrevCR);
        const TRunCount Units16[] = {Portable.CountUnits16(Whole, Size / 2, false, PrevCR),
                                     Portable.CountUnits16(Whole, Size / 2, true, PrevCR)};
        for (const std::size_t Align : Alignments) {
          std::memcpy(Buffer.data() + Align, Text.data(), Size);
          const std::uint8_t* Data = Buffer.data() + Align;
          for (const TScanKernels* Vector : Vectors) {
            SCOPED_TRACE(std::string(Vector->Name) + ": the first " + std::to_string(Size) + " bytes of text " +
                         std::to_string(t) + " at alignment " + std::to_string(Align) + (PrevCR ? " after CR" : ""));
            ExpectSameCount(Bytes, Vector->CountBytes(Data, Size, PrevCR));
            const TRunCount VectorUtf8 = Vector->CountUtf8(Data, Size, PrevCR);
            ASSERT_EQ(VectorUtf8.Valid, Utf8.Valid);
            EXPECT_EQ(Vector->ValidUtf8(Data, Size), Utf8.Valid);
            if (Utf8.Valid) ExpectSameCount(Utf8, VectorUtf8);
            ExpectSameCount(Replacing, Vector->CountUtf8Replacing(Data, Size, PrevCR));
            ExpectSameCount(Units16[0], Vector->CountUnits16(Data, Size / 2, false, PrevCR));
            ExpectSameCount(Units16[1], Vector->CountUnits16(Data, Size / 2, true, PrevCR));
          }
        }
      }
      if (HasFailure()) return;
    }
  }
  const std::string Long[] = {Inputs.Utf16(5 << 20, false).substr(2), std::string(3 << 20, '\r'),
                              Inputs.Utf8WithoutMark(1 << 20, 200), Inputs.Ansi(1 << 20)};
  for (const std::string& Run : Long) {
    const auto* Data = reinterpret_cast<const std::uint8_t*>(Run.data());
    for (const TScanKernels* Vector : Vectors) {
      SCOPED_TRACE(std::string(Vector->Name) + ": " + Printable(Run));
      ExpectSameCount(Portable.CountBytes(Data, Run.size(), true), Vector->CountBytes(Data, Run.size(), true));
      ExpectSameCount(Portable.CountUtf8Replacing(Data, Run.size(), false),
                      Vector->CountUtf8Replacing(Data, Run.size(), false));
      ExpectSameCount(Portable.CountUnits16(Data, Run.size() / 2, false, false),
                      Vector->CountUnits16(Data, Run.size() / 2, false, false));
    }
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
// for the portable kernels, 32 or 64 for the vector ones), each group in one way of
// three by what the group before held (ASCII, multi-byte text, legacy text without
// a lead byte before a continuation byte), and trust the check of the group before:
// faults and edge sequences at each offset around the start of the second group,
// alone and with another fault in the next vector, in each kind of text; and a run
// whose counters gain the most a vector can give.
TEST(ScanKernels, Utf8CountsWithFaultsAcrossGroups) {
  const std::size_t Boundaries[] = {8 + 2048, 32 + 2048, 64 + 2048};
  for (const std::string_view Filler : kFillers) {
    const std::string Background = Repeated(Filler, 2 * 2048 + 400);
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

// A group is taken by what the group before held, and trusts the check of the group
// before: sequences that a group leaves open, well-formed and not, cut by the start of
// the second group (after the first vector of 8, 32 or 64 bytes), for each kind of
// text in either group.
TEST(ScanKernels, Utf8CountsAcrossGroupsOfDifferentText) {
  const std::string_view Open[] = {"\xC3\xA4", "\xE2\x82\xAC", "\xE0\x80\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98"};
  for (const std::size_t Boundary : {std::size_t{8 + 2048}, std::size_t{32 + 2048}, std::size_t{64 + 2048}}) {
    for (const std::string_view Before : kFillers) {
      for (const std::string_view After : kFillers) {
        const std::string Background = Repeated(Before, Boundary) + Repeated(After, 2048 + 300);
        for (const std::string_view Piece : Open) {
          for (std::size_t Cut = 1; Cut < Piece.size(); ++Cut) {
            std::string Run = Background;
            Run.replace(Boundary - Cut, Piece.size(), Piece);
            ExpectUtf8CountsOfTheModel(Run);
            if (HasFailure()) return;
          }
        }
      }
    }
  }
}

// The nibble tables of the check against the decoder on every pair of bytes: after
// a lead byte the pair is free of errors exactly when it is the well-formed start of
// a sequence, which is what the replacing count takes from it; after ASCII any
// continuation byte is an error, after a continuation byte any continuation byte is
// one until the lead before allows it.
TEST(ScanKernels, CheckTablesAgreeWithTheDecoder) {
  for (unsigned First = 0; First < 256; ++First) {
    for (unsigned Second = 0; Second < 256; ++Second) {
      const std::uint8_t Pair[] = {static_cast<std::uint8_t>(First), static_cast<std::uint8_t>(Second)};
      const text::TUtf8Sequence Sequence = text::DecodeUtf8(Pair, 2);
      const bool Continuation = (Second & 0xC0) == 0x80;
      const bool Expected = First >= 0xC0 ? Sequence.Status == text::TUtf8Status::IllFormed || Sequence.Length != 2
                                          : Continuation;
      const bool Got = (kFirstHigh[First >> 4] & kFirstLow[First & 15] & kSecondHigh[Second >> 4]) != 0;
      EXPECT_EQ(Got, Expected) << std::hex << First << " " << Second;
    }
  }
}

}  // namespace filetext::test
