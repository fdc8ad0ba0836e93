/*
 * Checks the exact report text and the order of exit procedures, which note their runs in a shared
 * string because a plain function pointer can carry no state.
 */
#include "runtime/process.h"

#include <gtest/gtest.h>

#include <string>

namespace runtime::test {

TEST(UncaughtReport, NamesClassModuleAddressAndMessage) {
  const auto* Address = reinterpret_cast<const void*>(std::uintptr_t{0x4A2F0});
  const std::u16string Report =
      FormatUncaughtReport(u"EInOutError", u"zeichenwert.exe", Address, u"E/A-Fehler 105");
  // 4A2F0 has five digits, so 64-bit pointers need 11 leading zeros.
  const std::u16string Digits(sizeof(void*) * 2 - 5, u'0');
  EXPECT_EQ(Report, u"Exception EInOutError in Modul zeichenwert.exe bei " + Digits +
                        u"4A2F0.\r\nE/A-Fehler 105.\r\n\r\n");
  EXPECT_EQ(FormatUncaughtReport(u"E", u"m", nullptr, u"Schon da."),
            u"Exception E in Modul m bei " + std::u16string(sizeof(void*) * 2, u'0') +
                u".\r\nSchon da.\r\n\r\n");
}

namespace {
std::u16string Calls;
void First() { Calls += u"1"; }
void Second() { Calls += u"2"; }
}  // namespace

TEST(ExitProcs, RunOnceInReverseOrder) {
  Calls.clear();
  AddExitProc(First);
  AddExitProc(Second);
  RunExitProcs();
  // The first run emptied the list, so this one must add nothing.
  RunExitProcs();
  EXPECT_EQ(Calls, u"21");
}

}  // namespace runtime::test
