#include "text/long_path.h"

namespace text {
namespace {
bool IsSeparator(char16_t Unit) { return Unit == u'\\' || Unit == u'/'; }

// \\?\ and \\.\ (either slash): the system takes the rest as it stands.
bool IsDevicePath(std::u16string_view Path) {
  return Path.size() >= 4 && IsSeparator(Path[0]) && IsSeparator(Path[1]) && (Path[2] == u'?' || Path[2] == u'.') &&
         IsSeparator(Path[3]);
}

bool IsDriveLetter(char16_t Unit) { return (Unit >= u'A' && Unit <= u'Z') || (Unit >= u'a' && Unit <= u'z'); }
}  // namespace

std::u16string LongPathName(std::u16string_view Name, std::u16string_view FullPath) {
  if (FullPath.size() < kMaxPath || IsDevicePath(Name) || IsDevicePath(FullPath)) return std::u16string(Name);
  // The prefix turns off the system's own clean-up of a name, so only the full
  // path's own form, with backslashes, is given it.
  if (FullPath[0] == u'\\' && FullPath[1] == u'\\') {
    return std::u16string(u"\\\\?\\UNC\\").append(FullPath.substr(2));
  }
  if (IsDriveLetter(FullPath[0]) && FullPath[1] == u':' && FullPath[2] == u'\\') {
    return std::u16string(u"\\\\?\\").append(FullPath);
  }
  return std::u16string(Name);
}

}  // namespace text
