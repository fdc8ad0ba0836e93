#include "runtime/output_channel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "text/utf8.h"

namespace runtime::test {

using namespace std::string_literals;

using platform::test::TFakeConsole;

using platform::TOutputKind;

// The channel keeps a pointer to the device, so Device is declared first: it is built before the
// channel and destroyed after it.
class OutputChannelTest : public ::testing::Test {
 protected:
  TFakeConsole Device;
  TOutputChannel Channel{&Device};
};

TEST_F(OutputChannelTest, ConsoleShowsEachTextWrittenOutAtOnce) {
  Channel.Write(u"Zeichen: ");
  EXPECT_EQ(Device.Output, "");
  Channel.WriteOutIfCharDevice();
  EXPECT_EQ(Device.Output, "Zeichen: ");
  Channel.Write(u"ä");
  Channel.WriteOutIfCharDevice();
  EXPECT_EQ(Device.Output, "Zeichen: \xc3\xa4");
  EXPECT_EQ(Channel.TakeError(), 0);
}

TEST_F(OutputChannelTest, FileOrPipeGetsWholeBuffersAndTheRestWhenWrittenOut) {
  Device.Kind = platform::TOutputKind::Other;
  const std::u16string Line(100, u'x');
  Channel.Write(Line);
  Channel.WriteOutIfCharDevice();
  EXPECT_EQ(Device.Writes, 0);
  Channel.Write(Line);
  Channel.WriteOutIfCharDevice();
  EXPECT_EQ(Device.Writes, 1);
  EXPECT_EQ(Device.Output.size(), TOutputChannel::kBufferSize);
  Channel.WriteOut();
  EXPECT_EQ(Device.Writes, 2);
  EXPECT_EQ(Device.Output, std::string(200, 'x'));
}

TEST_F(OutputChannelTest, FileOrPipeGetsTheAnsiCodePage) {
  Device.Kind = platform::TOutputKind::Other;
  Channel.Write(u"Ä\u0100\u0416");
  Channel.WriteOut();
  EXPECT_EQ(Device.Output, "\xc4" "A?");
}

TEST_F(OutputChannelTest, EmptyTextNeitherOpensNorFails) {
  Device.Kind = platform::TOutputKind::Unknown;
  Channel.Write(u"");
  EXPECT_EQ(Channel.TakeError(), 0);
}

// Reading the code clears it but leaves the channel in its failed state, so the next text sets 105
// again without reaching the device.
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
  Channel.WriteOut();
  EXPECT_EQ(Channel.TakeError(), 0);
  EXPECT_EQ(Device.Output, "danach");
}

TEST_F(OutputChannelTest, TheFirstFailureOfTheRunStaysWhenThePendingOneIsTaken) {
  Device.Kind = platform::TOutputKind::Other;
  Channel.Write(u"a");
  Channel.WriteOut();
  EXPECT_EQ(Channel.FirstError(), 0);
  Device.WriteResult = platform::TIoResult::Failed(112);
  Device.FirstFailingWrite = 2;
  Device.LastFailingWrite = 2;
  Channel.Write(u"b");
  Channel.WriteOut();
  EXPECT_EQ(Channel.TakeError(), 112);
  EXPECT_EQ(Channel.FirstError(), 112);
  // A later failure is pending in its turn; the first stays the first.
  Device.WriteResult = platform::TIoResult::Failed(5);
  Device.LastFailingWrite = 3;
  Channel.Write(u"c");
  Channel.WriteOut();
  EXPECT_EQ(Channel.TakeError(), 5);
  EXPECT_EQ(Channel.FirstError(), 112);

  TOutputChannel Unopened{&Device};
  Device.Kind = platform::TOutputKind::Unknown;
  Unopened.Write(u"a");
  EXPECT_EQ(Unopened.TakeError(), 105);
  EXPECT_EQ(Unopened.FirstError(), 105);
}

TEST_F(OutputChannelTest, WriteThatTakesNothingFailsWith101) {
  // "Zu wenig Speicherplatz" on both targets, whatever the device saw.
  Device.WriteResult = platform::TIoResult::NothingWritten();
  Channel.Write(u"Zeichen: ");
  Channel.WriteOutIfCharDevice();
  EXPECT_EQ(Channel.TakeError(), 101);
  EXPECT_EQ(Device.Output, "");
}

