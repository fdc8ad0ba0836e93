#include "filetext/file_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "filetext/text_lookup.h"
#include "filetext/text_scan.h"
#include "platform/ansi_decoder.h"
#include "runtime/exceptions.h"
#include "tests/support/fake_platform.h"
#include "tests/support/reference_text.h"
#include "text/cp1252.h"

using namespace filetext;
using namespace platform;
using namespace text;

namespace {

// Lookup outcomes as one number: a code unit, or one of these.
constexpr int kNotFound = -1;
constexpr int kFails = -2;

std::vector<const TScanKernels*> AllKernels() { return AvailableScanKernels(); }

std::string Bytes(std::string_view Text) { return std::string(Text); }

// Windows-1252 on every target, so that engine and model agree wherever the tests run.
class TCp1252Decoder : public platform::TAnsiDecoder {
 public:
  TCp1252Decoder() {
    for (std::size_t Byte = 0; Byte < FTable.size(); ++Byte) {
      FTable[Byte] = Cp1252ToUnicode(static_cast<std::uint8_t>(Byte));
    }
  }
  const TTable* SingleByteTable() const override { return &FTable; }
  std::size_t Decode(const std::uint8_t* Data, std::size_t Size, bool, char16_t* Out) override {
    for (std::size_t i = 0; i < Size; ++i) Out[i] = FTable[Data[i]];
    return Size;
  }

 private:
  TTable FTable{};
};

// A toy double-byte code page: 0x81..0x9F lead a character together with whatever
// byte follows, so a lead may swallow a CR, an LF or a zero; a lead at the very end
// stands alone for U+30FB. Every other byte decodes to the code point of its value.
bool IsToyLead(unsigned Byte) { return Byte >= 0x81 && Byte <= 0x9F; }

char16_t ToyPair(unsigned Lead, unsigned Trail) { return static_cast<char16_t>(0x4E00 + ((Lead - 0x81) << 8) + Trail); }

std::u16string ToyDbcsText(std::string_view Data) {
  std::u16string Text;
  for (std::size_t i = 0; i < Data.size(); ++i) {
    const auto Byte = static_cast<unsigned char>(Data[i]);
    if (!IsToyLead(Byte)) {
      Text += static_cast<char16_t>(Byte);
    } else if (i + 1 == Data.size()) {
      Text += u'\u30FB';
    } else {
      Text += ToyPair(Byte, static_cast<unsigned char>(Data[++i]));
    }
  }
  return Text;
}

class TToyDbcsDecoder : public platform::TAnsiDecoder {
 public:
  const TTable* SingleByteTable() const override { return nullptr; }
  std::size_t Decode(const std::uint8_t* Data, std::size_t Size, bool Final, char16_t* Out) override {
    std::size_t Count = 0;
    std::size_t i = 0;
    if (FKept != 0 && Size > 0) {
      Out[Count++] = ToyPair(FKept, Data[i++]);
      FKept = 0;
    }
    while (i < Size) {
      const unsigned Byte = Data[i++];
      if (!IsToyLead(Byte)) {
        Out[Count++] = static_cast<char16_t>(Byte);
      } else if (i < Size) {
        Out[Count++] = ToyPair(Byte, Data[i++]);
      } else {
        FKept = Byte;  // its second byte comes with the next block
      }
    }
    if (Final && FKept != 0) {
      Out[Count++] = u'\u30FB';
      FKept = 0;
    }
    return Count;
  }

 private:
  unsigned FKept = 0;
};

using TDecoderFactory = std::function<std::unique_ptr<platform::TAnsiDecoder>()>;

std::unique_ptr<platform::TAnsiDecoder> NewCp1252() { return std::make_unique<TCp1252Decoder>(); }
std::unique_ptr<platform::TAnsiDecoder> NewToyDbcs() { return std::make_unique<TToyDbcsDecoder>(); }

// The engine fed with Data in blocks of BlockSize bytes.
int EngineAt(std::string_view Data, std::int64_t Position, std::size_t BlockSize, const TScanKernels& Kernels,
             const TDecoderFactory& NewDecoder) {
  const std::unique_ptr<platform::TAnsiDecoder> Ansi = NewDecoder();
  try {
    TTextLookup Lookup(Position, *Ansi, Kernels);
    const auto* Bytes = reinterpret_cast<const std::uint8_t*>(Data.data());
    for (std::size_t i = 0; i < Data.size(); i += BlockSize) {
      if (!Lookup.Feed(Bytes + i, std::min(BlockSize, Data.size() - i))) break;
    }
    const std::optional<char16_t> Unit = Lookup.Finish();
    return Unit ? *Unit : kNotFound;
  } catch (const EEncodingError&) {
    return kFails;
  }
}

struct TModel {
  bool Fails = false;
  std::u16string Text;

