#include "platform/argument_meaning.h"

#include "text/text.h"

namespace platform {
namespace {
bool OnlySlashes(const std::u16string& Text) {
  return Text.find_first_not_of(u'/') == std::u16string::npos;
}
}  // namespace

TArgumentMeaning ArgumentMeaningWithSlashPaths(const std::u16string& Argument, const TPathLookup& Paths) {
  // "/", "//" and so on stay switches even though they name the root directory.
  if (OnlySlashes(Argument)) return TArgumentMeaning::Searched;
  // A file named like an option is a file argument.
  if (Paths.EntryExists(Argument)) return TArgumentMeaning::File;
  if (Argument == u"--help") return TArgumentMeaning::HelpSwitch;
  if (Argument == u"--version") return TArgumentMeaning::VersionSwitch;
  // A name not there yet in a directory that is: "texte/neu.txt", "/home/anna/fehlt.txt".
  // "Datei.txt/h" stays a file with a glued switch, since Datei.txt is no directory.
  const std::size_t LastSlash = Argument.rfind(u'/');
  if (LastSlash != std::u16string::npos && LastSlash > 0) {
    const std::u16string Folder = Argument.substr(0, LastSlash);
    if (!OnlySlashes(Folder) && (Paths.IsDirectory(Folder) || Paths.NameTooLong(Folder))) {
      return TArgumentMeaning::File;
    }
  }
  // A path of thousands of characters would otherwise be cut into switches.
  if (Paths.NameTooLong(Argument)) return TArgumentMeaning::File;
  return TArgumentMeaning::Searched;
}

bool ProcessArgumentNamesEntry(const std::u16string& Argument, const TPathLookup& Paths) {
  return !OnlySlashes(Argument) && !text::Trim(Argument).empty() && Paths.EntryExists(Argument);
}

}  // namespace platform
