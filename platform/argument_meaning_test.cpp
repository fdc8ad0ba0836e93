#include "platform/argument_meaning.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform::test {
namespace {

// A file system of a user's home: texte/ and /home/anna are folders, /tmp a link
// to a folder, brief.txt a file, ins-leere a link to nothing, and files that
// look like options.
const std::set<std::u16string> kDirectories = {u"texte", u"texte/", u"/home/anna", u"/home", u"/",
                                               u"/tmp", u"."};
const std::set<std::u16string> kOtherEntries = {u"brief.txt", u"texte/brief.txt", u"ins-leere",
                                                u"/home/anna/brief.txt", u"-5", u"--version"};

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

const TPathLookup kPaths{
    [](const std::u16string& Name) { return kDirectories.count(Name) + kOtherEntries.count(Name) != 0; },
    [](const std::u16string& Name) { return kDirectories.count(Name) != 0; },
    TooLong,
};
const std::u16string kLongPart(300, u'n');

TEST(ArgumentMeaningWithSlashPaths, PathsAreFilesOptionsAreSwitchesTheRestIsSearched) {
  using enum TArgumentMeaning;
  const struct {
    std::u16string Argument;
    TArgumentMeaning Meaning;
  } kCases[] = {
      // An existing entry, whatever it is.
      {u"brief.txt", File},
      {u"/home/anna/brief.txt", File},
      {u"ins-leere", File},
      {u"texte", File},
      {u"/tmp", File},
      {u".", File},
      // A name not there yet, in a folder that is.
      {u"texte/tippfehler.txt", File},
      {u"texte//tippfehler.txt", File},
      {u"/home/anna/fehlt.txt", File},
      {u"/home/anna/", File},
      {u"/home/neu/", Searched},
      {u"/home/neu/fehlt.txt", Searched},
      {u"fehlt/neu.txt", Searched},
      // A file is no folder: its glued switch is a switch.
      {u"brief.txt/h", Searched},
      {u"fehlt.txt/h", Searched},
      // Only "/" characters: the switches "/" even though the root is a folder.
      {u"/", Searched},
      {u"//", Searched},
      {u"///x", Searched},
      {u"//x", Searched},
      {u"/?", Searched},
      {u"/h", Searched},
      {u"/a/b", Searched},
      {u"x/", Searched},
      // The usual options, exactly; a file of that name comes first.
      {u"--help", HelpSwitch},
      {u"--version", File},
      {u"--HELP", Searched},
      {u"--help=1", Searched},
      {u"-h", Searched},
      {u"-5", File},
      {u"-7", Searched},
      {u"", Searched},
      // Names the system refuses for their length: file arguments, never switches.
      {u"/D" + std::u16string(5000, u'd'), File},
      {kLongPart, File},
      {u"texte/" + kLongPart + u"/x.txt", File},
      {u"/" + kLongPart + u"/x.txt", File},
      {std::u16string(5000, u'/'), Searched},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(std::string(Case.Argument.begin(), Case.Argument.end()));
    EXPECT_EQ(ArgumentMeaningWithSlashPaths(Case.Argument, kPaths), Case.Meaning);
  }
}

TEST(ArgumentMeaningWithSlashPaths, VersionIsASwitchWhenNoFileHasItsName) {
  const TPathLookup Empty{[](const std::u16string&) { return false; },
                          [](const std::u16string&) { return false; },
                          [](const std::u16string&) { return false; }};
  EXPECT_EQ(ArgumentMeaningWithSlashPaths(u"--version", Empty), TArgumentMeaning::VersionSwitch);
  EXPECT_EQ(ArgumentMeaningWithSlashPaths(u"--help", Empty), TArgumentMeaning::HelpSwitch);
  EXPECT_EQ(ArgumentMeaningWithSlashPaths(u"/tmp", Empty), TArgumentMeaning::Searched);
}

TEST(ProcessArgumentNamesEntry, AnEntryAsGivenButNeitherBlankNorSlashesOnly) {
  const std::set<std::u16string> Entries = {u"notes|2024.txt", u" lead.txt", u"nl.txt\n", u"  ", u"\t",
                                            u"/", u"//", u"texte", u"ins-leere"};
  const TPathLookup Paths{[&Entries](const std::u16string& Name) { return Entries.count(Name) != 0; },
                          [](const std::u16string&) { return false; },
                          [](const std::u16string&) { return false; }};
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
}

}  // namespace
}  // namespace platform::test