  int At(std::int64_t Position) const {
    if (Fails) return kFails;
    if (Position < 1 || Position > static_cast<std::int64_t>(Text.size())) return kNotFound;
    return Text[static_cast<std::size_t>(Position - 1)];
  }
};

TModel ModelOf(std::string_view Data, const TAnsiDecode& AnsiDecode) {
  TModel Model;
  try {
    Model.Text = ReferenceFileText(Data, AnsiDecode);
  } catch (const EEncodingError&) {
    Model.Fails = true;
  }
  return Model;
}

std::u16string Cp1252Text(std::string_view Data) {
  std::u16string Text;
  for (const char Byte : Data) Text += Cp1252ToUnicode(static_cast<std::uint8_t>(Byte));
  return Text;
}

std::string Printable(std::string_view Data) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string Shown;
  for (const char Byte : Data.substr(0, 400)) {
    const auto Value = static_cast<unsigned char>(Byte);
    Shown += kHex[Value >> 4];
    Shown += kHex[Value & 15];
    Shown += ' ';
  }
  if (Data.size() > 400) Shown += "...";
  return Shown;
}

// Inputs biased toward what the rules and the block boundaries make hard.
class TInputs {
 public:
  explicit TInputs(unsigned Seed) : FRandom(Seed) {}

  std::size_t Below(std::size_t Limit) { return std::uniform_int_distribution<std::size_t>(0, Limit - 1)(FRandom); }

  std::size_t Length() {
    const std::size_t Kind = Below(20);
    if (Kind == 0) return 2000 + Below(4000);  // long vector loops
    if (Kind < 4) return 100 + Below(400);
    return Below(100);
  }

  std::string Ansi(std::size_t Size) {
    static const char* const kPieces[] = {"a", "b", " ", "\r", "\n", "\r\n", "\n\r", "\xE4", "\x80", "\x9D", "\xFF"};
    std::string Data;
    while (Data.size() < Size) {
      if (Below(150) == 0) Data += '\0';
      Data += kPieces[Below(std::size(kPieces))];
    }
    return Data;
  }

  std::string Utf8(std::size_t Size, bool Faulty) {
    static const char* const kPieces[] = {
        "a", "Z", " ", "\r", "\n", "\r\n", "\n\r",
        "\xC3\xA4",              // U+00E4
        "\xC2\x80",              // U+0080
        "\xE2\x82\xAC",          // U+20AC
        "\xE0\xA0\x80",          // U+0800
        "\xED\x9F\xBF",          // U+D7FF
        "\xEE\x80\x80",          // U+E000
        "\xEF\xBF\xBF",          // U+FFFF
        "\xF0\x90\x80\x80",      // U+10000
        "\xF0\x9F\x98\x80",      // U+1F600
        "\xF4\x8F\xBF\xBF",      // U+10FFFF
    };
    static const char* const kFaults[] = {
        "\x80", "\xBF", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80",
        "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80", "\xFE", "\xFF",
    };
    std::string Data = "\xEF\xBB\xBF";
    while (Data.size() < Size) {
      if (Below(200) == 0) Data += '\0';
      Data += kPieces[Below(std::size(kPieces))];
    }
    if (Faulty) Data.insert(3 + Below(Data.size() - 2), kFaults[Below(std::size(kFaults))]);
    return Data;
  }

  std::string Utf16(std::size_t Size, bool BigEndian) {
    static const char16_t kUnits[] = {u'a', u'b', 13, 10, 13, 10, 0x0D00, 0x0A00, 0x00E4, 0x4E00, 0xD83D, 0xDE00};
    std::string Data = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
    while (Data.size() < Size) {
      const char16_t Unit = Below(150) == 0 ? char16_t{0} : kUnits[Below(std::size(kUnits))];
      const auto High = static_cast<char>(Unit >> 8);
      const auto Low = static_cast<char>(Unit & 0xFF);
      Data += BigEndian ? High : Low;
      Data += BigEndian ? Low : High;
    }
    if (Below(3) == 0) Data += 'x';  // a last odd byte
    return Data;
  }

