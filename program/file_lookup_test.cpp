#include "program/file_lookup.h"

#include <gtest/gtest.h>

#include "filetext/file_text.h"
#include "program/report.h"
#include "program/run_state.h"
#include "runtime/output_channel.h"
#include "tests/support/fake_platform.h"
#include "text/utf8.h"

namespace program::test {

using platform::test::TFakePlatform;

class FileLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fake.Console.Kind = platform::TOutputKind::Other;
    Fake.System.Files[u"Datei.txt"] = "AB\r\nC";
    Indatei = u"Datei.txt";
    Zeichen = 0;
  }
  std::string Run(std::int32_t AtPosition) {
    Position = AtPosition;
    Fake.Console.Output.clear();
    ProcessCharacter();
    runtime::StdOut().WriteOut();
    return Fake.Console.Output;
  }
  TFakePlatform Fake;
};

TEST_F(FileLookupTest, ReportsTheCodeUnitAtThePosition) {
  const struct {
    std::int32_t Position;
    std::string Line;
  } Cases[] = {
      {1, "Das Zeichen \"A\" an Position 1 hat den ASCII-Wert 65.\r\n"},
      {4, "Das Zeichen \"\n\" an Position 4 hat den ASCII-Wert 10.\r\n"},
      {7, "Das Zeichen \"\n\" an Position 7 hat den ASCII-Wert 10.\r\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Position);
    EXPECT_EQ(Run(Case.Position), Case.Line);
  }
  EXPECT_EQ(Fake.System.Beeps, 0);
}

TEST_F(FileLookupTest, PositionBeyondTheTextBeepsAndNamesIt) {
  EXPECT_EQ(Run(8), "Das Zeichen an Position 8 konnte nicht gefunden werden!\r\n");
  EXPECT_EQ(Run(1234), "Das Zeichen an Position 1.234 konnte nicht gefunden werden!\r\n");
  EXPECT_EQ(Fake.System.Beeps, 2);
}

TEST_F(FileLookupTest, EveryFailureOfTheLoadGivesTheLoadFailureMessage) {
  const std::string Message = "Die Indatei \"Datei.txt\" konnte nicht geladen werden!\r\n";
  Fake.System.OpenErrors[u"Datei.txt"] = 5;
  EXPECT_EQ(Run(1), Message);
  Fake.System.OpenErrors.clear();
  Fake.System.Files[u"Datei.txt"] = "\xEF\xBB\xBF" "ok\xFF";
  EXPECT_EQ(Run(1), Message);
  Fake.System.Files[u"Datei.txt"] = std::string(100, 'x');
  Fake.System.FileScript.Fault = platform::test::TReadFault::Error;
  Fake.System.FileScript.FaultCode = 5;
  Fake.System.FileScript.FaultAt = 10;
  EXPECT_EQ(Run(50), Message) << "a read error is a failure, not zero bytes";
  EXPECT_EQ(Fake.System.Beeps, 3);
}

// A large regular file is read in parts on the processors the process may run on,
// the calling thread's among them; on one processor it reads in order alone. The
// answers are the same.
TEST_F(FileLookupTest, LargeFilesAreReadInPartsOnTheProcessorsThereAre) {
  // Enough parts for a thread on each of three processors, after the bytes read in
  // order up to the end of the block that passes kPartsAfter.
  const std::size_t Size =
      filetext::kPartsAfter + filetext::kFileBlockSize + 2 * filetext::kPartsPerThread * filetext::kPartSize;
  std::string Data;
  while (Data.size() < Size) Data += "Zeile\r\n";
  Data += "Ende";
  Fake.System.Files[u"Datei.txt"] = Data;
  Fake.System.FileScript.Regular = true;
  const auto Last = static_cast<std::int32_t>(Data.size() + 2);
  for (const std::size_t Processors : {1u, 2u, 3u}) {
    SCOPED_TRACE(Processors);
    Fake.System.Processors = Processors;
    Fake.System.FileRecord.ReadersOpened = 0;
    EXPECT_EQ(Run(Last), "Das Zeichen \"\n\" an Position " + text::Utf16ToUtf8(GroupThousands(Last)) +
                             " hat den ASCII-Wert 10.\r\n");
    // A reader for each thread, the calling thread's among them.
    EXPECT_EQ(Fake.System.FileRecord.ReadersOpened, Processors == 1 ? 0 : Processors);
  }
}

TEST_F(FileLookupTest, FailureInsideTheReportSwitchesProcessedOutputBackOn) {
  Fake.Console.Kind = platform::TOutputKind::Console;
  Fake.Console.WriteResult = platform::TIoResult::Failed(5);
  // Only the report line fails, while raw output is on; the message that follows can be written.
  Fake.Console.LastFailingWrite = 1;  // the report line
  EXPECT_EQ(Run(1), "Die Indatei \"Datei.txt\" konnte nicht geladen werden!\r\n");
  EXPECT_EQ(Fake.Console.OutputMode & platform::kProcessedMode, platform::kProcessedMode);
}

}  // namespace program::test
