#pragma once

// Unicode simple upper-casing, the same on every target.
namespace text {

/// The simple upper case of one UTF-16 code unit. A unit without one, a unit whose
/// upper case needs more than one unit (U+00DF) and every surrogate stay unchanged.
char16_t SimpleUpperCase(char16_t Unit);

}  // namespace text
