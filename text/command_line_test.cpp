#include "text/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace text::test {

namespace {

using Args = std::vector<std::u16string>;

struct TSplitCase {
  std::u16string_view CommandLine;
  Args Expected;
};

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  using namespace std::string_view_literals;
  const TSplitCase Cases[] = {
      // Program path only, or nothing at all.
      {u""sv, {}},
      {u"   "sv, {}},
      {u"prog"sv, {}},
      {u"\"C:\\Program Files\\zeichenwert.exe\""sv, {}},
      {u"\"C:\\Program Files\\zeichenwert.exe\" a"sv, {u"a"}},
      // Blanks and control characters separate and are skipped.
      {u"prog a b"sv, {u"a", u"b"}},
      {u"  prog   a\tb  "sv, {u"a", u"b"}},
      {u"prog\x01" u"a\x1f" u"b\r\nc"sv, {u"a", u"b", u"c"}},
      // Other white space belongs to the argument.
      {u"prog a\u00A0b \u3000"sv, {u"a\u00A0b", u"\u3000"}},
      // Empty quote pairs before an argument are skipped: no empty argument.
      {u"prog \"\" b"sv, {u"b"}},
      {u"prog \"\"b"sv, {u"b"}},
      {u"prog a \"\" b"sv, {u"a", u"b"}},
      {u"prog \"\"\"a b\""sv, {u"a b"}},
      {u"prog \"\""sv, {}},
      {u"\"\" prog a"sv, {u"a"}},
      // Quoted and unquoted stretches that touch form one argument.
      {u"prog \"a b\"c"sv, {u"a bc"}},
      {u"prog a\"\"b"sv, {u"ab"}},
      {u"prog \"a\"\"b\""sv, {u"ab"}},
      {u"prog x\" \"y z"sv, {u"x y", u"z"}},
      // A quoted blank is an argument (trimming drops it later).
      {u"prog \" \""sv, {u" "}},
      {u"prog \" \" a"sv, {u" ", u"a"}},
      {u"prog \"\t\""sv, {u"\t"}},
      // A quote opens a stretch that runs to the end of the text when unclosed.
      {u"prog \"a b"sv, {u"a b"}},
      {u"prog \"x|y\""sv, {u"x|y"}},
      // A lone quote at the very end is the empty argument that ends the list.
      {u"prog a \""sv, {u"a"}},
      {u"prog a\""sv, {u"a"}},
      {u"prog \""sv, {}},
      // A backslash is an ordinary character, before a quote too.
      {u"prog a\\\"b c\\\""sv, {u"a\\b c\\"}},
      {u"prog C:\\dir\\ x"sv, {u"C:\\dir\\", u"x"}},
      // The text ends at U+0000.
      {u"prog a\0b c"sv, {u"a"}},
      {u"prog \"a\0 b\" c"sv, {u"a"}},
      {u"\0prog a"sv, {}},
      // Any other code unit is taken as it is.
      {u"prog \xD800 \xDC00x \xFFFF"sv, {u"\xD800", u"\xDC00x", u"\xFFFF"}},
      {u"prog /a|b Datei.txt/h"sv, {u"/a|b", u"Datei.txt/h"}},
  };
  for (const TSplitCase& Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(Case.CommandLine)));
    EXPECT_EQ(SplitCommandLine(Case.CommandLine), Case.Expected);
  }
}

}  // namespace

}  // namespace text::test
