#include "platform/str_to_int.h"

namespace platform {

std::int32_t StrToIntDef(std::u16string_view Text, std::int32_t Default) {
  (void)Text;
  return Default;  // not yet built
}

}  // namespace platform
