#include "runtime/output_channel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace runtime::test {

using platform::test::TFakeConsole;

using platform::TOutputKind;

class OutputChannelTest : public ::testing::Test {
 protected:
  TFakeConsole Device;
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
  Device.Kind = platform::TOutputKind::Other;
  const std::u16string Line(100, u'x');
  Channel.Write(Line);
  Channel.Flush();
  EXPECT_EQ(Device.Writes, 0);
  Channel.Write(Line);
  Channel.Flush();
  EXPECT_EQ(Device.Writes, 1);
  EXPECT_EQ(Device.Output.size(), TOutputChannel::kBufferSize);
  Channel.Close();
  EXPECT_EQ(Device.Writes, 2);
  EXPECT_EQ(Device.Output, std::string(200, 'x'));
}

TEST_F(OutputChannelTest, FileOrPipeGetsTheAnsiCodePage) {
  Device.Kind = platform::TOutputKind::Other;
  Channel.Write(u"Ä\u0100\u0416");
  Channel.Close();
  EXPECT_EQ(Device.Output, "\xc4" "A?");
}

TEST_F(OutputChannelTest, EmptyTextNeitherOpensNorFails) {
  Device.Kind = platform::TOutputKind::Unknown;
  Channel.Write(u"");
  EXPECT_EQ(Channel.TakeError(), 0);
}

TEST_F(OutputChannelTest, UnopenedChannelFailsEveryWriteWith105) {
  Device.Kind = platform::TOutputKind::Unknown;
  Channel.Write(u"a");
  EXPECT_EQ(Channel.TakeError(), 105);
  EXPECT_EQ(Channel.TakeError(), 0);
  Channel.Write(u"b");
  EXPECT_EQ(Channel.TakeError(), 105);
  EXPECT_EQ(Device.Writes, 0);
}

TEST_F(OutputChannelTest, FailedWriteDropsBufferAndRestOfText) {
  Device.Kind = platform::TOutputKind::Other;
  Device.WriteResult = platform::TIoResult::Failed(28);
  Device.LastFailingWrite = 1;
  Channel.Write(std::u16string(300, u'x'));
  EXPECT_EQ(Channel.TakeError(), 28);
  EXPECT_EQ(Device.Writes, 1);
  // The next text starts clean in an empty buffer.
  Channel.Write(u"danach");
  Channel.Close();
  EXPECT_EQ(Channel.TakeError(), 0);
  EXPECT_EQ(Device.Output, "danach");
}

TEST_F(OutputChannelTest, WriteThatTakesNothingFailsWith101) {
  // "Zu wenig Speicherplatz" on both targets, whatever the device saw.
  Device.WriteResult = platform::TIoResult::NothingWritten();
  Channel.Write(u"Zeichen: ");
  Channel.Flush();
  EXPECT_EQ(Channel.TakeError(), 101);
  EXPECT_EQ(Device.Output, "");
}

TEST_F(OutputChannelTest, VirtualTerminalProcessingIsOffForEachConsoleWriteAlone) {
  // 200 bytes: two writes, a full buffer and the flush.
  const std::u16string Text(200, u'x');
  const struct {
    const char* Name;
    bool IsConsole;
    TOutputKind Kind;
    std::uint32_t Found;
    std::vector<std::uint32_t> WriteModes;
    std::vector<std::uint32_t> ModesSet;
  } Cases[] = {
      {"virtual-terminal console", true, TOutputKind::CharDevice, 0x7, {0x3, 0x3}, {0x3, 0x7, 0x3, 0x7}},
      {"the same in raw output", true, TOutputKind::CharDevice, 0x6, {0x2, 0x2}, {0x2, 0x6, 0x2, 0x6}},
      {"classic console", true, TOutputKind::CharDevice, 0x3, {0x3, 0x3}, {}},
      // Not a console: no mode is asked for or set.
      {"other character device", false, TOutputKind::CharDevice, 0x7, {0x7, 0x7}, {}},
      {"file or pipe", false, TOutputKind::Other, 0x7, {0x7, 0x7}, {}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TFakeConsole Console;
    Console.OutputIsConsole = Case.IsConsole;
    Console.Kind = Case.Kind;
    Console.OutputMode = Case.Found;
    TOutputChannel Out{&Console};
    Out.Write(Text);
    Out.Flush();
    Out.Close();
    EXPECT_EQ(Console.Output, std::string(200, 'x'));
    EXPECT_EQ(Console.WriteModes, Case.WriteModes);
    EXPECT_EQ(Console.OutputModesSet, Case.ModesSet);
    EXPECT_EQ(Console.OutputMode, Case.Found);
  }
}

}  // namespace runtime::test
