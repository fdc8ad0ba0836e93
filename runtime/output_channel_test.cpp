#include "runtime/output_channel.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_platform.h"

using runtime::TOutputChannel;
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
  Device.WriteError = 28;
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
  Device.WriteError = platform::kNothingWritten;
  Channel.Write(u"Zeichen: ");
  Channel.Flush();
  EXPECT_EQ(Channel.TakeError(), 101);
  EXPECT_EQ(Device.Output, "");
}
