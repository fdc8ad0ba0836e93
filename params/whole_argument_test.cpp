#include "params/whole_argument.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/system.h"

namespace params::test {
namespace {

// The system refuses a name of more than 4095 units, and one with a part of more
// than 255 between its "/".
bool TooLong(const std::u16string& Name) {
  if (Name.size() > 4095) return true;
  std::size_t Part = 0;
  for (const char16_t Unit : Name) {
    Part = Unit == u'/' ? 0 : Part + 1;
    if (Part > 255) return true;
  }
  return false;
}

// A file system of two sets: directories, and entries of any other kind.
struct TFacts : platform::TPathFacts {
  std::set<std::u16string> Directories;
  std::set<std::u16string> OtherEntries;
  char16_t Separator = u'/';

  char16_t DirectorySeparator() const override { return Separator; }
  bool EntryExists(const std::u16string& Name) const override {
    return Directories.count(Name) + OtherEntries.count(Name) != 0;
  }
  bool IsDirectory(const std::u16string& Name) const override { return Directories.count(Name) != 0; }
  bool NameTooLong(const std::u16string& Name) const override { return TooLong(Name); }
};

// A user's home: texte/ and /home/anna are folders, /tmp a link to a folder,
// brief.txt a file, ins-leere a link to nothing, and files that look like options.
TFacts Home() {
  TFacts Facts;
  Facts.Directories = {u"texte", u"texte/", u"/home/anna", u"/home", u"/", u"/tmp", u"."};
  Facts.OtherEntries = {u"brief.txt", u"texte/brief.txt", u"ins-leere", u"/home/anna/brief.txt", u"-5",
                        u"--version"};
  return Facts;
}
const std::u16string kLongPart(300, u'n');

// The options of the program: "--help" means "/?", "--version" itself.
const std::vector<TOption> kOptions = {{u"--help", u"/?"}, {u"--version", u"--version"}};

// The filing of Argument, which as a file argument is filed as it stands.
struct TExpected {
  TFiling Filing;
  std::u16string Switch = {};  ///< the switch filed, for TFiling::Switch
};

void ExpectFiled(const std::u16string& Argument, const std::vector<TOption>& Options,
                 const platform::TPathFacts& Paths, const TExpected& Expected) {
  SCOPED_TRACE(std::string(Argument.begin(), Argument.end()));
  const TWholeArgument Filed = ClassifyWholeArgument(Argument, Options, Paths);
  EXPECT_EQ(Filed.Filing, Expected.Filing);
  const std::u16string Text = Expected.Filing == TFiling::File     ? Argument
                              : Expected.Filing == TFiling::Switch ? Expected.Switch
                                                                   : u"";
  EXPECT_EQ(Filed.Text, Text);
}

TEST(ClassifyWholeArgument, PathsAreFilesOptionsAreSwitchesTheRestIsSearched) {
  using enum TFiling;
  const TExpected HelpSwitch{Switch, u"/?"};
  const TExpected VersionSwitch{Switch, u"--version"};
  const struct {
    std::u16string Argument;
    TExpected Filing;
  } kCases[] = {
      // An existing entry, whatever it is.
      {u"brief.txt", {File}},
      {u"/home/anna/brief.txt", {File}},
      {u"ins-leere", {File}},
      {u"texte", {File}},
      {u"/tmp", {File}},
      {u".", {File}},
      // A name not there yet, in a folder that is.
      {u"texte/tippfehler.txt", {File}},
      {u"texte//tippfehler.txt", {File}},
      {u"/home/anna/fehlt.txt", {File}},
      {u"/home/anna/", {File}},
      {u"/home/neu/", {Searched}},
      {u"/home/neu/fehlt.txt", {Searched}},
      {u"fehlt/neu.txt", {Searched}},
      // A file is no folder: its glued switch is a switch.
      {u"brief.txt/h", {Searched}},
      {u"fehlt.txt/h", {Searched}},
      // Only "/" characters: the switches "/" even though the root is a folder.
      {u"/", {Searched}},
      {u"//", {Searched}},
      {u"///x", {Searched}},
      {u"//x", {Searched}},
      {u"/?", {Searched}},
      {u"/h", {Searched}},
      {u"/a/b", {Searched}},
      {u"x/", {Searched}},
      // The options, exactly; a file of that name comes first.
      {u"--help", HelpSwitch},
      {u"--version", {File}},
      {u"--HELP", {Searched}},
      {u"--help=1", {Searched}},
      {u"-h", {Searched}},
      {u"-5", {File}},
      {u"-7", {Searched}},
      {u"", {Searched}},
      // Names the system refuses for their length: file arguments, never switches.
      {u"/D" + std::u16string(5000, u'd'), {File}},
      {kLongPart, {File}},
      {u"texte/" + kLongPart + u"/x.txt", {File}},
      {u"/" + kLongPart + u"/x.txt", {File}},
      {std::u16string(5000, u'/'), {Searched}},
  };
  for (const auto& Case : kCases) ExpectFiled(Case.Argument, kOptions, Home(), Case.Filing);
}

TEST(ClassifyWholeArgument, OptionsAreSwitchesWhenNoFileHasTheirName) {
  const TFacts Empty;
  ExpectFiled(u"--version", kOptions, Empty, {TFiling::Switch, u"--version"});
  ExpectFiled(u"--help", kOptions, Empty, {TFiling::Switch, u"/?"});
  ExpectFiled(u"/tmp", kOptions, Empty, {TFiling::Searched});
  // Without options, an option's name is searched as any other argument.
  ExpectFiled(u"--help", {}, Empty, {TFiling::Searched});
}

TEST(ClassifyWholeArgument, WhereSlashSeparatesNoDirectoriesEveryArgumentIsSearched) {
  // The same file system with another separator, as on Windows: paths, names too
  // long and the options are all searched for switch characters.
  TFacts Backslash = Home();
  Backslash.Separator = u'\\';
  const std::u16string kArguments[] = {u"brief.txt", u"texte/tippfehler.txt", u"--help", u"--version",
                                       u"-5", u"/tmp", kLongPart};
  for (const std::u16string& Argument : kArguments) ExpectFiled(Argument, kOptions, Backslash, {TFiling::Searched});
}

TEST(ProcessArgumentNamesEntry, AnEntryAsGivenButNeitherBlankNorSlashesOnly) {
  TFacts Paths;
  Paths.OtherEntries = {u"notes|2024.txt", u" lead.txt", u"nl.txt\n", u"  ", u"\t",
                        u"/", u"//", u"texte", u"ins-leere"};
  const struct {
    std::u16string Argument;
    bool IsFile;
  } kCases[] = {
      {u"notes|2024.txt", true}, {u" lead.txt", true}, {u"nl.txt\n", true}, {u"texte", true},
      {u"ins-leere", true},      {u"notes", false},    {u"lead.txt", false}, {u"  ", false},
      {u"\t", false},            {u"/", false},        {u"//", false},       {u"", false},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(std::string(Case.Argument.begin(), Case.Argument.end()));
    EXPECT_EQ(ProcessArgumentNamesEntry(Case.Argument, Paths), Case.IsFile);
  }
  // Where "/" separates no directories, no process argument is taken as given.
  Paths.Separator = u'\\';
  for (const auto& Case : kCases) {
    SCOPED_TRACE(std::string(Case.Argument.begin(), Case.Argument.end()));
    EXPECT_FALSE(ProcessArgumentNamesEntry(Case.Argument, Paths));
  }
}

}  // namespace
}  // namespace params::test