TEST_F(OutputChannelTest, ConsoleIsGivenUtf16WithControlCharactersAsSymbols) {
  const std::u16string Text = u"a\r\n\a\b\t\x1b[2J\x7f\x84\x8e\x9b\x01\u20ac\U0001F600\0"s;
  const struct {
    const char* Name;
    std::uint32_t Mode;
    std::u16string Shown;
  } Cases[] = {
      // BEL, BS, TAB, LF and CR act; U+0080 to U+009F are code page 850's.
      {"processed output", 0x1, u"a\r\n\a\b\t\u2190[2J\u2302\u00e4\u00c4\u00f8\u263a\u20ac\U0001F600 "},
      {"raw output", 0x0, u"a\u266a\u25d9\u2022\u25d8\u25cb\u2190[2J\u2302\u00e4\u00c4\u00f8\u263a\u20ac\U0001F600 "},
      // Virtual-terminal processing changes nothing of it.
      {"processed output, virtual terminal", 0x7, u"a\r\n\a\b\t\u2190[2J\u2302\u00e4\u00c4\u00f8\u263a\u20ac\U0001F600 "},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TFakeConsole Console;
    Console.OutputMode = Case.Mode;
    TOutputChannel Out{&Console};
    Out.Write(Text);
    EXPECT_TRUE(Console.ConsoleWrites.empty()) << "a console write waits for the write-out";
    Out.WriteOutIfCharDevice();
    EXPECT_EQ(Console.ConsoleWrites, std::vector<std::u16string>{Case.Shown});
    EXPECT_EQ(Out.TakeError(), 0);
  }
}

TEST_F(OutputChannelTest, NoConsoleWriteEndsBetweenTheHalvesOfASurrogatePair) {
  const std::u16string Pair = u"\U0001F600";
  for (std::size_t Lead = 60; Lead <= 64; ++Lead) {
    SCOPED_TRACE(Lead);
    std::u16string Text(Lead, u'x');
    for (int i = 0; i < 70; ++i) Text += Pair;
    TFakeConsole Console;
    TOutputChannel Out{&Console};
    // In two texts, the second one starting inside the buffer.
    Out.Write(std::u16string_view(Text).substr(0, 3));
    Out.Write(std::u16string_view(Text).substr(3));
    Out.WriteOutIfCharDevice();
    std::u16string Joined;
    for (const std::u16string& Piece : Console.ConsoleWrites) {
      EXPECT_LE(Piece.size() * sizeof(char16_t), TOutputChannel::kBufferSize);
      EXPECT_FALSE(text::IsHighSurrogate(Piece.back()));
      EXPECT_FALSE(text::IsLowSurrogate(Piece.front()));
      Joined += Piece;
    }
    EXPECT_EQ(Joined, Text);
  }
}

TEST_F(OutputChannelTest, FailedConsoleWriteDropsTheRestAndTheHeldHalf) {
  Device.WriteResult = platform::TIoResult::Failed(6);
  Device.LastFailingWrite = 1;
  Channel.Write(std::u16string(63, u'x') + u"\U0001F600" + std::u16string(100, u'y'));
  EXPECT_EQ(Channel.TakeError(), 6);
  Channel.Write(u"danach");
  Channel.WriteOutIfCharDevice();
  EXPECT_EQ(Device.ConsoleWrites, std::vector<std::u16string>{u"danach"});
}

TEST_F(OutputChannelTest, ConsoleModesAreNeverChangedByAWrite) {
  // Virtual-terminal processing on, as Windows Terminal starts a program.
  Device.OutputMode = 0x7;
  Channel.Write(u"x\x1b[2J\U0001F600" + std::u16string(200, u'x'));
  Channel.WriteOutIfCharDevice();
  Channel.WriteOut();
  EXPECT_EQ(Device.Writes, 4);
  EXPECT_TRUE(Device.OutputModesSet.empty());
  EXPECT_EQ(Device.OutputMode, 0x7u);
}

TEST_F(OutputChannelTest, WhatIsNoConsoleGetsTheBytesOfItsCodePage) {
  // NUL or COM1: a character device with no console mode, written out per text.
  const std::u16string Text = u"\x1b[2J\x84\r\n";
  for (const TOutputKind Kind : {TOutputKind::CharDevice, TOutputKind::Other}) {
    SCOPED_TRACE(static_cast<int>(Kind));
    TFakeConsole Console;
    Console.Kind = Kind;
    TOutputChannel Out{&Console};
    Out.Write(Text);
    Out.WriteOutIfCharDevice();
    EXPECT_EQ(Console.Writes, Kind == TOutputKind::CharDevice ? 1 : 0);
    Out.WriteOut();
    EXPECT_EQ(Console.Output, Console.Encode(Text, Kind));
    EXPECT_TRUE(Console.ConsoleWrites.empty());
  }
}

}  // namespace runtime::test
