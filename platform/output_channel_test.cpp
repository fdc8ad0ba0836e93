/*
 * Checks when buffered text reaches the device, how it is encoded and how errors come back, using
 * a fake console that records bytes and counts writes. Each channel test sets the fake's behaviour
 * before its first non-empty write, because the channel asks for the output kind once, on opening.
 * The remaining tests cover the text of the uncaught-exception report and the order of exit
 * procedures.
 */
#include "platform/output_channel.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime.h"
#include "tests/support/fake_platform.h"

using platform::TOutputChannel;
using platform::TOutputKind;

class OutputChannelTest : public ::testing::Test {
 protected:
  TFakeConsole Device;
  // Declared after Device, so the channel is destroyed first and its pointer never dangles.
  TOutputChannel Channel{&Device};
};

TEST_F(OutputChannelTest, CharacterDeviceShowsEachFlushAtOnce) {
  Channel.Write(u"Zeichen: ");
  EXPECT_EQ(Device.Output, "");
  Channel.Flush();
  EXPECT_EQ(Device.Output, "Zeichen: ");
  Channel.Write(u"ä");
  Channel.Flush();
  EXPECT_EQ(Device.Output, "Zeichen: \xc3\xa4");
  EXPECT_EQ(Channel.TakeError(), 0);
}

TEST_F(OutputChannelTest, FileOrPipeGetsWholeBuffersAndTheRestAtClose) {
  Device.Kind = TOutputKind::Other;
  const std::u16string Line(100, u'x');
  Channel.Write(Line);
  Channel.Flush();
  EXPECT_EQ(Device.Writes, 0);
  Channel.Write(Line);
  Channel.Flush();
  // The buffer holds fewer than 200 bytes: the second line fills it once, and the remainder waits
  // for Close.
  EXPECT_EQ(Device.Writes, 1);
  EXPECT_EQ(Device.Output.size(), TOutputChannel::kBufferSize);
  Channel.Close();
  EXPECT_EQ(Device.Writes, 2);
  EXPECT_EQ(Device.Output, std::string(200, 'x'));
}

TEST_F(OutputChannelTest, FileOrPipeGetsTheAnsiCodePage) {
  Device.Kind = TOutputKind::Other;
  Channel.Write(u"Ä\u0100");
  Channel.Close();
  EXPECT_EQ(Device.Output, "\xc4?");
}

TEST_F(OutputChannelTest, EmptyTextNeitherOpensNorFails) {
  Device.Kind = TOutputKind::Unknown;
  Channel.Write(u"");
  EXPECT_EQ(Channel.TakeError(), 0);
}

TEST_F(OutputChannelTest, UnopenedChannelFailsEveryWriteWith105) {
  Device.Kind = TOutputKind::Unknown;
  Channel.Write(u"a");
  EXPECT_EQ(Channel.TakeError(), 105);
  // Taking the error clears it; the next failing write sets it again.
  EXPECT_EQ(Channel.TakeError(), 0);
  Channel.Write(u"b");
  EXPECT_EQ(Channel.TakeError(), 105);
  EXPECT_EQ(Device.Writes, 0);
}

TEST_F(OutputChannelTest, FailedWriteDropsBufferAndRestOfText) {
  Device.Kind = TOutputKind::Other;
  Device.WriteError = 28;
  Device.LastFailingWrite = 1;
  // 300 characters overflow the buffer, so the device is called, and fails, inside Write itself.
  Channel.Write(std::u16string(300, u'x'));
  EXPECT_EQ(Channel.TakeError(), 28);
  EXPECT_EQ(Device.Writes, 1);
  // The next text starts clean in an empty buffer.
  Channel.Write(u"danach");
  Channel.Close();
  EXPECT_EQ(Channel.TakeError(), 0);
  EXPECT_EQ(Device.Output, "danach");
}

TEST(UncaughtReport, NamesClassModuleAddressAndMessage) {
  const auto* Address = reinterpret_cast<const void*>(std::uintptr_t{0x4A2F0});
  const std::u16string Report =
      platform::FormatUncaughtReport(u"EInOutError", u"zeichenwert.exe", Address, u"E/A-Fehler 105");
  // 4A2F0 has five digits, so a 64-bit address gets 16 - 5 = 11 leading zeros.
  const std::u16string Digits(sizeof(void*) * 2 - 5, u'0');
  EXPECT_EQ(Report, u"Exception EInOutError in Modul zeichenwert.exe bei " + Digits +
                        u"4A2F0.\r\nE/A-Fehler 105.\r\n\r\n");
  // A message that already ends in a full stop gets no second one.
  EXPECT_EQ(platform::FormatUncaughtReport(u"E", u"m", nullptr, u"Schon da."),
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
  platform::AddExitProc(First);
  platform::AddExitProc(Second);
  platform::RunExitProcs();
  platform::RunExitProcs();
  // The second run adds nothing, since the first used up the registrations; otherwise this would
  // be 2121.
  EXPECT_EQ(Calls, u"21");
}
