/*
 * Sends the fixed credit, brand and addresses, with the caller's years and version, through the
 * console's text output; a write that fails throws EInOutError out of ShowBanner, and the lines
 * after it are not written.
 */
#include "console/banner.h"

#include "console/console.h"
#include "platform/system.h"
#include "text/text.h"

namespace console {

using text::Format;

namespace {
constexpr std::u16string_view kBuildTag = u"K7.1";
constexpr std::u16string_view kCredit = u"zeichenwert-Projekt, ";
constexpr std::u16string_view kBrand = u"Freie Software ";
constexpr std::u16string_view kEmail = u"zeichenwert@example.org";
constexpr std::u16string_view kWeb = u"https://zeichenwert.example.org";
}  // namespace

void ShowBanner(std::u16string_view Years, std::u16string_view Version) {
  WriteLine(Format(u"%s %s (%s)", {platform::System().ProgramFileName(), Version, kBuildTag}));
  // No line end: the brand and the years continue this line.
  WriteText(kCredit);
  WriteLine(Format(u"%s%s", {kBrand, Years}));
  WriteLine(Format(u"    E-Mail: %s, Internet: %s", {kEmail, kWeb}));
}

}  // namespace console
