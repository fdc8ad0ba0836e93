#include "console/console.h"

#include <string>

#include "platform/console_device.h"
#include "runtime/exceptions.h"
#include "runtime/output_channel.h"

namespace console {

using platform::ConsoleDevice;
using platform::TStdHandle;

namespace {
void SetModeBit(TStdHandle Handle, bool On) {
  std::uint32_t Mode = 0;
  if (!ConsoleDevice().GetMode(Handle, Mode)) return;
  Mode = On ? (Mode | platform::kProcessedMode) : (Mode & ~platform::kProcessedMode);
  ConsoleDevice().SetMode(Handle, Mode);
}
}  // namespace

void KonsoleInit() { ConsoleDevice().TakeStdHandles(); }

void KonsoleStartUp() {
  KonsoleInit();
  SetRawOutput(false);
  SetProcessedInput(true);
}

void SetRawOutput(bool Flag) { SetModeBit(TStdHandle::Output, !Flag); }

void SetProcessedInput(bool Flag) { SetModeBit(TStdHandle::Input, Flag); }

char16_t ReadKeyChar() {
  // The prompt must be seen before the wait, also through a pipe, which the channel
  // fills up to its buffer's size otherwise. A failure of this write stays pending
  // and is raised by the next write, as it would have been without it.
  runtime::StdOut().WriteOut();
  platform::TInputRecord Record;
  while (ConsoleDevice().ReadInputRecord(Record)) {
    // Key releases, keys without a character and every other event are passed over.
    if (Record.EventType == platform::kKeyEvent && Record.KeyDown && Record.UnicodeChar != 0) {
      return Record.UnicodeChar;
    }
  }
  // Not a console: standard input is read as a stream, which cannot wait for keys.
  char16_t Char = 0;
  if (const platform::TIoResult Read = ConsoleDevice().ReadStreamChar(Char); !Read.IsDone()) {
    throw EInOutError(runtime::InOutErrorCode(Read));
  }
  return Char;
}

void WriteText(std::u16string_view Text) {
  auto& Channel = runtime::StdOut();
  Channel.Write(Text);
  Channel.Flush();
  if (const int Code = Channel.TakeError(); Code != 0) throw EInOutError(Code);
}

void WriteLine(std::u16string_view Text) {
  std::u16string Line(Text);
  Line += u"\r\n";
  WriteText(Line);
}

}  // namespace console
