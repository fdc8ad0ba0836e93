// Command-line text through the splitter, the argument line and the parameter
// classifier (with and without a rule for whole arguments, with and without process
// arguments that name files as given), checking what each promises.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "params/param_class.h"
#include "params/param_line.h"
#include "platform/system.h"
#include "tests/support/fake_platform.h"
#include "text/command_line.h"

using platform::test::TFakePlatform;

namespace {

using Texts = std::vector<std::u16string>;
using fuzz::IsBlank;

constexpr char16_t kSwitch = u'/';
constexpr char16_t kSeparator = u'|';
constexpr char16_t kQuote = u'"';
const TCharSet kSlash{kSwitch};
constexpr std::size_t kMaxInputSize = 1024;

// The fake's process arguments feed the argument line; its upper-casing is fixed,
// whatever the machine's locale.
TFakePlatform& Fake() {
  static TFakePlatform Platform;
  return Platform;
}

struct TLists {
  Texts Dateien;
  Texts Parameter;
  bool operator==(const TLists&) const = default;
};

using TOptions = std::optional<std::vector<params::TOption>>;

TLists Classify(const Texts& Arguments, bool ParameterInGbS, const TOptions& Options = {}) {
  const TParamClass Params(Arguments, kSlash, ParameterInGbS, Options);
  TLists Lists;
  for (std::int32_t i = 1; i <= Params.DateienCount(); ++i) Lists.Dateien.push_back(Params.GetDateien(i));
  for (std::int32_t i = 1; i <= Params.ParameterCount(); ++i) Lists.Parameter.push_back(Params.GetParameter(i));
  FUZZ_CHECK(Params.GetDateien(0).empty() && Params.GetDateien(Params.DateienCount() + 1).empty());
  FUZZ_CHECK(Params.GetParameter(0).empty() && Params.GetParameter(Params.ParameterCount() + 1).empty());
  return Lists;
}

// The classification of each argument alone, one after the other.
TLists ClassifyOneByOne(const Texts& Arguments, bool ParameterInGbS, const TOptions& Options = {}) {
  TLists All;
  for (const std::u16string& Argument : Arguments) {
    TLists One = Classify({Argument}, ParameterInGbS, Options);
    All.Dateien.insert(All.Dateien.end(), One.Dateien.begin(), One.Dateien.end());
    All.Parameter.insert(All.Parameter.end(), One.Parameter.begin(), One.Parameter.end());
  }
  return All;
}

std::u16string Trimmed(const std::u16string& Text) {
  std::size_t First = 0;
  std::size_t Last = Text.size();
  while (First < Last && IsBlank(Text[First])) ++First;
  while (Last > First && IsBlank(Text[Last - 1])) --Last;
  return Text.substr(First, Last - First);
}

// A file system where "/" separates directories, for the rules of whole arguments:
// the files are the trimmed arguments that end in "t", as "/daten/brief.txt" does,
// and each trimmed argument that begins with "--" is an option that stands for the
// switch "/?". Until the next call or ForgetPathsAndOptions.
TOptions PathsAndOptions(const Texts& Arguments) {
  auto& System = Fake().System;
  System.Separator = u'/';
  System.Files.clear();
  std::vector<params::TOption> Options;
  for (const std::u16string& Argument : Arguments) {
    const std::u16string Whole = Trimmed(Argument);
    if (!Whole.empty() && Whole.back() == u't') System.Files[Whole] = "";
    if (Whole.starts_with(u"--")) Options.push_back({Whole, u"/?"});
  }
  return Options;
}

void ForgetPathsAndOptions() {
  Fake().System.Separator = u'\\';
  Fake().System.Files.clear();
}

std::u16string WithoutBlanks(const std::u16string& Text) {
  std::u16string Result;
  std::copy_if(Text.begin(), Text.end(), std::back_inserter(Result),
               [](char16_t Unit) { return !IsBlank(Unit); });
  return Result;
}

void CheckEntries(const TLists& Lists) {
  for (const std::u16string& Entry : Lists.Dateien) {
    FUZZ_CHECK(!Entry.empty());
    FUZZ_CHECK(!IsBlank(Entry.front()) && !IsBlank(Entry.back()));
    FUZZ_CHECK(Entry.find(kSwitch) == std::u16string::npos);
  }
  for (const std::u16string& Entry : Lists.Parameter) {
    FUZZ_CHECK(!Entry.empty());
    FUZZ_CHECK(Entry.front() == kSwitch && !IsBlank(Entry.back()));
    FUZZ_CHECK(Entry.find(kSwitch, 1) == std::u16string::npos);
  }
}

// One argument gives at most one file argument, before its switches, and loses
// nothing but blanks.
void CheckOneArgument(const std::u16string& Argument) {
  const TLists Lists = Classify({Argument}, false);
  CheckEntries(Lists);
  FUZZ_CHECK(Lists.Dateien.size() <= 1);
  std::u16string Kept;
  for (const std::u16string& Entry : Lists.Dateien) Kept += Entry;
  for (const std::u16string& Entry : Lists.Parameter) Kept += Entry;
  FUZZ_CHECK(WithoutBlanks(Kept) == WithoutBlanks(Argument));
}

void CheckClassifier(const Texts& Arguments) {
  for (const std::u16string& Argument : Arguments) CheckOneArgument(Argument);
  // An empty list would stand for the process arguments.
  if (Arguments.empty()) return;

  const TLists Plain = Classify(Arguments, false);
  CheckEntries(Plain);
  FUZZ_CHECK(Plain == ClassifyOneByOne(Arguments, false));

  // Every switch character starts a switch of its own.
  std::size_t Switches = 0;
  for (const std::u16string& Argument : Arguments) {
    Switches += static_cast<std::size_t>(std::count(Argument.begin(), Argument.end(), kSwitch));
  }
  FUZZ_CHECK(Plain.Parameter.size() == Switches);

  // Upper-casing changes the unit after the switch character and nothing else.
  const TLists Upper = Classify(Arguments, true);
  CheckEntries(Upper);
  FUZZ_CHECK(Upper.Dateien == Plain.Dateien);
  FUZZ_CHECK(Upper.Parameter.size() == Plain.Parameter.size());
  for (std::size_t i = 0; i < Plain.Parameter.size(); ++i) {
    std::u16string Expected = Plain.Parameter[i];
    if (Expected.size() >= 2) Expected[1] = platform::System().UpperCase(Expected[1]);
    FUZZ_CHECK(Upper.Parameter[i] == Expected);
  }

  // An argument that the rules file as a whole is filed as they say (a file
  // argument trimmed, as it stands); every other is classified as usual.
  const TOptions Options = PathsAndOptions(Arguments);
  FUZZ_CHECK(Classify(Arguments, true, Options) == ClassifyOneByOne(Arguments, true, Options));
  for (const std::u16string& Argument : Arguments) {
    const std::u16string Whole = Trimmed(Argument);
    TLists Expected = Classify({Argument}, true);
    if (!Whole.empty() && Whole.back() == u't') {
      Expected = {{Whole}, {}};
    } else if (Whole.starts_with(u"--")) {
      Expected = {{}, {u"/?"}};
    }
    FUZZ_CHECK(Classify({Argument}, true, Options) == Expected);
  }
  ForgetPathsAndOptions();
}

// The process arguments through the argument line: the trimmed, non-blank
// arguments, each cut at every separator, empty pieces dropped.
void CheckArgumentLine(const Texts& Arguments) {
  Fake().System.Arguments = Arguments;
  const std::u16string Line = GetParamLine(u"");
  // Separators between arguments never stand first or side by side.
  const auto HoldsSeparator = [](const std::u16string& Argument) {
    return Argument.find(kSeparator) != std::u16string::npos;
  };
  if (std::none_of(Arguments.begin(), Arguments.end(), HoldsSeparator)) {
    FUZZ_CHECK(Line.empty() || Line.front() != kSeparator);
    FUZZ_CHECK(Line.find(u"||") == std::u16string::npos);
  }

  // Each argument's pieces, and all of them in order.
  std::vector<Texts> Pieces;
  Texts Expected;
  for (const std::u16string& Argument : Arguments) {
    const std::u16string Whole = Trimmed(Argument);
    Texts& Own = Pieces.emplace_back();
    std::u16string Piece;
    for (std::size_t i = 0; i <= Whole.size(); ++i) {
      if (i == Whole.size() || Whole[i] == kSeparator) {
        if (!Piece.empty()) Own.push_back(Piece);
        Piece.clear();
      } else {
        Piece += Whole[i];
      }
    }
    Expected.insert(Expected.end(), Own.begin(), Own.end());
  }

  const Texts Fields = SplitParamLine(u"");
  FUZZ_CHECK(Fields == Expected);
  for (const std::u16string& Field : Fields) {
    FUZZ_CHECK(!Field.empty() && Field.find(kSeparator) == std::u16string::npos);
  }
  if (!Line.empty()) FUZZ_CHECK(SplitParamLine(Line) == Fields);

  // The classifier's default list is these fields.
  FUZZ_CHECK(Classify({}, true) == ClassifyOneByOne(Fields, true));
  const TOptions Options = PathsAndOptions(Fields);
  FUZZ_CHECK(Classify({}, true, Options) == ClassifyOneByOne(Fields, true, Options));
  ForgetPathsAndOptions();

  // Where a process argument can name a file as given (POSIX), one that does is one
  // file argument as it stands; every other gives its pieces, classified as usual.
  // Here the files are the arguments, untrimmed, that end in "t".
  auto& System = Fake().System;
  System.Separator = u'/';
  for (const std::u16string& Argument : Arguments) {
    if (!Argument.empty() && Argument.back() == u't') System.Files[Argument] = "";
  }
  TLists AsGiven;
  for (std::size_t i = 0; i < Arguments.size(); ++i) {
    if (System.Files.count(Arguments[i]) != 0) {
      AsGiven.Dateien.push_back(Arguments[i]);
      continue;
    }
    const TLists Own = ClassifyOneByOne(Pieces[i], true);
    AsGiven.Dateien.insert(AsGiven.Dateien.end(), Own.Dateien.begin(), Own.Dateien.end());
    AsGiven.Parameter.insert(AsGiven.Parameter.end(), Own.Parameter.begin(), Own.Parameter.end());
  }
  FUZZ_CHECK(Classify({}, true) == AsGiven);
  ForgetPathsAndOptions();
}

void CheckSplit(const std::u16string& CommandLine, const Texts& Arguments) {
  for (const std::u16string& Argument : Arguments) {
    FUZZ_CHECK(!Argument.empty());
    FUZZ_CHECK(Argument.find(kQuote) == std::u16string::npos);
    FUZZ_CHECK(Argument.find(u'\0') == std::u16string::npos);
  }

  // The arguments' units stand in the command line in this order.
  std::size_t Pos = 0;
  for (const std::u16string& Argument : Arguments) {
    for (const char16_t Unit : Argument) {
      Pos = CommandLine.find(Unit, Pos);
      FUZZ_CHECK(Pos != std::u16string::npos);
      ++Pos;
    }
  }

  // Quoted again, each argument comes back unchanged.
  std::u16string Quoted = u"p";
  for (const std::u16string& Argument : Arguments) Quoted += u" \"" + Argument + u"\"";
  FUZZ_CHECK(text::SplitCommandLine(Quoted) == Arguments);
}

// Lines of the raw text as arguments: every unit, quotes and U+0000 included,
// and empty arguments.
Texts RawArguments(const std::u16string& Text) {
  Texts Arguments(1);
  for (const char16_t Unit : Text) {
    if (Unit == u'\n') {
      Arguments.emplace_back();
    } else {
      Arguments.back() += Unit;
    }
  }
  return Arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // Every check runs the classifier over each argument several times; a few
  // hundred units reach every path and keep the runs fast.
  if (Size > kMaxInputSize) return 0;
  Fake();  // installed before the first upper-casing
  const std::u16string Text = fuzz::Utf16FromBytes(Data, Size);

  const Texts Arguments = text::SplitCommandLine(Text);
  CheckSplit(Text, Arguments);
  CheckClassifier(Arguments);
  CheckArgumentLine(Arguments);

  const Texts Raw = RawArguments(Text);
  CheckClassifier(Raw);
  CheckArgumentLine(Raw);
  return 0;
}
