#include "params/param_line.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace

}  // namespace params::test
