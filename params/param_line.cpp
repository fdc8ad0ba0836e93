#include "params/param_line.h"

#include <cstddef>
#include <utility>

#include "params/whole_argument.h"
#include "platform/system.h"
#include "text/text.h"

namespace params {

namespace {
constexpr char16_t kSeparator = u'|';
}  // namespace

std::u16string GetParamLine(const std::u16string& Line) {
  if (!Line.empty()) return Line;

  const std::vector<std::u16string> Arguments = platform::System().ProcessArguments();
  const std::size_t Count = Arguments.size();
  std::u16string Result;
  for (std::size_t i = 0; i < Count; ++i) {
    const std::u16string Argument = text::Trim(Arguments[i]);
    if (Argument.empty()) continue;
    Result += Argument;
    // Blank arguments after the last real one leave this separator at the end; the
    // split drops the empty field it opens.
    if (i + 1 < Count) Result += kSeparator;
  }
  return Result;
}

std::vector<std::u16string> SplitParamLine(const std::u16string& Line) {
  const std::u16string Text = GetParamLine(Line);

  // A field starts wherever a non-separator follows a separator or the start.
  std::size_t FieldCount = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != kSeparator && (i == 0 || Text[i - 1] == kSeparator)) ++FieldCount;
  }

  std::vector<std::u16string> Fields;
  Fields.reserve(FieldCount);
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find(kSeparator, Start);
    if (End == std::u16string::npos) End = Text.size();
    if (End > Start) Fields.emplace_back(Text, Start, End - Start);
    Start = End + 1;
  }
  return Fields;
}

std::vector<TArgumentField> ProcessArgumentFields() {
  std::vector<TArgumentField> Fields;
  for (const std::u16string& Argument : platform::System().ProcessArguments()) {
    if (ProcessArgumentNamesEntry(Argument, platform::System())) {
      Fields.push_back({Argument, true});
      continue;
    }
    // A blank argument gives no field; an empty line would stand for the process's.
    const std::u16string Trimmed = text::Trim(Argument);
    if (Trimmed.empty()) continue;
    for (std::u16string& Field : SplitParamLine(Trimmed)) Fields.push_back({std::move(Field), false});
  }
  return Fields;
}

}  // namespace params
