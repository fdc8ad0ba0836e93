#include "platform/command_line.h"

namespace platform {

std::vector<std::u16string> SplitCommandLine(std::u16string_view CommandLine) {
  (void)CommandLine;
  return {};  // not yet built
}

}  // namespace platform
