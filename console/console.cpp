#include "console/console.h"

#include <cstdint>
#include <optional>
#include <string>

#include "platform/console_device.h"
#include "platform/console_modes.h"
#include "platform/system.h"
#include "runtime/exceptions.h"
#include "runtime/output_channel.h"
#include "text/text.h"
#include "text/upper_case.h"

namespace console {

using platform::ConsoleDevice;
using platform::TStdHandle;

namespace {
// The input mode belongs to the whole console, and programs often leave its
// virtual-terminal input on: keys without a character would then arrive as escape
// sequences of characters. Off for the wait, as found on every way out of it; an
// interrupt, which ends the process without a way out through here, puts it back too.
class TKeyWaitMode {
 public:
  TKeyWaitMode() : FFound(platform::ClearInputModeForWait(ConsoleDevice(), platform::kVirtualTerminalInput)) {}
  ~TKeyWaitMode() {
    if (FFound) platform::PutInputModeBack(ConsoleDevice(), *FFound);
  }
  TKeyWaitMode(const TKeyWaitMode&) = delete;
  TKeyWaitMode& operator=(const TKeyWaitMode&) = delete;

 private:
  const std::optional<std::uint32_t> FFound;
};

// Waits for a key with a character on the console: Taken with Char set, or how the
// wait ended without one (standard input no console, the console's input at its end
// or failed).
platform::TRecordRead WaitForKey(char16_t& Char) {
  const TKeyWaitMode Mode;
  platform::TInputRecord Record;
  for (;;) {
    const platform::TRecordRead Read = ConsoleDevice().ReadInputRecord(Record);
    if (!Read.IsTaken()) return Read;
    // Key releases (but that of Alt with a character), keys without a character and
    // every other event are passed over.
    if (platform::IsKeyWithChar(Record)) {
      Char = Record.UnicodeChar;
      return Read;
    }
  }
}

bool IsExplorer(std::u16string_view Image) {
  constexpr std::u16string_view kExplorer = u"EXPLORER.EXE";
  const std::u16string Name = text::ExtractFileName(Image);
  if (Name.size() != kExplorer.size()) return false;
  for (std::size_t i = 0; i < Name.size(); ++i) {
    if (text::SimpleUpperCase(Name[i]) != kExplorer[i]) return false;
  }
  return true;
}
}  // namespace

void KonsoleInit() { ConsoleDevice().TakeStdHandles(); }

void KonsoleStartUp() {
  KonsoleInit();
  SetRawOutput(false);
  SetProcessedInput(true);
}

bool StartedFromExplorer() {
  if (!ConsoleDevice().GetMode(TStdHandle::Input) || !ConsoleDevice().GetMode(TStdHandle::Output)) return false;
  const std::optional<platform::TParentProcess> Parent = platform::System().ParentProcess();
  return Parent && Parent->Running && Parent->CreatedBefore && IsExplorer(Parent->Image);
}

void KonsoleFinalization() {
  // Explorer gives the program a console of its own, which closes when the program
  // ends: without the pause the answer would vanish with it.
  try {
    if (!StartedFromExplorer()) return;
    SetRawOutput(false);
    WriteText(u"Weiter mit einer beliebigen Taste . . .");
    ConsoleDevice().DiscardInput();
    // A key ends the pause, and so does the end or a failure of the console's input,
    // after which no key will come.
    char16_t Key = 0;
    (void)WaitForKey(Key);
    WriteLine(u"");
  } catch (...) {
    // The run has ended and its exit code stands: a pause that fails is none.
  }
}

void SetRawOutput(bool Flag) { platform::SetProcessedMode(ConsoleDevice(), TStdHandle::Output, !Flag); }

void SetProcessedInput(bool Flag) { platform::SetProcessedMode(ConsoleDevice(), TStdHandle::Input, Flag); }

char16_t ReadKeyChar() {
  // The prompt must be seen before the wait, also through a pipe, which the channel
  // fills up to its buffer's size otherwise. A failure of this write stays pending
  // and is raised by the next write, as it would have been without it.
  runtime::StdOut().WriteOut();
  char16_t Char = 0;
  const platform::TRecordRead Key = WaitForKey(Char);
  // On a console no key means that its input has ended or failed, as the key read
  // found it. Not a console: standard input is read as a stream, which cannot wait
  // for keys.
  const platform::TIoResult Read = Key.IsConsole ? Key.Io : ConsoleDevice().ReadStreamChar(Char);
  if (!Read.IsDone()) throw EInOutError(runtime::InOutErrorCode(Read));
  return Char;
}

void WriteText(std::u16string_view Text) {
  auto& Channel = runtime::StdOut();
  Channel.Write(Text);
  Channel.WriteOutIfCharDevice();
  if (const int Code = Channel.TakeError(); Code != 0) throw EInOutError(Code);
}

void WriteLine(std::u16string_view Text) {
  std::u16string Line(Text);
  Line += u"\r\n";
  WriteText(Line);
}

}  // namespace console