  std::string Random(std::size_t Size) {
    static const char* const kStarts[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB", "\xEF", "\xFF", "\xFE"};
    static const unsigned char kFavourites[] = {0, 10, 13, 0x80, 0xBF, 0xC3, 0xE2, 0xF0, 0xFF};
    std::string Data = kStarts[Below(std::size(kStarts))];
    while (Data.size() < Size) {
      Data += static_cast<char>(Below(2) == 0 ? kFavourites[Below(std::size(kFavourites))] : Below(256));
    }
    return Data;
  }

  std::string Dbcs(std::size_t Size) {
    static const char* const kPieces[] = {"a", "\r", "\n", "\r\n", "\x81", "\x9F", "\x85\x0D", "\x90\x00", "\xE4"};
    std::string Data;
    while (Data.size() < Size) {
      if (Below(150) == 0) Data += '\0';
      Data += kPieces[Below(std::size(kPieces))];
    }
    return Data;
  }

  // Positions to check: all of a short text, else its start, its end and some between.
  std::vector<std::int64_t> Positions(std::size_t TextSize) {
    const auto Size = static_cast<std::int64_t>(TextSize);
    std::vector<std::int64_t> Result;
    if (Size <= 80) {
      for (std::int64_t p = 1; p <= Size + 2; ++p) Result.push_back(p);
      return Result;
    }
    for (std::int64_t p = 1; p <= 24; ++p) Result.push_back(p);
    for (std::int64_t p = Size - 24; p <= Size + 2; ++p) Result.push_back(p);
    for (int k = 0; k < 16; ++k) Result.push_back(1 + static_cast<std::int64_t>(Below(TextSize)));
    return Result;
  }

 private:
  std::mt19937 FRandom;
};

void ExpectEngineMatchesModel(std::string_view Data, const TModel& Model, const std::vector<std::int64_t>& Positions,
                              const TDecoderFactory& NewDecoder) {
  static const std::size_t kBlockSizes[] = {1, 2, 3, 7, 64, 1000, std::size_t{1} << 30};
  for (const TScanKernels* Kernels : AllKernels()) {
    for (const std::size_t BlockSize : kBlockSizes) {
      // Single bytes cost the most; they run on short inputs only.
      if (BlockSize < 64 && Data.size() > 600) continue;
      for (const std::int64_t Position : Positions) {
        const int Expected = Model.At(Position);
        const int Got = EngineAt(Data, Position, BlockSize, *Kernels, NewDecoder);
        if (Got != Expected) {
          ADD_FAILURE() << "kernels " << Kernels->Name << ", blocks of " << BlockSize << ", position " << Position
                        << ": got " << Got << ", expected " << Expected << "\nbytes: " << Printable(Data);
          return;
        }
      }
    }
  }
}

}  // namespace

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

// The examples as the program sees them: the file opened through the system services,
// a file without mark decoded with the system's ANSI code page (Windows-1252 here).
TEST(FileTextLookup, WorkedExamples) {
  const struct {
    std::string Data;
    std::u16string Text;  // the whole text
    bool Fails = false;
  } Cases[] = {
      {"AB\r\nC", u"AB\r\nC\r\n"},
      {"AB\r\nC\r\n", u"AB\r\nC\r\n"},
      {"A\nB", u"A\r\nB\r\n"},
      {"A\rB", u"A\r\nB\r\n"},
      {"A\n\rB", u"A\r\n\r\nB\r\n"},
      {"A\r\r\nB\n\n", u"A\r\n\r\nB\r\n\r\n"},
      {"\r", u"\r\n"},
      {"", u""},
      {"\xEF\xBB\xBF", u""},
      {"\xFF\xFE", u""},
      {"\xFE\xFF", u""},
      {Bytes({"AB\0CD", 5}), u"AB\r\n"},
      {Bytes({"AB\r\n\0CD", 7}), u"AB\r\n"},
      {Bytes({"\0AB", 3}), u""},
      {Bytes({"A\0B\0", 4}), u"A\r\n"},
      {"\xEF\xBB\xBF\xC3\x84", u"\u00C4\r\n"},
      {"\xC3\x84", u"\u00C3\u201E\r\n"},
      {"\xEF\xBB", u"\u00EF\u00BB\r\n"},
      {"\xEF\xBB\xBE", u"\u00EF\u00BB\u00BE\r\n"},
      {"\xEF\xBB\xBF\xF0\x9F\x98\x80", u"\U0001F600\r\n"},
      {Bytes({"\xFF\xFE\x41\x00\x0D\x00\x42", 7}), u"A\r\n"},
      {Bytes({"\xFE\xFF\x00\x41\x00\x0A\x01\x00", 8}), u"A\r\n\u0100\r\n"},
      {Bytes({"\xEF\xBB\xBF" "A\0\xC3\x84", 7}), u"A\r\n"},
      {"\xEF\xBB\xBF\xFF", u"", true},
      {"\xEF\xBB\xBF" "AB\xC3", u"", true},
      {Bytes({"\xEF\xBB\xBF" "A\0\xFF", 6}), u"", true},
      {"\xFF\xFE\x41", u"", true},
      {"\xFE\xFF\x41", u"", true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Printable(Case.Data));
    for (const TScanKernels* Kernels : AllKernels()) {
      for (const std::size_t BlockSize : {std::size_t{1}, kFileBlockSize}) {
        SCOPED_TRACE(std::string(Kernels->Name) + ", blocks of " + std::to_string(BlockSize));
        TFakePlatform Platform;
        Platform.System.Files[u"t.txt"] = Case.Data;
        const TLookupOptions Options{BlockSize, Kernels, nullptr};
        if (Case.Fails) {
          for (const std::int64_t Position : {1, 5}) {
            EXPECT_THROW(LookupFileText(u"t.txt", Position, Options), EEncodingError);
          }
          continue;
        }
        for (std::size_t i = 0; i < Case.Text.size(); ++i) {
          EXPECT_EQ(LookupFileText(u"t.txt", static_cast<std::int64_t>(i + 1), Options), Case.Text[i]) << "at " << i + 1;
        }
        EXPECT_EQ(LookupFileText(u"t.txt", static_cast<std::int64_t>(Case.Text.size() + 1), Options), std::nullopt);
      }
    }
  }
}

