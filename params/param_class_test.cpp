#include "params/param_class.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace params::test {

using platform::test::TFakePlatform;

namespace {

using Texts = std::vector<std::u16string>;

const TCharSet kSlash{u'/'};

// Both lists of a classifier, read through its 1-based getters.
struct TLists {
  Texts Dateien;
  Texts Parameter;
  bool operator==(const TLists&) const = default;
};

void PrintTo(const TLists& Lists, std::ostream* Out) {
  *Out << "Dateien " << testing::PrintToString(Lists.Dateien) << ", Parameter "
       << testing::PrintToString(Lists.Parameter);
}

TLists ListsOf(const TParamClass& Params) {
  TLists Lists;
  for (std::int32_t i = 1; i <= Params.DateienCount(); ++i) Lists.Dateien.push_back(Params.GetDateien(i));
  for (std::int32_t i = 1; i <= Params.ParameterCount(); ++i) Lists.Parameter.push_back(Params.GetParameter(i));
  return Lists;
}

TLists Classify(const Texts& Arguments, const TCharSet& Parameterzeichen = kSlash, bool ParameterInGbS = true) {
  const TParamClass Params(Arguments, Parameterzeichen, ParameterInGbS);
  return ListsOf(Params);
}

struct TCase {
  Texts Arguments;
  TLists Expected;
};

class ParamClassTest : public testing::Test {
 protected:
  TFakePlatform Fake;
};

TEST_F(ParamClassTest, SortsFileArgumentsAndSwitches) {
  const TCase Cases[] = {
      {{u"Datei.txt", u"5", u"/h"}, {{u"Datei.txt", u"5"}, {u"/H"}}},
      {{u"Datei.txt/x"}, {{u"Datei.txt"}, {u"/X"}}},
      {{u"/a/b"}, {{}, {u"/A", u"/B"}}},
      {{u"//"}, {{}, {u"/", u"/"}}},
      {{u"/"}, {{}, {u"/"}}},
      {{u"x/"}, {{u"x"}, {u"/"}}},
      {{u"a/b/c"}, {{u"a"}, {u"/B", u"/C"}}},
      {{u"/help"}, {{}, {u"/Help"}}},
      {{u"/?"}, {{}, {u"/?"}}},
      {{u"a /b c"}, {{u"a"}, {u"/B c"}}},
      {{u"-5"}, {{u"-5"}, {}}},
      // Only the unit after the switch character changes.
      {{u"/aBc", u"/HELP"}, {{}, {u"/ABc", u"/HELP"}}},
      // The token is trimmed first: the unit after the switch character then is the
      // one that gets upper-cased.
      {{u" /a "}, {{}, {u"/A"}}},
      {{u"/ a"}, {{}, {u"/ a"}}},
      {{u"/a/ /b"}, {{}, {u"/A", u"/", u"/B"}}},
      {{u"a / b"}, {{u"a"}, {u"/ b"}}},
      // A new argument starts as a file argument again.
      {{u"/x", u"y", u"z/w", u"v"}, {{u"y", u"z", u"v"}, {u"/X", u"/W"}}},
      // Entries of a given list are not split at "|".
      {{u"a|b", u"/c|d"}, {{u"a|b"}, {u"/C|d"}}},
      // Blank arguments and blank stretches file nothing.
      {{u"", u" ", u"\t\r\n"}, {{}, {}}},
      {{u"\x01/x", u"y\x1f/"}, {{u"y"}, {u"/X", u"/"}}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case.Arguments));
    EXPECT_EQ(Classify(Case.Arguments), Case.Expected);
  }
}

TEST_F(ParamClassTest, UpperCasesThroughThePlatform) {
  // The fake upper-cases Latin-1 letters as the platform does; U+00DF has no
  // one-unit capital and stays.
  EXPECT_EQ(Classify({u"/\u00E4x", u"/\u00DF"}), (TLists{{}, {u"/\u00C4x", u"/\u00DF"}}));
}

