// Text to integer against an oracle that reads the same grammar another way: it
// cuts the text into blanks, sign, prefix and digits, drops leading zeros and
// judges the range by the number of digits left and a 64-bit integer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "text/str_to_int.h"

namespace {

constexpr std::string_view kDecimalDigits = "0123456789";
constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";
constexpr std::string_view kHexPrefixes[] = {"0x", "0X", "$", "x", "X"};

// Digits without their leading zeros.
std::string_view Significant(std::string_view Digits) {
  const std::size_t First = Digits.find_first_not_of('0');
  return First == std::string_view::npos ? std::string_view() : Digits.substr(First);
}

std::int32_t Wrapped(std::uint32_t Bits) {
  std::int32_t Value;
  std::memcpy(&Value, &Bits, sizeof Value);
  return Value;
}

std::optional<std::int32_t> Expected(std::u16string_view Text) {
  // Every character of a number is ASCII.
  std::string Narrow;
  for (const char16_t Unit : Text) {
    if (Unit > 0x7F) return std::nullopt;
    Narrow += static_cast<char>(Unit);
  }
  std::string_view Rest = Narrow;
  const std::size_t First = Rest.find_first_not_of(' ');
  if (First == std::string_view::npos) return std::nullopt;
  Rest.remove_prefix(First);

  bool Negative = false;
  if (Rest.starts_with('+') || Rest.starts_with('-')) {
    Negative = Rest.front() == '-';
    Rest.remove_prefix(1);
  }

  for (const std::string_view Prefix : kHexPrefixes) {
    if (!Rest.starts_with(Prefix)) continue;
    const std::string_view Digits = Rest.substr(Prefix.size());
    if (Digits.empty() || Digits.find_first_not_of(kHexDigits) != std::string_view::npos) return std::nullopt;
    const std::string_view Kept = Significant(Digits);
    if (Kept.size() > 8) return std::nullopt;
    const std::uint32_t Bits =
        Kept.empty() ? 0u : static_cast<std::uint32_t>(std::stoul(std::string(Kept), nullptr, 16));
    return Wrapped(Negative ? ~Bits + 1u : Bits);
  }

  if (Rest.empty() || Rest.find_first_not_of(kDecimalDigits) != std::string_view::npos) return std::nullopt;
  const std::string_view Kept = Significant(Rest);
  // Ten digits fit in 64 bits; more are out of range anyway.
  if (Kept.size() > 10) return std::nullopt;
  std::int64_t Value = Kept.empty() ? 0 : std::stoll(std::string(Kept));
  if (Negative) Value = -Value;
  if (Value < std::numeric_limits<std::int32_t>::min() || Value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(Value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::u16string Text = fuzz::Utf16FromBytes(Data, Size);
  const std::optional<std::int32_t> Value = Expected(Text);
  // Two defaults, so that a value equal to one of them still shows whether the
  // text was read.
  for (const std::int32_t Default : {1, std::numeric_limits<std::int32_t>::min()}) {
    FUZZ_CHECK(text::StrToIntDef(Text, Default) == Value.value_or(Default));
  }
  return 0;
}