// A UTF-8 file is checked to its end, whatever the position asks for.
TEST(FileTextLookup, IllFormedUtf8FarBehindThePositionFailsTheLoad) {
  TFakePlatform Platform;
  std::string Data = "\xEF\xBB\xBF";
  while (Data.size() < 3 * kFileBlockSize) Data += "Gr\xC3\xBC\xC3\x9F" "e\r\n";
  Platform.System.Files[u"gut.txt"] = Data;
  Platform.System.Files[u"schlecht.txt"] = Data + "\xE2\x82";
  EXPECT_EQ(LookupFileText(u"gut.txt", 3), u'\u00FC');
  EXPECT_THROW(LookupFileText(u"schlecht.txt", 3), EEncodingError);
}

TEST(FileTextLookup, OpenErrorFailsWithTheSystemsCode) {
  TFakePlatform Platform;
  Platform.System.Files[u"gesperrt.txt"] = "abc";
  Platform.System.OpenErrors[u"gesperrt.txt"] = 32;
  for (const auto& [Name, Code] : {std::pair<std::u16string, int>{u"gesperrt.txt", 32}, {u"fehlt.txt", 2}}) {
    try {
      LookupFileText(Name, 1);
      ADD_FAILURE() << "no failure for code " << Code;
    } catch (const EInOutError& Error) {
      EXPECT_EQ(Error.ErrorCode(), Code);
    }
  }
}

// The file is read no further than the answer needs: a read error behind that point
// goes unnoticed, one before it fails the load.
TEST(FileTextLookup, ReadErrorFailsTheLoadOnlyWhenItsBytesAreNeeded) {
  const std::string Ansi(3 * kFileBlockSize, 'a');
  std::string Utf16 = "\xFF\xFE";
  while (Utf16.size() < 3 * kFileBlockSize) Utf16 += std::string("a\0", 2);
  const std::string Utf8 = "\xEF\xBB\xBF" + std::string(3 * kFileBlockSize, 'a');
  const struct {
    const std::string& Data;
    std::int64_t Position;
    bool Fails;
  } Cases[] = {
      {Ansi, 10, false},
      {Ansi, 2 * static_cast<std::int64_t>(kFileBlockSize), true},
      {Utf16, 10, false},
      {Utf16, static_cast<std::int64_t>(kFileBlockSize), true},
      {Utf8, 10, true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Position);
    TFakePlatform Platform;
    Platform.System.Files[u"t.txt"] = Case.Data;
    Platform.System.ReadError = 23;
    Platform.System.ReadErrorAfter = kFileBlockSize + 5;
    if (Case.Fails) {
      try {
        LookupFileText(u"t.txt", Case.Position);
        ADD_FAILURE() << "no failure";
      } catch (const EInOutError& Error) {
        EXPECT_EQ(Error.ErrorCode(), 23);
      }
    } else {
      EXPECT_EQ(LookupFileText(u"t.txt", Case.Position), u'a');
    }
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

std::vector<std::pair<const TScanKernels*, bool>> VectorCases() {
  std::vector<std::pair<const TScanKernels*, bool>> Cases;
  for (const TScanKernels* Kernels : AllKernels()) {
    if (Kernels == &PortableScanKernels()) continue;
    Cases.emplace_back(Kernels, false);
    Cases.emplace_back(Kernels, true);
  }
  return Cases;
}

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