TEST_F(ParamClassTest, UpperCasingOffKeepsTheSwitchAsWritten) {
  const TCase Cases[] = {
      {{u"/h"}, {{}, {u"/h"}}},
      {{u"Datei.txt/help/x"}, {{u"Datei.txt"}, {u"/help", u"/x"}}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case.Arguments));
    EXPECT_EQ(Classify(Case.Arguments, kSlash, false), Case.Expected);
  }
}

TEST_F(ParamClassTest, EmptyListClassifiesTheProcessArguments) {
  const TCase Cases[] = {
      {{}, {{}, {}}},
      {{u" ", u""}, {{}, {}}},
      {{u" Datei.txt ", u"5", u"/h"}, {{u"Datei.txt", u"5"}, {u"/H"}}},
      // The "|" inside an argument makes two arguments of it before classification.
      {{u"/a|b"}, {{u"b"}, {u"/A"}}},
      {{u"x|y/z"}, {{u"x", u"y"}, {u"/Z"}}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case.Arguments));
    Fake.System.Arguments = Case.Arguments;
    EXPECT_EQ(Classify({}), Case.Expected);
  }
}

TEST_F(ParamClassTest, ProcessArgumentThatNamesAnEntryAsGivenIsOneFileArgument) {
  Fake.System.Separator = u'/';
  Fake.System.Files = {{u"notes|2024.txt", "x"}, {u" lead.txt", "x"}, {u"a/b ", "x"}, {u"notes", "x"}};
  Fake.System.Directories = {u"/"};
  const TCase Cases[] = {
      // Neither trimmed nor split nor searched for switch characters.
      {{u"notes|2024.txt", u"3"}, {{u"notes|2024.txt", u"3"}, {}}},
      {{u" lead.txt", u"a/b "}, {{u" lead.txt", u"a/b "}, {}}},
      // Anything else as every argument: trimmed, split, searched.
      {{u"notes|2025.txt/h"}, {{u"notes", u"2025.txt"}, {u"/H"}}},
      {{u" fehlt.txt ", u"/"}, {{u"fehlt.txt"}, {u"/"}}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case.Arguments));
    Fake.System.Arguments = Case.Arguments;
    EXPECT_EQ(Classify({}), Case.Expected);
  }
  // A given list is taken as it is: its entries are never looked up.
  EXPECT_EQ(Classify({u" lead.txt"}), (TLists{{u"lead.txt"}, {}}));
}

TEST_F(ParamClassTest, GivenListIgnoresTheProcessArguments) {
  Fake.System.Arguments = {u"/p", u"q"};
  EXPECT_EQ(Classify({u"r"}), (TLists{{u"r"}, {}}));
}

TEST_F(ParamClassTest, IndexOutsideTheListGivesEmptyText) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const TParamClass Params({u"a", u"b", u"/x"}, kSlash, true);
  ASSERT_EQ(Params.DateienCount(), 2);
  ASSERT_EQ(Params.ParameterCount(), 1);
  EXPECT_EQ(Params.GetDateien(1), u"a");
  EXPECT_EQ(Params.GetDateien(2), u"b");
  EXPECT_EQ(Params.GetParameter(1), u"/X");
  for (const std::int32_t Index : {0, -1, 3, kMin, kMax}) {
    SCOPED_TRACE(Index);
    EXPECT_EQ(Params.GetDateien(Index), u"");
  }
  for (const std::int32_t Index : {0, -1, 2, kMin, kMax}) {
    SCOPED_TRACE(Index);
    EXPECT_EQ(Params.GetParameter(Index), u"");
  }

  const TParamClass Empty({u" "}, kSlash, true);
  EXPECT_EQ(Empty.DateienCount(), 0);
  EXPECT_EQ(Empty.ParameterCount(), 0);
  for (const std::int32_t Index : {0, 1, 2, kMax}) {
    SCOPED_TRACE(Index);
    EXPECT_EQ(Empty.GetDateien(Index), u"");
    EXPECT_EQ(Empty.GetParameter(Index), u"");
  }
}

