#include "filetext/file_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/engine_test_support.h"
#include "tests/support/fake_platform.h"

namespace filetext::test {

using platform::test::TFakePlatform;
using platform::test::TFakeSystem;

namespace {
// The lookup as the program makes it: the file opened through the services, which
// also give the ANSI code page (the fake's Windows-1252 unless a test sets another).
std::optional<char16_t> LookupIn(TFakeSystem& System, const std::u16string& Name, std::int64_t Position,
                                 const TLookupOptions& Options = {}) {
  const platform::TOpenedFile Opened = System.OpenFile(Name);
  EXPECT_TRUE(Opened.IsDone()) << "error " << Opened.Code;
  if (!Opened.IsDone()) return std::nullopt;
  return LookupFileText(*Opened.Value, System.AnsiCodePage(), Position, Options);
}
}  // namespace

// The examples as the program sees them: a file without mark decoded with the
// system's ANSI code page (Windows-1252 here).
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
        TLookupOptions Options;
        Options.BlockSize = BlockSize;
        Options.Kernels = Kernels;
        if (Case.Fails) {
          for (const std::int64_t Position : {1, 5}) {
            EXPECT_THROW(LookupIn(Platform.System, u"t.txt", Position, Options), runtime::EEncodingError);
          }
          continue;
        }
        for (std::size_t i = 0; i < Case.Text.size(); ++i) {
          EXPECT_EQ(LookupIn(Platform.System, u"t.txt", static_cast<std::int64_t>(i + 1), Options), Case.Text[i]) << "at " << i + 1;
        }
        EXPECT_EQ(LookupIn(Platform.System, u"t.txt", static_cast<std::int64_t>(Case.Text.size() + 1), Options), std::nullopt);
      }
    }
  }
}

// A file without mark is read in the code page given, of each kind.
TEST(FileTextLookup, FileWithoutMarkIsReadInTheCodePageGiven) {
  TFakePlatform Platform;
  Platform.System.Files[u"t.txt"] = "\xC3\x84\xFF\x81\x41";
  EXPECT_EQ(LookupIn(Platform.System, u"t.txt", 1), u'\u00C3');
  Platform.System.NewAnsiCodePage = Utf8CodePage;
  EXPECT_EQ(LookupIn(Platform.System, u"t.txt", 1), u'\u00C4');
  EXPECT_EQ(LookupIn(Platform.System, u"t.txt", 2), u'\uFFFD');
  Platform.System.NewAnsiCodePage = ToyDbcsCodePage;
  EXPECT_EQ(LookupIn(Platform.System, u"t.txt", 2), ToyPair(0x84, 0xFF));
}

// A UTF-8 file is checked to its end, whatever the position asks for.
TEST(FileTextLookup, IllFormedUtf8FarBehindThePositionFailsTheLoad) {
  TFakePlatform Platform;
  std::string Data = "\xEF\xBB\xBF";
  while (Data.size() < 3 * kFileBlockSize) Data += "Gr\xC3\xBC\xC3\x9F" "e\r\n";
  Platform.System.Files[u"gut.txt"] = Data;
  Platform.System.Files[u"schlecht.txt"] = Data + "\xE2\x82";
  EXPECT_EQ(LookupIn(Platform.System, u"gut.txt", 3), u'\u00FC');
  EXPECT_THROW(LookupIn(Platform.System, u"schlecht.txt", 3), runtime::EEncodingError);
}

// Every read lands on a page boundary: the system's copy from its cache into a buffer
// that starts 16 bytes past a page, where the C library puts a large block, runs at a
// fifth of the speed on some processors.
TEST(FileTextLookup, ReadsLandOnAPageBoundary) {
  TFakePlatform Platform;
  Platform.System.Files[u"t.txt"] = std::string(3 * kFileBlockSize, 'a');
  EXPECT_EQ(LookupIn(Platform.System, u"t.txt", 3 * static_cast<std::int64_t>(kFileBlockSize)), u'a');
  ASSERT_GE(Platform.System.FileRecord.ReadBuffers.size(), 3u);
  for (const void* Buffer : Platform.System.FileRecord.ReadBuffers) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Buffer) % 4096, 0u);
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
    Platform.System.FileScript.Fault = platform::test::TReadFault::Error;
    Platform.System.FileScript.FaultCode = 23;
    Platform.System.FileScript.FaultAt = kFileBlockSize + 5;
    if (Case.Fails) {
      try {
        LookupIn(Platform.System, u"t.txt", Case.Position);
        ADD_FAILURE() << "no failure";
      } catch (const EInOutError& Error) {
        EXPECT_EQ(Error.ErrorCode(), 23);
      }
    } else {
      EXPECT_EQ(LookupIn(Platform.System, u"t.txt", Case.Position), u'a');
    }
  }
}

}  // namespace filetext::test
