#pragma once

#include <string_view>

namespace console {

/// Writes the three banner lines: program file name, version and build tag; the
/// credit with the years; the contact addresses.
void ShowBanner(std::u16string_view Years, std::u16string_view Version);

}  // namespace console

using console::ShowBanner;