TEST_F(ParamClassTest, UnitsAboveFFAreNeverSwitchCharacters) {
  // U+012F and U+FF0F share their low byte with "/"; given to the set, they are
  // dropped, and in an argument they stay text.
  const TCharSet WithWide{u'/', u'\u012F', u'\uFF0F'};
  EXPECT_EQ(Classify({u"a\u012Fb\uFF0Fc\u0100\uFFFF"}, WithWide),
            (TLists{{u"a\u012Fb\uFF0Fc\u0100\uFFFF"}, {}}));
  EXPECT_EQ(Classify({u"\u012F/\u012F"}, WithWide, false), (TLists{{u"\u012F"}, {u"/\u012F"}}));
}

TEST_F(ParamClassTest, ClassifiesSurrogatesAndControlCharacters) {
  const TCase Cases[] = {
      {{u"\xD800/\xDC00", u"\xDBFF\xDFFF/"}, {{u"\xD800", u"\xDBFF\xDFFF"}, {u"/\xDC00", u"/"}}},
      {{u"\x7F\x01" u"a", u"/\x7F", u"/\x01x"}, {{u"\x7F\x01" u"a"}, {u"/\x7F", u"/\x01x"}}},
      {{std::u16string(u"a\0/\0b", 5)}, {{u"a"}, {std::u16string(u"/\0b", 3)}}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case.Arguments));
    EXPECT_EQ(Classify(Case.Arguments), Case.Expected);
  }
}

}  // namespace

TEST_F(ParamClassTest, WholeArgumentsAreFiledByTheirRulesAndNotSearched) {
  // Where "/" separates directories: a file, a folder, and two options.
  Fake.System.Separator = u'/';
  Fake.System.Files = {{u"/daten/brief.txt", "x"}};
  Fake.System.Directories = {u"texte"};
  const std::vector<TOption> Options = {{u"--hilfe", u"/?"}, {u"--fertig", u"--fertig"}};
  const struct {
    Texts Arguments;
    TLists Expected;
  } Cases[] = {
      {{u"/daten/brief.txt", u"5"}, {{u"/daten/brief.txt", u"5"}, {}}},
      // The rules see the argument trimmed; blank arguments file nothing.
      {{u"  texte/a.txt ", u" "}, {{u"texte/a.txt"}, {}}},
      // A switch the rules file is stored as it stands, not upper-cased, in its place.
      {{u"/x", u"--hilfe", u"--fertig", u"a/b"}, {{u"a"}, {u"/X", u"/?", u"--fertig", u"/B"}}},
      // Anything else is classified as usual, a glued switch included.
      {{u"texte/a.txt/h"}, {{u"texte"}, {u"/A.txt", u"/H"}}},
      {{u"--hilfe/h"}, {{u"--hilfe"}, {u"/H"}}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case.Arguments));
    EXPECT_EQ(ListsOf(TParamClass(Case.Arguments, kSlash, true, Options)), Case.Expected);
  }
  // Without options no argument is taken whole; nor where "/" belongs to no path.
  EXPECT_EQ(ListsOf(TParamClass({u"/daten/brief.txt", u"--hilfe"}, kSlash, true)),
            (TLists{{u"--hilfe"}, {u"/Daten", u"/Brief.txt"}}));
  Fake.System.Separator = u'\\';
  EXPECT_EQ(ListsOf(TParamClass({u"/daten/brief.txt", u"--hilfe"}, kSlash, true, Options)),
            (TLists{{u"--hilfe"}, {u"/Daten", u"/Brief.txt"}}));
}

TEST_F(ParamClassTest, WholeArgumentsOfTheProcessAreTheFieldsOfTheArgumentLine) {
  Fake.System.Separator = u'/';
  Fake.System.Arguments = {u"x|--hilfe", u"/h|y"};
  const TParamClass Params({}, kSlash, true, std::vector<TOption>{{u"--hilfe", u"/?"}});
  EXPECT_EQ(ListsOf(Params), (TLists{{u"x", u"y"}, {u"/?", u"/H"}}));
}

}  // namespace params::test
