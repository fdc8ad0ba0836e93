// The locale's character set as the ANSI code page: its choice, and what files and
// output that is no character device get from it.
#include "platform/posix/ansi_code_page.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ansi_decoder.h"
#include "platform/console_device.h"
#include "platform/system.h"
#include "text/utf8.h"

namespace platform::posix::test {

// The locale's character set stands in for the ANSI code page. These tests run
// under LC_ALL=C and again under LC_ALL=C.UTF-8.
TEST(PosixAnsiCodePage, LocaleCharsetFollowsLcAllThenLcCtypeThenLang) {
  // A C library that cannot load C.UTF-8 (a big-endian one under qemu-user reading
  // this machine's little-endian locales) has no UTF-8 locale to tell apart.
  const std::string Before = std::setlocale(LC_CTYPE, nullptr);
  const bool HasUtf8Locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  std::setlocale(LC_CTYPE, Before.c_str());
  if (!HasUtf8Locale) GTEST_SKIP() << "C.UTF-8 cannot be loaded here";
  const struct {
    const char* All;
    const char* Ctype;
    const char* Lang;
    bool Utf8;
  } Cases[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {"C.utf8", "C", "C", true},
      {"C", "C.UTF-8", "C.UTF-8", false},
      {"POSIX", nullptr, "C.UTF-8", false},
      {nullptr, "C.UTF-8", "C", true},
      {nullptr, "C", "C.UTF-8", false},
      {"", "", "C.UTF-8", true},  // empty counts as not set
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, nullptr, false},
      // A locale that is not installed: the C library falls back to C.
      {nullptr, nullptr, "xx_YY.UTF-8", false},
      {"xx_YY.UTF-8", nullptr, "C.UTF-8", false},
  };
  const char* const kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::pair<bool, std::string>> Saved;
  for (const char* Name : kNames) {
    const char* Value = std::getenv(Name);
    Saved.emplace_back(Value != nullptr, Value != nullptr ? Value : "");
  }
  const std::string ProcessLocale = std::setlocale(LC_ALL, nullptr);
  for (const auto& Case : Cases) {
    const char* const Values[] = {Case.All, Case.Ctype, Case.Lang};
    for (std::size_t k = 0; k < std::size(kNames); ++k) {
      if (Values[k] != nullptr) {
        setenv(kNames[k], Values[k], 1);
      } else {
        unsetenv(kNames[k]);
      }
    }
    EXPECT_EQ(LocaleCharsetIsUtf8(), Case.Utf8)
        << "LC_ALL=" << (Case.All ? Case.All : "-") << " LC_CTYPE=" << (Case.Ctype ? Case.Ctype : "-")
        << " LANG=" << (Case.Lang ? Case.Lang : "-");
  }
  for (std::size_t k = 0; k < std::size(kNames); ++k) {
    if (Saved[k].first) {
      setenv(kNames[k], Saved[k].second.c_str(), 1);
    } else {
      unsetenv(kNames[k]);
    }
  }
  // The process's own locale, every category of it, is left alone.
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), ProcessLocale);
}

// Files without mark and output that is no character device use the ANSI code page
// of the run; a terminal always gets UTF-8.
TEST(PosixAnsiCodePage, FilesAndOutputThatIsNoDeviceFollowTheLocale) {
  const bool Utf8Locale = LocaleCharsetIsUtf8();
  EXPECT_EQ(AnsiCodePageIsUtf8(), Utf8Locale);
  EXPECT_EQ(std::holds_alternative<TUtf8CodePage>(RealSystem().AnsiCodePage()), Utf8Locale);
  // A file name's byte that is not UTF-8 is kept as U+DCxx and goes out as that byte,
  // under either code page.
  const std::u16string Text = u"Ä€\r\n\x07ſ\xDCFF";
  EXPECT_EQ(RealConsoleDevice().Encode(Text, TOutputKind::CharDevice), text::Utf16ToUtf8(Text));
  EXPECT_EQ(RealConsoleDevice().Encode(Text, TOutputKind::Other),
            Utf8Locale ? "\xC3\x84\xE2\x82\xAC\r\n\x07\xC5\xBF\xFF" : "\xC4\x80\r\n\x07?\xFF");
}

}  // namespace platform::posix::test
