#include "filetext/file_parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "filetext/file_text.h"
#include "tests/support/engine_test_support.h"
#include "tests/support/fake_file.h"

namespace filetext::test {

using platform::test::TFakeFile;
using platform::test::TFakeFileRecord;
using platform::test::TFakeFileScript;

namespace {

// Outcomes beyond a code unit, kNotFound and kFails: a read error with its code,
// and memory that ran out.
constexpr int kOutOfMemory = -3;
constexpr int ReadFailed(int Code) { return -1000 - Code; }

// How a lookup reads the file: the threads for parts (0: in order alone), the size
// of a part, of each read in order, and the bytes read in order before parts. Every
// thread is started that has a part to read.
struct TReading {
  std::size_t Threads = 0;
  std::size_t PartSize = kPartSize;
  std::size_t BlockSize = 1;
  std::uint64_t PartsAfter = 0;
};

std::string Describe(const TReading& Reading) {
  return std::to_string(Reading.Threads) + " threads, parts of " + std::to_string(Reading.PartSize) +
         ", blocks of " + std::to_string(Reading.BlockSize) + ", parts after " + std::to_string(Reading.PartsAfter);
}

// LookupFileText on a fake file of Data with the script given, regular when the
// reading has threads.
int LookupAt(std::string_view Data, std::int64_t Position, const TReading& Reading, const TScanKernels& Kernels,
             const TCodePageFactory& CodePage, TFakeFileScript Script = {}, TFakeFileRecord* Record = nullptr,
             const TThreadStart& Start = {}) {
  Script.Regular = Reading.Threads > 0;
  TFakeFile File{std::string(Data), Script, Record};
  TLookupOptions Options;
  Options.BlockSize = Reading.BlockSize;
  Options.Kernels = &Kernels;
  Options.Threads = Reading.Threads;
  Options.PartSize = Reading.PartSize;
  Options.PartsAfter = Reading.PartsAfter;
  Options.PartsPerThread = 1;
  Options.StartThread = Start;
  const platform::TAnsiCodePage Ansi = CodePage();
  try {
    const std::optional<char16_t> Unit = LookupFileText(File, Ansi, Position, Options);
    return Unit ? *Unit : kNotFound;
  } catch (const runtime::EEncodingError&) {
    return kFails;
  } catch (const EInOutError& Error) {
    return ReadFailed(Error.ErrorCode());
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

// The bytes of a literal that holds zero bytes, all of them.
template <std::size_t N>
std::string WithNul(const char (&Literal)[N]) {
  return std::string(Literal, N - 1);
}

// A file's bytes with the code page that reads it and its text by the model.
struct TTestFile {
  std::string Data;
  TCodePageFactory CodePage;
  TAnsiDecode AnsiDecode;
};

// Generated files of every encoding, with every kind of piece at part borders.
std::vector<TTestFile> GeneratedFiles(TInputs& Inputs, std::size_t Size) {
  return {
      {Inputs.Ansi(Size), Cp1252CodePage, Cp1252Text},
      {Inputs.Utf8(Size, Inputs.Below(4) == 0), Cp1252CodePage, Cp1252Text},
      {Inputs.Utf16(Size, false), Cp1252CodePage, Cp1252Text},
      {Inputs.Utf16(Size, true), Cp1252CodePage, Cp1252Text},
      {Inputs.Random(Size), Cp1252CodePage, Cp1252Text},
      {Inputs.Utf8WithoutMark(Size, 6), Utf8CodePage, Utf8AnsiText},
      {Inputs.Random(Size), Utf8CodePage, Utf8AnsiText},
  };
}

}  // namespace

// Generated files read in parts of a few bytes to a few hundred, on one to eight
// threads, parts starting after any number of bytes: the model's answer every time.
TEST(FileTextParts, AgreeWithTheModelOnGeneratedFiles) {
  static const std::size_t kPartSizes[] = {1, 2, 3, 4, 5, 7, 16, 61, 256};
  static const std::size_t kBlockSizes[] = {1, 3, 7, 64};
  for (unsigned Seed = 1; Seed <= 4; ++Seed) {
    TInputs Inputs(200 + Seed);
    for (int Round = 0; Round < 8; ++Round) {
      for (const TTestFile& File : GeneratedFiles(Inputs, Inputs.Length())) {
        const TModel Model = ModelOf(File.Data, File.AnsiDecode);
        // The start, the end, beyond it and some between, each with a reading of its
        // own: over the rounds every kind of reading meets every kind of file.
        const auto Size = static_cast<std::int64_t>(Model.Text.size());
        std::vector<std::int64_t> Positions = {1, Size / 2, Size, Size + 1};
        for (int k = 0; k < 2; ++k) Positions.push_back(1 + static_cast<std::int64_t>(Inputs.Below(Model.Text.size() + 1)));
        for (const std::int64_t Position : Positions) {
          TReading Reading;
          Reading.Threads = 1 + Inputs.Below(8);
          Reading.PartSize = kPartSizes[Inputs.Below(std::size(kPartSizes))];
          Reading.BlockSize = kBlockSizes[Inputs.Below(std::size(kBlockSizes))];
          Reading.PartsAfter = Inputs.Below(3) == 0 ? 0 : Inputs.Below(40);
          const TScanKernels& Kernels = *AllKernels()[Inputs.Below(AllKernels().size())];
          ASSERT_EQ(LookupAt(File.Data, Position, Reading, Kernels, File.CodePage), Model.At(Position))
              << Describe(Reading) << ", kernels " << Kernels.Name << ", position " << Position
              << "\nbytes: " << Printable(File.Data);
        }
      }
    }
  }
}

// Texts with what a border may cut: a UTF-8 sequence, a surrogate pair, CR LF, an
// ill-formed part, U+0000; the part sizes from one byte on put a border between
// every two bytes, at every position.
TEST(FileTextParts, BordersBetweenEveryTwoBytes) {
  const auto Utf16 = [](std::u16string_view Units, bool BigEndian, std::string_view Mark) {
    std::string Data(Mark);
    for (const char16_t Unit : Units) {
      const auto High = static_cast<char>(Unit >> 8);
      const auto Low = static_cast<char>(Unit & 0xFF);
      Data += BigEndian ? High : Low;
      Data += BigEndian ? Low : High;
    }
    return Data;
  };
  const std::u16string Units = u"a\U0001F600\r\n\r\rb\n\n\u00E4\r\U0010FFFFc";
  const TTestFile Files[] = {
      {Bytes("\xEF\xBB\xBF" "a\xF0\x9F\x98\x80\r\n\xE2\x82\xAC\r\r\n\nb\xC3\xA4\r"), Cp1252CodePage, Cp1252Text},
      {WithNul("\xEF\xBB\xBF" "a\xC3\xA4\r\n\0\xF0\x9F\x98\x80z"), Cp1252CodePage, Cp1252Text},
      {Bytes("\xEF\xBB\xBF" "a\xC3\xA4\r\nb\xE2\x82" "c\r\n"), Cp1252CodePage, Cp1252Text},
      {Bytes("\xEF\xBB\xBF" "a\xC3\xA4\r\nb\xF0\x9F\x98"), Cp1252CodePage, Cp1252Text},
      {Bytes("a\xE2\x82x\xF0\x9F\x41\r\n\x80\x80\x80\x80\xED\xA0\x80\r\xF0\x9F\x98\x80\n\xC3"), Utf8CodePage,
       Utf8AnsiText},
      {WithNul("\xE2\x82\xAC\r\n\xE2\x82\0\xC3\xA4"), Utf8CodePage, Utf8AnsiText},
      {Utf16(Units, false, "\xFF\xFE"), Cp1252CodePage, Cp1252Text},
      {Utf16(Units, true, "\xFE\xFF") + "x", Cp1252CodePage, Cp1252Text},
      {Utf16(std::u16string(u"ab\r\n") + u'\0' + u"cd", false, "\xFF\xFE"), Cp1252CodePage, Cp1252Text},
      {WithNul("a\r\n\r\rb\n\nc\x80\r\0d"), Cp1252CodePage, Cp1252Text},
  };
  std::size_t Readings = 0;
  for (const TTestFile& File : Files) {
    SCOPED_TRACE(Printable(File.Data));
    const TModel Model = ModelOf(File.Data, File.AnsiDecode);
    const auto Last = static_cast<std::int64_t>(Model.Text.size()) + 1;
    for (std::size_t PartSize = 1; PartSize <= 9; ++PartSize) {
      for (const std::uint64_t PartsAfter : {0u, 1u, 3u}) {
        // A few threads: the borders are the same for every number of them.
        TReading Reading;
        Reading.Threads = 1 + Readings % 3;
        Reading.PartSize = PartSize;
        Reading.PartsAfter = PartsAfter;
        const TScanKernels& Kernels = *AllKernels()[Readings++ % AllKernels().size()];
        for (std::int64_t Position = 1; Position <= (Model.Fails ? 1 : Last); ++Position) {
          ASSERT_EQ(LookupAt(File.Data, Position, Reading, Kernels, File.CodePage), Model.At(Position))
              << Describe(Reading) << ", kernels " << Kernels.Name << ", position " << Position;
        }
      }
    }
  }
}

// A read that fails, throws, or finds the file's end at any byte, the next byte on
// or the next few bytes only, a file that has grown, and reads that give fewer bytes
// than asked for: the answers and failures of the engine that reads in order, and
// with the file cut short those of the model.
TEST(FileTextParts, ReadFailuresAndShortReadsAtEveryPart) {
  using platform::test::TReadFault;
  TInputs Inputs(300);
  // A single-byte code page, UTF-8 with mark (read to its end) and UTF-16.
  std::vector<TTestFile> Files = GeneratedFiles(Inputs, 60);
  Files = {Files[0], Files[1], Files[2]};
  for (const TTestFile& File : Files) {
    SCOPED_TRACE(Printable(File.Data));
    const TModel Model = ModelOf(File.Data, File.AnsiDecode);
    const auto Size = static_cast<std::int64_t>(Model.Text.size());
    // Before the fault's byte, and beyond the text, which is read to its end.
    const std::int64_t Positions[] = {Size / 3, Size + 1};
    for (std::size_t At = 0; At <= File.Data.size(); ++At) {
      TReading Reading;
      Reading.Threads = 1 + At % 8;
      Reading.PartSize = 1 + At % 7;
      Reading.BlockSize = 1 + At % 3;
      Reading.PartsAfter = At % 5;
      std::vector<TFakeFileScript> Scripts;
      for (const TReadFault Fault : {TReadFault::Error, TReadFault::Throws, TReadFault::End}) {
        TFakeFileScript Script;
        Script.Fault = Fault;
        Script.FaultCode = 23;
        Script.FaultAt = At;
        Script.FaultLength = At % 2 == 0 ? UINT64_MAX : 1 + At % 3;
        Scripts.push_back(Script);
      }
      TFakeFileScript Grown;
      Grown.ToldSize = At;
      TFakeFileScript Short;
      Short.MostPerRead = 1 + At % 4;
      const TModel CutModel = ModelOf(std::string_view(File.Data).substr(0, At), File.AnsiDecode);
      for (const std::int64_t Position : Positions) {
        SCOPED_TRACE(Describe(Reading) + ", at byte " + std::to_string(At) + ", position " +
                     std::to_string(Position));
        const TScanKernels& Kernels = BestScanKernels();
        for (const TFakeFileScript& Script : Scripts) {
          const int InOrder = LookupAt(File.Data, Position, TReading{}, Kernels, File.CodePage, Script);
          EXPECT_EQ(LookupAt(File.Data, Position, Reading, Kernels, File.CodePage, Script), InOrder)
              << "fault " << static_cast<int>(Script.Fault) << " of " << Script.FaultLength << " bytes";
          if (Script.Fault == TReadFault::End && Script.FaultLength == UINT64_MAX) {
            EXPECT_EQ(InOrder, CutModel.At(Position)) << "a file cut short is read to the cut";
          }
        }
        const TFakeFileScript& Other = At % 2 == 0 ? Grown : Short;
        EXPECT_EQ(LookupAt(File.Data, Position, Reading, Kernels, File.CodePage, Other), Model.At(Position))
            << (At % 2 == 0 ? "grown" : "short reads");
      }
      if (HasFailure()) return;
    }
  }
}

// Threads that cannot be started, and readers that cannot be opened for them, mean
// fewer threads or none: the same answers. A reader is opened for the calling
// thread, then one for each thread before it is started, until a reader cannot be
// opened or a thread cannot be started.
TEST(FileTextParts, ThreadsOrReadersThatCannotBeHadMeanFewerThreads) {
  std::string Data;
  while (Data.size() < 3000) Data += "Zeile mit \xE4 und \x80\r\n";
  const TModel Model = ModelOf(Data, Cp1252Text);
  const auto Last = static_cast<std::int64_t>(Model.Text.size());
  TReading Reading;
  Reading.Threads = 4;
  Reading.PartSize = 64;
  Reading.BlockSize = 64;
  for (std::size_t Starts = 0; Starts <= 5; ++Starts) {
    for (std::size_t Readers = 0; Readers <= 6; ++Readers) {
      SCOPED_TRACE(std::to_string(Starts) + " threads may start, " + std::to_string(Readers) + " readers");
      TFakeFileScript Script;
      Script.Readers = Readers;
      for (const std::int64_t Position : {Last / 2, Last, Last + 1}) {
        std::size_t Tried = 0;
        std::size_t Started = 0;
        const TThreadStart Start = [&Tried, &Started, Starts](std::function<void()> Work) {
          constexpr int kNotEnoughMemory = 8;  // ERROR_NOT_ENOUGH_MEMORY
          if (Tried++ >= Starts) return platform::TResult<std::thread>::Failed(kNotEnoughMemory);
          platform::TResult<std::thread> Thread = platform::StartWorkerThread(std::move(Work));
          if (Thread.IsDone()) ++Started;
          return Thread;
        };
        TFakeFileRecord Record;
        EXPECT_EQ(LookupAt(Data, Position, Reading, BestScanKernels(), Cp1252CodePage, Script, &Record, Start),
                  Model.At(Position));
        const std::size_t ThreadReaders = Readers == 0 ? 0 : std::min(Readers - 1, Reading.Threads);
        EXPECT_EQ(Started, std::min(Starts, ThreadReaders));
        EXPECT_EQ(Tried, std::min(Starts + 1, ThreadReaders));
        EXPECT_EQ(Record.ReadersOpened, Readers == 0 ? 0 : 1 + Tried);
      }
    }
  }
}

// The threads read parts and hand them over, a thread held up in a part is not
// waited for (the calling thread reads that part itself), and a part that a thread
// hands over late is left: the model's answers, on a disk slow enough that the
// threads read most parts. On a busy machine the threads may start only after the
// calling thread has read every part alone, so a lookup is made again (the answer
// checked each time) until the threads have read in one.
TEST(FileTextParts, ThreadsHandTheirPartsOverAndAreNotWaitedForWhenHeldUp) {
  std::string Legacy;
  std::string Utf8 = "\xEF\xBB\xBF";
  std::u16string Units;
  while (Legacy.size() < 3000) {
    Legacy += "Gr\xFC\xDF" "e, \x84Zitat\x93 f\xFCr 5 \x80\r\n" "a\rb\n";
    Utf8 += "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 \xE2\x82\xAC\r\n" "a\rb\n";
    Units += u"Grüße 😀 €\r\na\rb\n";
  }
  std::string Utf16 = "\xFF\xFE";
  for (const char16_t Unit : Units) Utf16 += {static_cast<char>(Unit & 0xFF), static_cast<char>(Unit >> 8)};
  const TTestFile Files[] = {
      {Legacy, Cp1252CodePage, Cp1252Text},
      {Legacy, Utf8CodePage, Utf8AnsiText},
      {Utf8, Cp1252CodePage, Cp1252Text},
      {Utf8 + "\xC3", Cp1252CodePage, Cp1252Text},
      {Utf16, Cp1252CodePage, Cp1252Text},
  };
  for (const TTestFile& File : Files) {
    SCOPED_TRACE(Printable(File.Data));
    const TModel Model = ModelOf(File.Data, File.AnsiDecode);
    const auto Last = static_cast<std::int64_t>(Model.Text.size());
    TReading Reading;
    Reading.Threads = 7;
    Reading.PartSize = 16;
    Reading.BlockSize = 64;
    for (const std::uint64_t HeldAt : {std::uint64_t{0}, std::uint64_t{64}, std::uint64_t{64 + 16 * 40}}) {
      TFakeFileScript Script;
      Script.Regular = true;
      Script.ReadDelay = std::chrono::microseconds(50);
      Script.HeldAt = HeldAt;
      Script.HeldFor = std::chrono::milliseconds(20);
      for (const std::int64_t Position : {Last, Last + 1}) {
        SCOPED_TRACE(std::to_string(HeldAt) + ", position " + std::to_string(Position));
        std::uint64_t ReadsOnOtherThreads = 0;
        for (int Attempt = 0; Attempt < 20 && ReadsOnOtherThreads == 0; ++Attempt) {
          TFakeFile Fake(File.Data, Script);
          TLookupOptions Options;
          Options.Threads = Reading.Threads;
          Options.PartSize = Reading.PartSize;
          Options.BlockSize = Reading.BlockSize;
          Options.PartsAfter = 0;
          Options.PartsPerThread = 1;
          const platform::TAnsiCodePage Ansi = File.CodePage();
          int Got = kFails;
          try {
            const std::optional<char16_t> Unit = LookupFileText(Fake, Ansi, Position, Options);
            Got = Unit ? *Unit : kNotFound;
          } catch (const runtime::EEncodingError&) {
          }
          EXPECT_EQ(Got, Model.At(Position));
          ReadsOnOtherThreads = Fake.ReadsOnOtherThreads();
        }
        EXPECT_GT(ReadsOnOtherThreads, 0u) << "the threads read no part in 20 lookups";
      }
    }
  }
}

// No thread outlives the lookup, whether it answers, fails or throws what a thread
// met.
TEST(FileTextParts, EveryThreadHasEndedWhenTheLookupReturnsOrThrows) {
  using platform::test::TReadFault;
  std::string Data = "\xEF\xBB\xBF";
  while (Data.size() < 5000) Data += "Gr\xC3\xBC\xC3\x9F" "e\r\n";
  std::atomic<int> Running{0};
  std::atomic<int> Started{0};
  const TThreadStart Start = [&](std::function<void()> Work) {
    return platform::StartWorkerThread([&Running, &Started, Work = std::move(Work)] {
      ++Running;
      ++Started;
      Work();
      --Running;
    });
  };
  TReading Reading;
  Reading.Threads = 6;
  Reading.PartSize = 16;
  Reading.BlockSize = 16;
  for (const TReadFault Fault : {TReadFault::None, TReadFault::Error, TReadFault::Throws}) {
    SCOPED_TRACE(static_cast<int>(Fault));
    TFakeFileScript Script;
    Script.Fault = Fault;
    Script.FaultCode = 23;
    Script.FaultAt = 4000;
    Started = 0;
    const int Expected = Fault == TReadFault::None ? 'r' : Fault == TReadFault::Error ? ReadFailed(23) : kOutOfMemory;
    EXPECT_EQ(LookupAt(Data, 2, Reading, BestScanKernels(), Cp1252CodePage, Script, nullptr, Start), Expected);
    EXPECT_GT(Started, 0);
    EXPECT_EQ(Running, 0);
  }
}

// A thread for each processor but the calling thread's, up to the most readers that
// pay; none on one processor.
TEST(FileTextParts, ThreadsFollowTheProcessors) {
  const std::pair<std::size_t, std::size_t> Cases[] = {
      {0, 0}, {1, 0}, {2, 1}, {4, 3}, {kMostPartReaders, kMostPartReaders - 1}, {64, kMostPartReaders - 1}};
  for (const auto& [Processors, Threads] : Cases) EXPECT_EQ(PartThreads(Processors), Threads) << Processors;
}

// Without a UTF-8 mark no byte is read that cannot hold the position: at least one
// code unit for each byte of a single-byte code page, each two of UTF-16 and each
// three of UTF-8. After a UTF-8 mark the whole file is read.
TEST(FileTextParts, NoPartIsReadThatCannotHoldThePosition) {
  const std::int64_t Position = 300000;
  std::string Utf16 = "\xFF\xFE";
  for (int k = 0; k < 400000; ++k) Utf16 += std::string("a\0", 2);
  const struct {
    std::string Data;
    TCodePageFactory CodePage;
    std::uint64_t MostRead;  // the furthest byte that may be read: all of a UTF-8 file with mark
  } Cases[] = {
      {std::string(400000, 'a'), Cp1252CodePage, Position + 8},
      {Utf16, Cp1252CodePage, 2 + 2 * Position + 8},
      {std::string(1000000, 'a'), Utf8CodePage, 3 * Position + 8},
      {"\xEF\xBB\xBF" + std::string(1000000, 'a'), Cp1252CodePage, 1000003},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.MostRead);
    TReading Reading;
    Reading.Threads = 4;
    Reading.PartSize = 4096;
    Reading.BlockSize = 4096;
    Reading.PartsAfter = 16384;
    TFakeFileScript Script;
    Script.Regular = true;
    TFakeFile File(Case.Data, Script);
    TLookupOptions Options;
    Options.Threads = Reading.Threads;
    Options.PartSize = Reading.PartSize;
    Options.BlockSize = Reading.BlockSize;
    Options.PartsAfter = Reading.PartsAfter;
    Options.PartsPerThread = 1;
    const platform::TAnsiCodePage Ansi = Case.CodePage();
    EXPECT_EQ(LookupFileText(File, Ansi, Position, Options), u'a');
    EXPECT_LE(File.FurthestRead(), Case.MostRead);
    if (Case.MostRead == Case.Data.size()) {
      EXPECT_EQ(File.FurthestRead(), Case.Data.size());
    }
  }
}

}  // namespace filetext::test
