/*
 * Runs LongPathName over a table of names and full paths, with lengths just below, at and well
 * above kMaxPath, and compares the name it returns. Each full path is passed in as text, so no
 * case needs an existing file.
 */
#include "text/long_path.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace text::test {

namespace {
// Appended, not added: GCC 12 reports a false overlap (-Wrestrict) for a literal
// plus a string in optimised builds.
std::u16string Join(std::initializer_list<std::u16string_view> Parts) {
  std::u16string Text;
  for (const std::u16string_view Part : Parts) Text.append(Part);
  return Text;
}
}  // namespace

TEST(LongPathName, PrefixesFullPathsThatTheFileFunctionsRefuse) {
  // A folder of 100 units: three of them make a full path of more than 300.
  const std::u16string Folder(100, u'o');
  // 3 * 100 units, two separators and the 10 of "\brief.txt" make 312, so a full path that ends in
  // Tail is over the limit whatever precedes it.
  const std::u16string Tail = Join({Folder, u"\\", Folder, u"\\", Folder, u"\\brief.txt"});
  const std::u16string Long = Join({u"C:\\", Tail});
  const std::u16string Share = Join({u"\\\\server\\texte\\", Tail});
  // Exactly at the limit: 3 + 257 units.
  const std::u16string AtLimit = Join({u"C:\\", std::u16string(kMaxPath - 3, u'x')});
  // 259 units: LongPathName returns Name before it looks at the form of the path.
  const std::u16string BelowLimit = AtLimit.substr(0, kMaxPath - 1);
  const struct {
    const char* What;
    // Where Name and FullPath differ, Expected shows which one the result comes from: a prefix is
    // put before FullPath, an unchanged result is Name.
    std::u16string Name, FullPath, Expected;
  } Cases[] = {
      {"short", u"brief.txt", u"C:\\texte\\brief.txt", u"brief.txt"},
      {"one below the limit", BelowLimit, BelowLimit, BelowLimit},
      {"at the limit", AtLimit, AtLimit, Join({u"\\\\?\\", AtLimit})},
      {"long, named relative to the current folder", u"brief.txt", Long, Join({u"\\\\?\\", Long})},
      {"lower-case drive", u"brief.txt", Join({u"c:\\", Tail}), Join({u"\\\\?\\c:\\", Tail})},
      {"not the full path's form", u"C:/x", Join({u"C:/", Tail}), u"C:/x"},
      {"long share", Share, Share, Join({u"\\\\?\\UNC\\server\\texte\\", Tail})},
      {"device", u"NUL", u"\\\\.\\NUL", u"NUL"},
      {"long device path", Join({Long, u"\\COM1"}), Join({u"\\\\.\\", Tail}), Join({Long, u"\\COM1"})},
      {"already prefixed", Join({u"\\\\?\\", Long}), Join({u"\\\\?\\", Long}), Join({u"\\\\?\\", Long})},
      {"prefixed with forward slashes", Join({u"//?/", Long}), Join({u"\\\\?\\", Long}), Join({u"//?/", Long})},
      {"device path given", Join({u"\\\\.\\", Long}), Join({u"\\\\.\\", Long}), Join({u"\\\\.\\", Long})},
      {"full path not known", u"brief.txt", u"", u"brief.txt"},
      {"full path of no known form", u"brief.txt", Join({u"x", Long}), u"brief.txt"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // A failure also prints the full path, since "brief.txt" alone does not tell which path was
    // tested.
    EXPECT_EQ(LongPathName(Case.Name, Case.FullPath), Case.Expected) << Utf16ToUtf8(Case.FullPath);
  }
}

}  // namespace text::test
