#include "runtime/process.h"

#include <cstdint>
#include <vector>

#include "platform/console_device.h"
#include "platform/system.h"
#include "runtime/exceptions.h"
#include "runtime/output_channel.h"
#include "text/text.h"

namespace runtime {
namespace {
std::vector<TExitProc>& ExitProcs() {
  static std::vector<TExitProc> Procs;
  return Procs;
}

// Fills a fixed width from the right, two digits a byte, so 0x4A2F0 gives 000000000004A2F0 with
// 64-bit pointers.
std::u16string HexAddress(const void* Address) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  auto Value = reinterpret_cast<std::uintptr_t>(Address);
  std::u16string Text(sizeof(Value) * 2, u'0');
  for (std::size_t i = Text.size(); i > 0; --i) {
    Text[i - 1] = kDigits[Value & 0xF];
    Value >>= 4;
  }
  return Text;
}
}  // namespace

void AddExitProc(TExitProc Proc) { ExitProcs().push_back(Proc); }

void RunExitProcs() {
  auto& Procs = ExitProcs();
  while (!Procs.empty()) {
    const TExitProc Proc = Procs.back();
    // Removed before the call, so a procedure that registers another leaves a consistent list, and
    // the new one runs next.
    Procs.pop_back();
    Proc();
  }
}

namespace {
void ReportUncaught(const Exception& Failure) {
  platform::ConsoleDevice().WriteErrorText(FormatUncaughtReport(
      Failure.ClassName(), platform::System().ProgramFileName(), Failure.Address(), Failure.Message()));
}
}  // namespace

int RunMain(int ArgC, char** ArgV, TExitProc ModuleStartUps, TExitProc Main, TExitProc ModuleFinalizations) {
  platform::InitProcess(ArgC, ArgV);
  int ExitCode = 0;
  // An EInOutError escapes only from the driver's handler, whose own write failed:
  // the report of it tells the failed output, and the end of the run tells no more.
  bool OutputFailureTold = false;
  try {
    CallTranslatingBadAlloc([&] {
      ModuleStartUps();
      Main();
    });
  } catch (const EInOutError& Failure) {
    if (!IsReaderGone(Failure.ErrorCode())) ReportUncaught(Failure);
    OutputFailureTold = true;
    ExitCode = 1;
  } catch (const Exception& Failure) {
    ReportUncaught(Failure);
    ExitCode = 1;
  } catch (...) {
    ReportUncaught(Exception(u""));
    ExitCode = 1;
  }
  RunExitProcs();
  // Standard output is closed: what it still holds is written out. A run in which a
  // write to it failed is no success, also where the driver's handler reported the
  // failure into a buffer that nobody will read (a full disk): its first failure is
  // reported as an uncaught one is, but for a pipe whose reader has gone, which is
  // told nobody.
  StdOut().WriteOut();
  if (const int Code = StdOut().FirstError(); Code != 0) {
    if (!OutputFailureTold && !IsReaderGone(Code)) ReportUncaught(EInOutError(Code));
    ExitCode = 1;
  }
  // The pause of a run started from Explorer comes after everything the run writes.
  ModuleFinalizations();
  return ExitCode;
}

std::u16string FormatUncaughtReport(std::u16string_view ClassName, std::u16string_view ModuleName,
                                    const void* Address, std::u16string_view Message) {
  const bool AddDot = !Message.empty() && Message.back() != u'.';
  return text::Format(u"Exception %s in Modul %s bei %s.\r\n%s%s\r\n\r\n",
                {ClassName, ModuleName, HexAddress(Address), Message, AddDot ? u"." : u""});
}

}  // namespace runtime
