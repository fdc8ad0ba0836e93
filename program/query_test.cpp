#include "program/query.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "program/run_state.h"
#include "tests/support/fake_platform.h"

namespace program::test {

using platform::test::TFakePlatform;

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fake.Console.InputMode = 1;
    Fake.Console.OutputMode = 1;
    Indatei = u"vorher.txt";
    Position = 1;
    Zeichen = 0;
  }
  TFakePlatform Fake;
};

TEST_F(QueryTest, EchoesTheKeyAndKeepsItsLowByte) {
  Fake.Console.PressKey(u'a');
  QueryCharacter();
  EXPECT_EQ(Fake.Console.OutputText(), u"Zeichen: a\r\n");
  EXPECT_EQ(Zeichen, 97);
  EXPECT_TRUE(Indatei.empty());
}

TEST_F(QueryTest, EchoIsWrittenWithProcessedOutputOff) {
  // The fake console shows control codes as symbols while processed output is off:
  // the echoed Enter is a symbol, the line end after it a real line end.
  Fake.Console.PressKey(u'\r');
  QueryCharacter();
  EXPECT_EQ(Fake.Console.OutputText(), u"Zeichen: \u266a\r\n");
  EXPECT_EQ(Zeichen, 13);
  EXPECT_EQ(Fake.Console.OutputMode, 1u);
}

TEST_F(QueryTest, HighByteOfTheKeyIsDropped) {
  Fake.Console.OutputIsConsole = false;
  const struct {
    char16_t Key;
    int Code;
  } Cases[] = {{u'\u20ac', 0xAC}, {u'\u0100', 0}, {u'\u01df', 0xDF}, {u'ä', 0xE4}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(static_cast<int>(Case.Key));
    Fake.Console.Output.clear();
    Fake.Console.PressKey(Case.Key);
    QueryCharacter();
    EXPECT_EQ(Zeichen, Case.Code);
    EXPECT_EQ(Fake.Console.OutputText(),
              u"Zeichen: " + std::u16string(1, static_cast<char16_t>(Case.Code)) + u"\r\n");
  }
}

TEST_F(QueryTest, EchoOnAVirtualTerminalConsoleIsWrittenAsOnTheClassicOne) {
  // Processed output, wrap at the line end, virtual-terminal processing: as Windows
  // Terminal starts a program. Each write has virtual-terminal processing off and
  // the processed bit of its stretch; between writes and at the key read the mode is
  // as found, processed output aside.
  const struct {
    const char* Name;
    std::uint32_t Found;
    std::vector<std::uint32_t> ModesSet;
    std::vector<std::uint32_t> WriteModes;  // prompt, echo, line end
  } Cases[] = {
      {"virtual-terminal console", 0x7, {0x3, 0x7, 0x6, 0x2, 0x6, 0x7, 0x3, 0x7}, {0x3, 0x2, 0x3}},
      {"classic console", 0x3, {0x2, 0x3}, {0x3, 0x2, 0x3}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Fake.Console.OutputMode = Case.Found;
    Fake.Console.OutputModesSet.clear();
    Fake.Console.WriteModes.clear();
    Fake.Console.Output.clear();
    Fake.Console.Records.clear();
    Fake.Console.PressKey(u'\x1b');
    QueryCharacter();
    EXPECT_EQ(Fake.Console.OutputModeAtRead, Case.Found);
    EXPECT_EQ(Fake.Console.OutputModesSet, Case.ModesSet);
    EXPECT_EQ(Fake.Console.WriteModes, Case.WriteModes);
    EXPECT_EQ(Fake.Console.OutputMode, Case.Found);
    EXPECT_EQ(Fake.Console.InputMode, 1u);
    EXPECT_EQ(Fake.Console.OutputText(), u"Zeichen: \u2190\r\n");
  }
}

}  // namespace program::test
