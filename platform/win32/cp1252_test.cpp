// The target-independent Windows-1252 encoder against the system's own conversion,
// which the Windows build uses for standard output. Windows-only code.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/cp1252_cases.h"
#include "text/cp1252.h"

namespace platform::win32::test {

using text::test::kCp1252Cases;

namespace {

std::string SystemCp1252(const std::u16string& Text) {
  const auto* Wide = reinterpret_cast<const wchar_t*>(Text.data());
  const int Units = static_cast<int>(Text.size());
  const int Size = WideCharToMultiByte(1252, 0, Wide, Units, nullptr, 0, nullptr, nullptr);
  std::string Bytes(static_cast<std::size_t>(Size), '\0');
  WideCharToMultiByte(1252, 0, Wide, Units, Bytes.data(), Size, nullptr, nullptr);
  return Bytes;
}

TEST(Cp1252System, ConvertsTheCasesAsTheEncoderDoes) {
  for (const auto& Case : kCp1252Cases) {
    SCOPED_TRACE(Case.Bytes);
    EXPECT_EQ(SystemCp1252(Case.Text), Case.Bytes);
  }
}

TEST(Cp1252System, AgreesWithTheEncoderOnEveryCodeUnit) {
  std::u16string All;
  for (char32_t Unit = 0; Unit <= 0xFFFF; ++Unit) {
    // Surrogates alone, so that no two of them form a pair.
    All += static_cast<char16_t>(Unit);
    if (Unit >= 0xD800 && Unit <= 0xDFFF) All += u'-';
  }
  const std::string Expected = text::Utf16ToCp1252(All);
  const std::string Got = SystemCp1252(All);
  ASSERT_EQ(Got.size(), Expected.size());
  for (std::size_t i = 0; i < All.size(); ++i) {
    if (Got[i] != Expected[i]) ADD_FAILURE() << "unit " << static_cast<unsigned>(All[i]);
  }
}

}  // namespace

}  // namespace platform::win32::test
