/*
 * Runs the argument evaluation against a fake platform: a test sets up files, folders and
 * arguments, calls EvaluateParameters and compares the result, the written text, the beeps and the
 * run state. Indatei, Position and Zeichen are variables of the program namespace, so the fixture
 * resets them before each test; inside a test they keep their values from one call to the next, as
 * do the output and the beep count unless the test clears them. The second fixture adds a table
 * check for the rules that differ between POSIX, chosen by the separator '/', and Windows.
 */
#include "program/arguments.h"

#include <gtest/gtest.h>

#include "program/run_state.h"
#include "tests/support/fake_platform.h"

namespace program::test {

using platform::test::TFakePlatform;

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
  // Output is compared without writing out the channel first, which this output kind allows; the
  // file lookup tests use Other and have to call WriteOut. Position starts at 0, a value no
  // successful evaluation leaves, so a test can tell whether it was set.
  void SetUp() override {
    Fake.Console.Kind = platform::TOutputKind::CharDevice;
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
  // The count is not reset in the loop, so it covers all three switches.
  EXPECT_EQ(Fake.System.Beeps, 0);
}

TEST_F(ArgumentsTest, UnknownSwitchBeepsShowsHelpAndNamesTheSwitch) {
  // Shown is the switch as the message names it, with its first letter in upper case: "/help"
  // becomes "/Help". In the fourth case "/x" decides although "/?" follows; in the last, "-5" is
  // no switch, so "/abc" is the first one.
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
  // The third case has its switch inside the argument: "fehlt.txt/h" counts as "/h". Two cases
  // name a file that does not exist and still give the plain help, because switches are looked for
  // before files.
  const std::vector<std::vector<std::u16string>> Cases = {
      {u"/?", u"/x"}, {u"fehlt.txt", u"/?"}, {u"fehlt.txt/h"}, {u"Datei.txt", u"3", u"/H"}};
  for (const auto& Arguments : Cases) {
    Fake.Console.Output.clear();
    EXPECT_FALSE(Evaluate(Arguments));
    EXPECT_EQ(Output(), kHelp);
  }
  EXPECT_EQ(Fake.System.Beeps, 0);
  // The output alone could not show a test of the existing Datei.txt, so the fake's record of
  // existence tests is checked, over all four runs.
  EXPECT_TRUE(Fake.System.ExistenceTests.empty());
}

TEST_F(ArgumentsTest, MissingFileBeepsAndKeepsItsName) {
  EXPECT_FALSE(Evaluate({u"fehlt.txt", u"abc"}));
  EXPECT_EQ(Output(), u"Die Indatei \"fehlt.txt\" existiert nicht!\r\n");
  EXPECT_EQ(Fake.System.Beeps, 1);
  EXPECT_EQ(Indatei, u"fehlt.txt");
  // Reading "abc" would have given the default 1, so the 0 from SetUp proves that evaluation
  // stopped at the file.
  EXPECT_EQ(Position, 0) << "the position is never read for a missing file";
}

TEST_F(ArgumentsTest, ControlCharactersInANameAreShownAsSymbolsOnAConsole) {
  // Processed output: an escape sequence, DEL and C1 characters in a name are shown,
  // never obeyed; BEL and TAB act. Redirected, the name's bytes stay as they are.
  const std::u16string Name = u"x\x1b[2J\x7f\x84\x9b\a\t.txt";
  Fake.Console.Kind = platform::TOutputKind::Console;
  EXPECT_FALSE(Evaluate({Name}));
  // The whole message is one console write. ESC becomes an arrow, DEL a house, and 0x84 and 0x9B
  // the letters that code page 850 has there; "[2J" stays as plain text.
  EXPECT_EQ(Fake.Console.ConsoleWrites,
            std::vector<std::u16string>{u"Die Indatei \"x\u2190[2J\u2302\u00e4\u00f8\a\t.txt\" existiert nicht!\r\n"});
  // The symbols are for display; the run state keeps the name as given.
  EXPECT_EQ(Indatei, Name);
}

// "$", "0x" and "x" introduce hexadecimal, so "$1F" is 1 * 16 + 15 = 31. Text that is no number,
// such as "1.000" with its separator, gives the default 1, and so does 2147483648, one more than
// std::int32_t holds. "-7" is raised to 1. The third argument has no effect.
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
  // Position still holds 2147483647 from the last case, so the 1 below shows that the default is
  // really assigned when the argument is absent.
  EXPECT_TRUE(Evaluate({u"Datei.txt"}));
  EXPECT_EQ(Position, 1);
  EXPECT_EQ(Output(), u"");
}

