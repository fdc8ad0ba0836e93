#include "program/arguments.h"

#include <gtest/gtest.h>

#include "program/run_state.h"
#include "tests/support/fake_platform.h"

namespace {
const std::u16string kHelp =
    u"Dieses Programm ermittelt den ASCII-Wert eines eingegebenen Zeichens oder aus\r\n"
    u"einer Datei.\r\n"
    u"\r\n"
    u"Syntax: zeichenwert.exe [Indatei] [Position] [/?|/H]\r\n"
    u"\r\n"
    u"Indatei     =  Zu ladende Datei. Wird keine angegeben, kann ein Zeichen\r\n"
    u"               eingegeben werden.\r\n"
    u"Position    =  Zeichenposition in der Indatei (Standardwert: 1).\r\n"
    u"/? oder /H  =  Zeigt diese Hilfe.\r\n"
    u"\r\n"
    u"Beispiel1: zeichenwert.exe Datei.txt 3\r\n"
    u"Beispiel2: zeichenwert.exe\r\n"
    u"\r\n";
}  // namespace

class ArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fake.Console.OutputIsConsole = false;
    Fake.System.Files[u"Datei.txt"] = "abc";
    Indatei.clear();
    Position = 0;
    Zeichen = 0;
  }
  bool Evaluate(std::vector<std::u16string> Arguments) {
    Fake.System.Arguments = std::move(Arguments);
    return EvaluateParameters();
  }
  std::u16string Output() const { return Fake.Console.OutputText(); }

  TFakePlatform Fake;
};

TEST_F(ArgumentsTest, HelpSwitchesShowTheHelpWithoutBeep) {
  for (const std::u16string Switch : {u"/?", u"/h", u"/H"}) {
    SCOPED_TRACE(std::string(Switch.begin(), Switch.end()));
    Fake.Console.Output.clear();
    EXPECT_FALSE(Evaluate({Switch}));
    EXPECT_EQ(Output(), kHelp);
  }
  EXPECT_EQ(Fake.System.Beeps, 0);
}

TEST_F(ArgumentsTest, UnknownSwitchBeepsShowsHelpAndNamesTheSwitch) {
  const struct {
    std::vector<std::u16string> Arguments;
    std::u16string Shown;
  } Cases[] = {
      {{u"/x"}, u"/X"},
      {{u"/help"}, u"/Help"},
      {{u"/"}, u"/"},
      {{u"/x", u"/?"}, u"/X"},
      {{u"-5", u"/abc"}, u"/Abc"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Shown.begin(), Case.Shown.end()));
    Fake.Console.Output.clear();
    Fake.System.Beeps = 0;
    EXPECT_FALSE(Evaluate(Case.Arguments));
    EXPECT_EQ(Output(), kHelp + u"Der Parameter \"" + Case.Shown + u"\" existiert nicht!\r\n");
    EXPECT_EQ(Fake.System.Beeps, 1);
  }
}

TEST_F(ArgumentsTest, FirstSwitchDecidesAndNoFileIsTested) {
  const std::vector<std::vector<std::u16string>> Cases = {
      {u"/?", u"/x"}, {u"fehlt.txt", u"/?"}, {u"fehlt.txt/h"}, {u"Datei.txt", u"3", u"/H"}};
  for (const auto& Arguments : Cases) {
    Fake.Console.Output.clear();
    EXPECT_FALSE(Evaluate(Arguments));
    EXPECT_EQ(Output(), kHelp);
  }
  EXPECT_EQ(Fake.System.Beeps, 0);
  EXPECT_TRUE(Fake.System.ExistenceTests.empty());
}

TEST_F(ArgumentsTest, MissingFileBeepsAndKeepsItsName) {
  EXPECT_FALSE(Evaluate({u"fehlt.txt", u"abc"}));
  EXPECT_EQ(Output(), u"Die Indatei \"fehlt.txt\" existiert nicht!\r\n");
  EXPECT_EQ(Fake.System.Beeps, 1);
  EXPECT_EQ(Indatei, u"fehlt.txt");
  EXPECT_EQ(Position, 0) << "the position is never read for a missing file";
}

TEST_F(ArgumentsTest, PositionArgumentWithDefaultAndFloor) {
  const struct {
    std::u16string Argument;
    std::int32_t Position;
  } Cases[] = {
      {u"3", 3},   {u"+5", 5},  {u"007", 7},          {u"$1F", 31},        {u"0x1F", 31},
      {u"x1F", 31}, {u"0", 1},  {u"-7", 1},           {u"abc", 1},         {u"1.000", 1},
      {u"2147483648", 1},       {u"$FFFFFFFF", 1},    {u"2147483647", 2147483647},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Argument.begin(), Case.Argument.end()));
    EXPECT_TRUE(Evaluate({u"Datei.txt", Case.Argument, u"ignoriert"}));
    EXPECT_EQ(Indatei, u"Datei.txt");
    EXPECT_EQ(Position, Case.Position);
  }
  EXPECT_TRUE(Evaluate({u"Datei.txt"}));
  EXPECT_EQ(Position, 1);
  EXPECT_EQ(Output(), u"");
}

TEST_F(ArgumentsTest, NoArgumentsAskForAKey) {
  Fake.Console.PressKey(u'z');
  EXPECT_TRUE(Evaluate({}));
  EXPECT_EQ(Output(), u"Zeichen: z\r\n");
  EXPECT_EQ(Zeichen, u'z');
  EXPECT_EQ(Position, 1);
  EXPECT_TRUE(Indatei.empty());
}

TEST_F(ArgumentsTest, PathNamingAnExistingFileIsAFileArgument) {
  Fake.System.PathsWithSlash = true;
  Fake.System.Files[u"/daten/brief.txt"] = "abc";
  EXPECT_TRUE(Evaluate({u"/daten/brief.txt", u"2"}));
  EXPECT_EQ(Indatei, u"/daten/brief.txt");
  EXPECT_EQ(Position, 2);
  // A path to nothing stays a switch.
  EXPECT_FALSE(Evaluate({u"/daten/fehlt.txt"}));
  EXPECT_EQ(Output(), kHelp + u"Der Parameter \"/Daten\" existiert nicht!\r\n");
}
