#include "program/query.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "program/run_state.h"
#include "program/test_support.h"

namespace program::test {

using QueryTest = TConsoleStepTest;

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
  Fake.Console.Kind = platform::TOutputKind::CharDevice;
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

TEST_F(QueryTest, EchoOnAVirtualTerminalConsoleIsTheSameAndLeavesItsModeAlone) {
  // Processed output, wrap at the line end, virtual-terminal processing: as Windows
  // Terminal starts a program. Only processed output is switched, around the echo.
  Fake.Console.OutputMode = 0x7;
  Fake.Console.PressKey(u'\x1b');
  QueryCharacter();
  EXPECT_EQ(Fake.Console.OutputModeAtRead, 0x7u);
  EXPECT_EQ(Fake.Console.OutputModesSet, (std::vector<std::uint32_t>{0x6, 0x7}));
  EXPECT_EQ(Fake.Console.WriteModes, (std::vector<std::uint32_t>{0x7, 0x6, 0x7}));  // prompt, echo, line end
  EXPECT_EQ(Fake.Console.ConsoleWrites, (std::vector<std::u16string>{u"Zeichen: ", u"\u2190", u"\r\n"}));
}

}  // namespace program::test
