#include "params/whole_argument.h"

#include "platform/system.h"
#include "text/text.h"

namespace params {
namespace {
constexpr char16_t kSlash = u'/';

bool OnlySlashes(const std::u16string& Text) {
  return Text.find_first_not_of(kSlash) == std::u16string::npos;
}
}  // namespace

TWholeArgument ClassifyWholeArgument(const std::u16string& Argument, const std::vector<TOption>& Options,
                                     const platform::TPathFacts& Paths) {
  // Where "/" belongs to no path, it only ever introduces switches.
  if (Paths.DirectorySeparator() != kSlash) return {};
  // "/", "//" and so on stay switches even though they name the root directory.
  if (OnlySlashes(Argument)) return {};
  // A file named like an option is a file argument.
  if (Paths.EntryExists(Argument)) return {TFiling::File, Argument};
  for (const TOption& Option : Options) {
    if (Argument == Option.Name) return {TFiling::Switch, Option.Switch};
  }
  // A name not there yet in a directory that is: "texte/neu.txt", "/home/anna/fehlt.txt".
  // "Datei.txt/h" stays a file with a glued switch, since Datei.txt is no directory.
  const std::size_t LastSlash = Argument.rfind(kSlash);
  if (LastSlash != std::u16string::npos && LastSlash > 0) {
    const std::u16string Folder = Argument.substr(0, LastSlash);
    if (!OnlySlashes(Folder) && (Paths.IsDirectory(Folder) || Paths.NameTooLong(Folder))) {
      return {TFiling::File, Argument};
    }
  }
  // A path of thousands of characters would otherwise be cut into switches.
  if (Paths.NameTooLong(Argument)) return {TFiling::File, Argument};
  return {};
}

bool ProcessArgumentNamesEntry(const std::u16string& Argument, const platform::TPathFacts& Paths) {
  return Paths.DirectorySeparator() == kSlash && !OnlySlashes(Argument) && !text::Trim(Argument).empty() &&
         Paths.EntryExists(Argument);
}

}  // namespace params
