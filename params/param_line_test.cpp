#include "params/param_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_platform.h"

namespace params::test {

using platform::test::TFakePlatform;

namespace {

using Texts = std::vector<std::u16string>;

class ParamLineTest : public testing::Test {
 protected:
  TFakePlatform Fake;
};

TEST_F(ParamLineTest, GivenLineIsReturnedUnchanged) {
  Fake.System.Arguments = {u"x", u"y"};
  const std::u16string Lines[] = {u" a | b ", u"|", u"x", u"\x01"};
  for (const std::u16string& Line : Lines) {
    SCOPED_TRACE(testing::PrintToString(Line));
    EXPECT_EQ(GetParamLine(Line), Line);
  }
}

TEST_F(ParamLineTest, BuildsTheLineFromTheTrimmedProcessArguments) {
  struct TCase {
    Texts Arguments;
    std::u16string Expected;
  };
  const TCase Cases[] = {
      {{}, u""},
      {{u"a"}, u"a"},
      {{u"Datei.txt", u"5", u"/h"}, u"Datei.txt|5|/h"},
      {{u"  a ", u"\tb\r\n"}, u"a|b"},
      {{u"\x01\x1f" u"a b\x20\x7f"}, u"a b\x20\x7f"},
      // Only U+0000 to U+0020 are trimmed.
      {{u"\u00A0a\u00A0"}, u"\u00A0a\u00A0"},
      // Blank arguments put nothing in, except a separator when they come last.
      {{u"a", u" ", u"b"}, u"a|b"},
      {{u" ", u"a"}, u"a"},
      {{u"a", u" "}, u"a|"},
      {{u"a", u"", u""}, u"a|"},
      {{u" ", u"", u"\t"}, u""},
      // A "|" inside an argument stays in the line.
      {{u"x|y", u"z"}, u"x|y|z"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case.Arguments));
    Fake.System.Arguments = Case.Arguments;
    EXPECT_EQ(GetParamLine(u""), Case.Expected);
  }
}

TEST_F(ParamLineTest, SplitsAtEverySeparatorAndDropsEmptyFields) {
  Fake.System.Arguments = {u"not", u"used"};
  struct TCase {
    std::u16string Line;
    Texts Expected;
  };
  const TCase Cases[] = {
      {u"a", {u"a"}},
      {u"|a||b|", {u"a", u"b"}},
      {u" a | b ", {u" a ", u" b "}},
      {u"|", {}},
      {u"||||", {}},
      {u"a|", {u"a"}},
      {u"|a", {u"a"}},
      {u"Datei.txt|5|/h", {u"Datei.txt", u"5", u"/h"}},
      // Every other code unit belongs to a field, U+0000 and lone surrogates included.
      {std::u16string(u"\0|\xD800|\xDC00\xFFFF", 6), {std::u16string(1, u'\0'), u"\xD800", u"\xDC00\xFFFF"}},
      {u"\u01FC|\uFF5C", {u"\u01FC", u"\uFF5C"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case.Line));
    EXPECT_EQ(SplitParamLine(Case.Line), Case.Expected);
  }
}

TEST_F(ParamLineTest, EmptyLineSplitsTheProcessArguments) {
  struct TCase {
    Texts Arguments;
    Texts Expected;
  };
  const TCase Cases[] = {
      {{}, {}},
      {{u" ", u"\t"}, {}},
      {{u"a", u" "}, {u"a"}},
      {{u" Datei.txt ", u"5", u"/h"}, {u"Datei.txt", u"5", u"/h"}},
      {{u"x|y"}, {u"x", u"y"}},
      {{u"/a|b"}, {u"/a", u"b"}},
      // Fields cut from one argument are not trimmed again.
      {{u"a | b"}, {u"a ", u" b"}},
      {{u"|", u"||", u"a||"}, {u"a"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case.Arguments));
    Fake.System.Arguments = Case.Arguments;
    EXPECT_EQ(SplitParamLine(u""), Case.Expected);
  }
}

TEST_F(ParamLineTest, ProcessArgumentThatNamesAnEntryAsGivenStandsWhole) {
  // A POSIX file system: the names exist exactly as written, blanks, "|" and line
  // ends included; "/" and a name of two blanks exist too.
  Fake.System.Separator = u'/';
  Fake.System.Files = {{u"notes|2024.txt", "x"}, {u" lead.txt", "x"}, {u"trail.txt ", "x"},
                       {u"tab.txt\t", "x"},     {u"nl.txt\n", "x"},   {u"  ", "x"}, {u"notes", "x"}};
  Fake.System.Directories = {u"/", u"//"};
  Fake.System.DanglingLinks = {u" ins-leere"};
  struct TCase {
    Texts Arguments;
    std::vector<std::pair<std::u16string, bool>> Expected;
  };
  const TCase Cases[] = {
      {{u"notes|2024.txt", u"3"}, {{u"notes|2024.txt", true}, {u"3", false}}},
      {{u" lead.txt", u"trail.txt ", u"tab.txt\t", u"nl.txt\n"},
       {{u" lead.txt", true}, {u"trail.txt ", true}, {u"tab.txt\t", true}, {u"nl.txt\n", true}}},
      {{u" ins-leere"}, {{u" ins-leere", true}}},
      // Names of nothing are trimmed and split as every argument.
      {{u"notes|2025.txt"}, {{u"notes", false}, {u"2025.txt", false}}},
      {{u" fehlt.txt ", u"a|b"}, {{u"fehlt.txt", false}, {u"a", false}, {u"b", false}}},
      // "/" characters only and blank arguments keep their meaning.
      {{u"/", u"//", u"  "}, {{u"/", false}, {u"//", false}}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case.Arguments));
    Fake.System.Arguments = Case.Arguments;
    std::vector<std::pair<std::u16string, bool>> Fields;
    for (const TArgumentField& Field : ProcessArgumentFields()) Fields.emplace_back(Field.Text, Field.AsGiven);
    EXPECT_EQ(Fields, Case.Expected);
  }
}

TEST_F(ParamLineTest, WithoutArgumentsAsGivenTheFieldsAreThoseOfTheArgumentLine) {
  // Windows takes no argument as given, whatever exists.
  Fake.System.Files = {{u"x|y", "x"}, {u" a ", "x"}};
  const Texts Cases[] = {
      {}, {u" ", u"\t"}, {u"a", u" "}, {u" a ", u"5", u"/h"}, {u"x|y"}, {u"a | b"}, {u"|", u"||", u"a||"},
  };
  for (const Texts& Arguments : Cases) {
    SCOPED_TRACE(testing::PrintToString(Arguments));
    Fake.System.Arguments = Arguments;
    Texts Fields;
    for (const TArgumentField& Field : ProcessArgumentFields()) {
      EXPECT_FALSE(Field.AsGiven);
      Fields.push_back(Field.Text);
    }
    EXPECT_EQ(Fields, SplitParamLine(u""));
  }
}

}  // namespace

}  // namespace params::test
