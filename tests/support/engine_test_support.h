#pragma once

// Shared by the tests of the file-text engine: test decoders for the ANSI code page,
// the reference model as a lookup, generated inputs and the engine fed in blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
#include "tests/support/reference_text.h"

namespace filetext::test {

// Lookup outcomes as one number: a code unit, or one of these.
inline constexpr int kNotFound = -1;
inline constexpr int kFails = -2;

// Every kernel set the processor runs, the portable one first. Each test program
// names them at its start, in its output and its record ("kernel sets: portable,
// avx2, avx512"), so that the log of a run tells which sets the tests ran.
inline std::vector<const TScanKernels*> AllKernels() { return AvailableScanKernels(); }

class TKernelSetsNote : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string Names;
    for (const TScanKernels* Kernels : AllKernels()) Names += (Names.empty() ? "" : ", ") + std::string(Kernels->Name);
    std::printf("kernel sets: %s\n", Names.c_str());
    ::testing::Test::RecordProperty("kernel_sets", Names);
  }
};

inline ::testing::Environment* const kKernelSetsNote = ::testing::AddGlobalTestEnvironment(new TKernelSetsNote);

inline std::string Bytes(std::string_view Text) { return std::string(Text); }

// A toy double-byte code page: 0x81..0x9F lead a character together with whatever
// byte follows, so a lead may swallow a CR, an LF or a zero; a lead at the very end
// stands alone for U+30FB. Every other byte decodes to the code point of its value.
inline bool IsToyLead(unsigned Byte) { return Byte >= 0x81 && Byte <= 0x9F; }

inline char16_t ToyPair(unsigned Lead, unsigned Trail) { return static_cast<char16_t>(0x4E00 + ((Lead - 0x81) << 8) + Trail); }

inline std::u16string ToyDbcsText(std::string_view Data) {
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

class TToyDbcsDecoder : public platform::TMultiByteDecoder {
 public:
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

using TCodePageFactory = std::function<platform::TAnsiCodePage()>;

// Windows-1252 on every target, so that engine and model agree wherever the tests run.
inline platform::TAnsiCodePage Cp1252CodePage() { return platform::Cp1252AnsiCodePage(); }
inline platform::TAnsiCodePage ToyDbcsCodePage() { return std::make_unique<TToyDbcsDecoder>(); }
// UTF-8 as the ANSI code page: the engine's own mode, the same on every target.
inline platform::TAnsiCodePage Utf8CodePage() { return platform::TUtf8CodePage{}; }

// The engine fed with Data in blocks of BlockSize bytes.
inline int EngineAt(std::string_view Data, std::int64_t Position, std::size_t BlockSize, const TScanKernels& Kernels,
             const TCodePageFactory& CodePage) {
  const platform::TAnsiCodePage Ansi = CodePage();
  try {
    TTextLookup Lookup(Position, Ansi, Kernels);
    const auto* Bytes = reinterpret_cast<const std::uint8_t*>(Data.data());
    for (std::size_t i = 0; i < Data.size(); i += BlockSize) {
      if (!Lookup.Feed(Bytes + i, std::min(BlockSize, Data.size() - i))) break;
    }
    const std::optional<char16_t> Unit = Lookup.Finish();
    return Unit ? *Unit : kNotFound;
  } catch (const runtime::EEncodingError&) {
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

inline TModel ModelOf(std::string_view Data, const TAnsiDecode& AnsiDecode) {
  TModel Model;
  try {
    Model.Text = ReferenceFileText(Data, AnsiDecode);
  } catch (const runtime::EEncodingError&) {
    Model.Fails = true;
  }
  return Model;
}

inline std::string Printable(std::string_view Data) {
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

// Ill-formed UTF-8 of every kind: stray continuation bytes, sequences cut short
// (by ASCII, a line break or another lead too), overlong forms, surrogates, code
// points above U+10FFFF and the bytes that never occur.
inline constexpr const char* kUtf8Faults[] = {
    "\x80", "\xBF", "\x80\x80\x80\x80", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xF0\x9F\x41", "\xE2\x82\r",
    "\xC3\n", "\xE2\xE2\x82\xAC", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80",
    "\xED\xBF\xBF", "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
    "\xF7\xBF\xBF\xBF", "\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80", "\xFE", "\xFF",
};

// Well-formed sequences at the edges of the lead bytes' ranges.
inline constexpr const char* kUtf8Edges[] = {
    "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xEC\xBF\xBF", "\xED\x80\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
    "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF3\xBF\xBF\xBF", "\xF4\x80\x80\x80", "\xF4\x8F\xBF\xBF",
};

// Both of the above.
inline std::vector<std::string> Utf8Pieces() {
  std::vector<std::string> Pieces(std::begin(kUtf8Faults), std::end(kUtf8Faults));
  Pieces.insert(Pieces.end(), std::begin(kUtf8Edges), std::end(kUtf8Edges));
  return Pieces;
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
    // Windows-1252 prose: umlauts, and typography among the bytes 0x80 to 0xBF, which
    // after some umlauts is a well-formed UTF-8 sequence (DF 93, a sharp s before a
    // closing quote).
    static const char* const kPieces[] = {"a",    "b",    " ",    "\r",   "\n",   "\r\n", "\n\r", "\xE4",
                                          "\x80", "\x9D", "\xFF", "\x84", "\x93", "\x96", "\xDF\x93"};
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
    std::string Data = "\xEF\xBB\xBF";
    while (Data.size() < Size) {
      if (Below(200) == 0) Data += '\0';
      Data += kPieces[Below(std::size(kPieces))];
    }
    if (Faulty) Data.insert(3 + Below(Data.size() - 2), kUtf8Faults[Below(std::size(kUtf8Faults))]);
    return Data;
  }

  // UTF-8 without mark, with up to Faults ill-formed parts anywhere, also inside a
  // sequence.
  std::string Utf8WithoutMark(std::size_t Size, std::size_t Faults) {
    std::string Data = Utf8(Size, false).substr(3);
    const std::size_t Count = Below(Faults + 1);
    for (std::size_t k = 0; k < Count; ++k) {
      Data.insert(Below(Data.size() + 1), kUtf8Faults[Below(std::size(kUtf8Faults))]);
    }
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

inline void ExpectEngineMatchesModel(std::string_view Data, const TModel& Model, const std::vector<std::int64_t>& Positions,
                              const TCodePageFactory& CodePage) {
  static const std::size_t kBlockSizes[] = {1, 2, 3, 7, 64, 1000, std::size_t{1} << 30};
  for (const TScanKernels* Kernels : AllKernels()) {
    for (const std::size_t BlockSize : kBlockSizes) {
      // Single bytes cost the most; they run on short inputs only.
      if (BlockSize < 64 && Data.size() > 600) continue;
      for (const std::int64_t Position : Positions) {
        const int Expected = Model.At(Position);
        const int Got = EngineAt(Data, Position, BlockSize, *Kernels, CodePage);
        if (Got != Expected) {
          ADD_FAILURE() << "kernels " << Kernels->Name << ", blocks of " << BlockSize << ", position " << Position
                        << ": got " << Got << ", expected " << Expected << "\nbytes: " << Printable(Data);
          return;
        }
      }
    }
  }
}

}  // namespace filetext::test