TEST_F(ArgumentsTest, NoArgumentsAskForAKey) {
  // The key must be queued before the evaluation, which prompts and reads it in the same call.
  Fake.Console.PressKey(u'z');
  EXPECT_TRUE(Evaluate({}));
  EXPECT_EQ(Output(), u"Zeichen: z\r\n");
  EXPECT_EQ(Zeichen, u'z');
  EXPECT_EQ(Position, 1);
  EXPECT_TRUE(Indatei.empty());
}

namespace {
// Takes the switch as the message shows it, not as typed: "/X" for "/x".
std::u16string Unknown(const std::u16string& Switch) {
  return kHelp + u"Der Parameter \"" + Switch + u"\" existiert nicht!\r\n";
}
std::u16string Missing(const std::u16string& Name) {
  return u"Die Indatei \"" + Name + u"\" existiert nicht!\r\n";
}

struct TRunCase {
  std::vector<std::u16string> Arguments;
  bool Result;
  std::u16string Output;
  int Beeps;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TRunCase. It prints the arguments alone, which keeps the long help text out of the trace.
void PrintTo(const TRunCase& Case, std::ostream* Out) { *Out << testing::PrintToString(Case.Arguments); }
}  // namespace

class ArgumentsOnTargetTest : public ArgumentsTest {
 protected:
  // Clears the output and the beeps first, so each case is counted by itself. Indatei and Position
  // are not compared here; after a call they hold what that case left, and the tests that need
  // them look there.
  void Check(const TRunCase& Case) {
    SCOPED_TRACE(testing::PrintToString(Case));
    Fake.Console.Output.clear();
    Fake.System.Beeps = 0;
    EXPECT_EQ(Evaluate(Case.Arguments), Case.Result);
    EXPECT_EQ(Output(), Case.Output);
    EXPECT_EQ(Fake.System.Beeps, Case.Beeps);
  }
};

// On POSIX: paths of existing entries and of names in existing folders are file
// arguments, "--help" and "--version" switches; everything else as everywhere.
TEST_F(ArgumentsOnTargetTest, PosixPathsAndOptions) {
  Fake.System.Separator = u'/';
  Fake.System.Files[u"texte/brief.txt"] = "abc";
  Fake.System.Files[u"/home/anna/brief.txt"] = "abc";
  Fake.System.Directories = {u"/", u"/home", u"/home/anna", u"/tmp", u"texte"};
  Fake.System.DanglingLinks = {u"ins-leere"};
  // Whether a slash starts a switch depends on the folders set above: "/home/anna/fehlt.txt" lies
  // in a listed folder and is a missing file, while "/home/neu" is not listed, so
  // "/home/neu/fehlt.txt" is read as switches and the first, "/Home", is named.
  const TRunCase Cases[] = {
      // The options, and the rules for several switches: the first decides.
      {{u"--help"}, false, kHelp, 0},
      {{u"--version"}, false, u"", 0},
      {{u"--help", u"/x"}, false, kHelp, 0},
      {{u"/x", u"--help"}, false, Unknown(u"/X"), 1},
      {{u"/x", u"--version"}, false, Unknown(u"/X"), 1},
      {{u"--version", u"/x"}, false, u"", 0},
      {{u"--version", u"--help"}, false, u"", 0},
      {{u"fehlt.txt", u"--version"}, false, u"", 0},
      {{u"Datei.txt|--help"}, false, kHelp, 0},
      {{u" --help "}, false, kHelp, 0},
      // Other arguments with "-" are file arguments.
      {{u"-h"}, false, Missing(u"-h"), 1},
      {{u"--HELP"}, false, Missing(u"--HELP"), 1},
      {{u"-version"}, false, Missing(u"-version"), 1},
      // Paths to nothing yet, folders, a link to nothing: the missing-file message.
      {{u"texte/tippfehler.txt", u"3"}, false, Missing(u"texte/tippfehler.txt"), 1},
      {{u"/home/anna/fehlt.txt"}, false, Missing(u"/home/anna/fehlt.txt"), 1},
      {{u"/tmp"}, false, Missing(u"/tmp"), 1},
      {{u"texte"}, false, Missing(u"texte"), 1},
      {{u"ins-leere"}, false, Missing(u"ins-leere"), 1},
      // Switches as everywhere.
      {{u"/"}, false, Unknown(u"/"), 1},
      {{u"//"}, false, Unknown(u"/"), 1},
      {{u"/?"}, false, kHelp, 0},
      {{u"/h"}, false, kHelp, 0},
      {{u"Datei.txt/h"}, false, kHelp, 0},
      {{u"/a/b"}, false, Unknown(u"/A"), 1},
      {{u"/home/neu/fehlt.txt"}, false, Unknown(u"/Home"), 1},
      // Existing files, by path.
      {{u"/home/anna/brief.txt", u"2"}, true, u"", 0},
      {{u"texte/brief.txt"}, true, u"", 0},
  };
  for (const TRunCase& Case : Cases) Check(Case);
  // Evaluated once more because the table ends with another file, whose name Indatei now holds.
  EXPECT_TRUE(Evaluate({u"/home/anna/brief.txt", u"2"}));
  EXPECT_EQ(Indatei, u"/home/anna/brief.txt");
  EXPECT_EQ(Position, 2);
}

TEST_F(ArgumentsOnTargetTest, PosixProcessArgumentThatNamesAFileAsGivenIsThatFile) {
  Fake.System.Separator = u'/';
  // Replaces the whole map, Datei.txt included. Both the full names and what trimming or splitting
  // would make of them exist, so a wrong choice shows in Indatei and not as a missing file.
  Fake.System.Files = {{u"notes|2024.txt", "Hallo"}, {u"notes", "XYZ"}, {u" lead.txt", "lead"},
                       {u"lead.txt", "other"}, {u"\t$1F\n", "tab"}};
  Fake.System.Directories = {u" 3 "};
  // "notes|2025.txt" names no entry and is split at the bar: "notes" is the file, and "2025.txt"
  // is no number, which gives position 1.
  const struct {
    std::vector<std::u16string> Arguments;
    std::u16string Indatei;
    std::int32_t Position;
  } Cases[] = {
      {{u"notes|2024.txt", u"3"}, u"notes|2024.txt", 3},
      {{u" lead.txt", u"1"}, u" lead.txt", 1},
      // A name of nothing is trimmed and split: another file, as everywhere.
      {{u"notes|2025.txt"}, u"notes", 1},
      {{u" lead.txt ", u"2"}, u"lead.txt", 2},
      // A position argument that names an entry as given keeps its blanks as a name,
      // and is read as a number from its trimmed text all the same.
      {{u"notes|2024.txt", u" 3 "}, u"notes|2024.txt", 3},
      {{u"notes", u"\t$1F\n"}, u"notes", 31},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case.Arguments));
    EXPECT_TRUE(Evaluate(Case.Arguments));
    EXPECT_EQ(Indatei, Case.Indatei);
    EXPECT_EQ(Position, Case.Position);
  }
  // A missing whole name is trimmed in its message, as every name.
  Check({{u" fehlt.txt "}, false, Missing(u"fehlt.txt"), 1});
}

