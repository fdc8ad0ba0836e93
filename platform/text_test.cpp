/*
 * Checks ExtractFileName against a table of paths, with each path traced as UTF-8 so that a
 * failure names its row.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text.h"

namespace {

std::string Show(std::u16string_view Text) { return platform::Utf16ToUtf8(Text); }

TEST(ExtractFileName, KeepsWhatFollowsTheLastBackslashOrColon) {
  struct Case {
    std::u16string_view Path;
    std::u16string_view Expected;
  };
  // Only the last separator counts: "C:\a:b\name.exe" gives "name.exe", "a.b:strom" gives "strom".
  // A slash separates nothing, and a trailing backslash leaves an empty name.
  const Case Cases[] = {
      {u"C:\\Programme\\Werkzeuge\\zeichenwert.exe", u"zeichenwert.exe"},
      {u"\\\\server\\freigabe\\zeichenwert.exe", u"zeichenwert.exe"},
      {u"C:zeichenwert.exe", u"zeichenwert.exe"},
      {u"C:\\a:b\\name.exe", u"name.exe"},
      {u"C:\\Programme\\a.b:strom", u"strom"},
      {u"zeichenwert.exe", u"zeichenwert.exe"},
      {u"ordner/zeichenwert.exe", u"ordner/zeichenwert.exe"},
      {u"C:\\Programme\\", u""},
      {u"", u""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Show(C.Path));
    EXPECT_EQ(platform::ExtractFileName(C.Path), C.Expected);
  }
}

}  // namespace
