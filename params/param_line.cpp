#include "params/param_line.h"

std::u16string GetParamLine(const std::u16string& Line) { return Line; }  // not yet built

std::vector<std::u16string> SplitParamLine(const std::u16string& Line) {
  (void)Line;
  return {};  // not yet built
}