TEST_F(ArgumentsOnTargetTest, PosixFileNamedLikeAnOptionIsReadAsAFile) {
  Fake.System.Separator = u'/';
  // An existing entry of that name goes before the option; without these files the same arguments
  // are options.
  Fake.System.Files[u"--help"] = "abc";
  Fake.System.Files[u"--version"] = "abc";
  Check({{u"--help", u"3"}, true, u"", 0});
  EXPECT_EQ(Indatei, u"--help");
  EXPECT_EQ(Position, 3);
  Check({{u"--version"}, true, u"", 0});
  EXPECT_EQ(Indatei, u"--version");
}

// On Windows every argument is searched for switch characters, and "-" starts no option.
TEST_F(ArgumentsOnTargetTest, WindowsSearchesEveryArgument) {
  // The separator keeps the fake's default here. The folder exists, yet "texte/tippfehler.txt" is
  // an unknown switch, where the POSIX rules report a missing file.
  Fake.System.Directories = {u"texte"};
  Fake.System.Files[u"--help"] = "abc";
  const TRunCase Cases[] = {
      {{u"--version"}, false, Missing(u"--version"), 1},
      {{u"--help", u"2"}, true, u"", 0},
      {{u"texte/tippfehler.txt"}, false, Unknown(u"/Tippfehler.txt"), 1},
      {{u"/tmp"}, false, Unknown(u"/Tmp"), 1},
  };
  for (const TRunCase& Case : Cases) Check(Case);
}

}  // namespace program::test
