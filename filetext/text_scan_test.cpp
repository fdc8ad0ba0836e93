#include "filetext/text_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/engine_test_support.h"

using namespace filetext;
using namespace filetext::test;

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
    Runs.push_back(Inputs.Random(Size));
    Runs.push_back(Inputs.Ansi(Size));
  }
  // Long enough for every counter to be summed up more than once.
  Runs.push_back(Inputs.Utf16(5 << 20, false).substr(2));
  Runs.push_back(std::string(3 << 20, '\r'));
  for (const std::string& Run : Runs) {
    const auto* Data = reinterpret_cast<const std::uint8_t*>(Run.data());
    for (const auto& [Vector, PrevCR] : VectorCases()) {
      SCOPED_TRACE(std::string(Vector->Name) + ": " + Printable(Run) + (PrevCR ? " after CR" : ""));
      const TRunCount Bytes[] = {Portable.CountBytes(Data, Run.size(), PrevCR),
                                 Vector->CountBytes(Data, Run.size(), PrevCR)};
      EXPECT_EQ(Bytes[0].HasNul, Bytes[1].HasNul);
      if (!Bytes[0].HasNul) {
        EXPECT_EQ(Bytes[0].Units, Bytes[1].Units);
      }

      const TRunCount Utf8[] = {Portable.CountUtf8(Data, Run.size(), PrevCR),
                                Vector->CountUtf8(Data, Run.size(), PrevCR)};
      ASSERT_EQ(Utf8[0].Valid, Utf8[1].Valid);
      EXPECT_EQ(Vector->ValidUtf8(Data, Run.size()), Utf8[0].Valid);
      if (Utf8[0].Valid) {
        EXPECT_EQ(Utf8[0].HasNul, Utf8[1].HasNul);
        if (!Utf8[0].HasNul) {
          EXPECT_EQ(Utf8[0].Units, Utf8[1].Units);
        }
      }

      for (const bool BigEndian : {false, true}) {
        const TRunCount Units16[] = {Portable.CountUnits16(Data, Run.size() / 2, BigEndian, PrevCR),
                                     Vector->CountUnits16(Data, Run.size() / 2, BigEndian, PrevCR)};
        EXPECT_EQ(Units16[0].HasNul, Units16[1].HasNul);
        if (!Units16[0].HasNul) {
          EXPECT_EQ(Units16[0].Units, Units16[1].Units);
        }
      }
    }
    if (HasFailure()) return;
  }
}

// A run ends at the end of a sequence; one cut off there is ill-formed, wherever the
// vectors of a kernel end.
TEST(ScanKernels, SequenceCutOffByTheRunsEndIsIllFormed) {
  const struct {
    const char* Tail;
    bool Valid;
  } Cases[] = {
      {"\xC3", false}, {"\xE2", false}, {"\xE2\x82", false}, {"\xF0", false}, {"\xF0\x9F", false},
      {"\xF0\x9F\x98", false}, {"\xC3\xA4", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
  };
  for (const TScanKernels* Kernels : AllKernels()) {
    for (const auto& Case : Cases) {
      for (std::size_t Size = 1; Size <= 100; ++Size) {
        std::string Run(Size, 'a');
        const std::string_view Tail = Case.Tail;
        if (Tail.size() > Size) continue;
        Run.replace(Size - Tail.size(), Tail.size(), Tail);
        SCOPED_TRACE(std::string(Kernels->Name) + ": " + Printable(Run));
        const auto* Data = reinterpret_cast<const std::uint8_t*>(Run.data());
        EXPECT_EQ(Kernels->ValidUtf8(Data, Run.size()), Case.Valid);
        EXPECT_EQ(Kernels->CountUtf8(Data, Run.size(), false).Valid, Case.Valid);
      }
    }
  }
}

namespace {

// What a run of units adds to the text, counted one unit at a time: a CR and an LF
// that does not follow a CR stand for CR LF.
TRunCount CountText(std::u16string_view Units, bool PrevCR) {
  TRunCount Result;
  for (const char16_t Unit : Units) {
    if (Unit == 0) {
      Result.HasNul = true;
      return Result;
    }
    if (Unit == u'\r') {
      Result.Units += 2;
    } else if (Unit == u'\n') {
      Result.Units += PrevCR ? 0 : 2;
    } else {
      Result.Units += 1;
    }
    PrevCR = Unit == u'\r';
  }
  return Result;
}

}  // namespace

// UTF-8 as the ANSI code page: the replacing count against the model's decoding, and
// on well-formed runs against every kernel set's validating count, which the engine
// uses first.
TEST(ScanKernels, ReplacingCountAgreesWithTheModelAndTheKernels) {
  TInputs Inputs(9);
  std::vector<std::string> Runs;
  for (int k = 0; k < 400; ++k) {
    const std::size_t Size = Inputs.Below(k < 300 ? 130 : 5000);
    Runs.push_back(Inputs.Utf8WithoutMark(Size, k % 3 == 0 ? 0 : 8));
    Runs.push_back(Inputs.Random(Size));
  }
  for (const std::string& Run : Runs) {
    const auto* Data = reinterpret_cast<const std::uint8_t*>(Run.data());
    for (const bool PrevCR : {false, true}) {
      SCOPED_TRACE(Printable(Run) + (PrevCR ? " after CR" : ""));
      const TRunCount Expected = CountText(Utf8AnsiText(Run), PrevCR);
      const TRunCount Got = CountUtf8Replacing(Data, Run.size(), PrevCR);
      ASSERT_EQ(Got.HasNul, Expected.HasNul);
      if (!Expected.HasNul) {
        ASSERT_EQ(Got.Units, Expected.Units);
      }
      for (const TScanKernels* Kernels : AllKernels()) {
        const TRunCount Validated = Kernels->CountUtf8(Data, Run.size(), PrevCR);
        if (!Validated.Valid) continue;
        EXPECT_EQ(Validated.HasNul, Expected.HasNul) << Kernels->Name;
        if (!Expected.HasNul) {
          EXPECT_EQ(Validated.Units, Expected.Units) << Kernels->Name;
        }
      }
    }
  }
}
