#include "text/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text::test {

using namespace std::string_literals;

namespace {
/// Bytes that arrive in parts, each after a pause; time is simulated, so a wait
/// costs nothing. A wait that no byte ends runs out; with nothing left to come, a
/// wait without a bound is the end of input.
class TScriptedBytes : public TByteSource {
 public:
  struct TPart {
    int PauseMs;  ///< after the previous part arrived
    std::string Bytes;
  };
  explicit TScriptedBytes(std::vector<TPart> Parts) {
    int At = 0;
    for (const TPart& Part : Parts) {
      At += Part.PauseMs;
      for (const char Byte : Part.Bytes) FBytes.push_back({At, static_cast<std::uint8_t>(Byte)});
    }
  }

  TByteRead Next(int WaitMs, std::uint8_t& Byte) override {
    if (!FPutBack.empty()) {
      Byte = static_cast<std::uint8_t>(FPutBack.front());
      FPutBack.erase(0, 1);
      return TByteRead::Byte;
    }
    if (FNext == FBytes.size()) {
      if (WaitMs == kWaitForever) return FEnd;
      FNow += WaitMs;
      return TByteRead::Timeout;
    }
    const TArrival& Arrival = FBytes[FNext];
    if (WaitMs != kWaitForever && Arrival.AtMs > FNow + WaitMs) {
      FNow += WaitMs;
      return TByteRead::Timeout;
    }
    if (Arrival.AtMs > FNow) FNow = Arrival.AtMs;
    Byte = Arrival.Byte;
    ++FNext;
    return TByteRead::Byte;
  }

  void PutBack(std::string_view Bytes) override { FPutBack.insert(0, Bytes); }

  /// The simulated time: when the last byte was taken or the last wait ran out.
  int NowMs() const { return FNow; }
  /// What the end of the bytes gives: End, or Error for a failed read.
  void EndWith(TByteRead End) { FEnd = End; }

 private:
  struct TArrival {
    int AtMs;
    std::uint8_t Byte;
  };
  std::vector<TArrival> FBytes;
  std::size_t FNext = 0;
  std::string FPutBack;
  int FNow = 0;
  TByteRead FEnd = TByteRead::End;
};

constexpr int kErase = 0x7F;
const std::u16string kNoChar(1, u'\0');  // a key without a character
}  // namespace

TEST(KeyDecoder, DecodesEveryKindOfKey) {
  const struct {
    std::vector<TScriptedBytes::TPart> Bytes;
    std::u16string Keys;  // the keys read one after another until the end
    int DoneAtMs;         // when the last key was complete
  } kCases[] = {
      {{{0, "a"}}, u"a", 0},
      {{{0, "\r"}}, u"\r", 0},  // Enter
      {{{0, "\n"}}, u"\n", 0},
      {{{0, "\x7F"}}, u"\b", 0},  // Backspace, the terminal's erase key
      {{{0, "\b"}}, u"\b", 0},
      {{{0, "\t"}}, u"\t", 0},
      {{{0, "\x1A\x1C\x13\x11\x03"}}, u"\x1A\x1C\x13\x11\x03", 0},  // suspend, quit, flow control, Ctrl+C
      {{{0, "\0"s}}, std::u16string(u"\0", 1), 0},                    // Ctrl+Space
      {{{0, "a#"}}, u"a#", 0},
      // UTF-8 keys of every length; above U+FFFF the high surrogate.
      {{{0, "\xC3\xA4"}}, u"ä", 0},
      {{{0, "\xE2\x82\xAC"}}, u"€", 0},
      {{{0, "\xF0\x9F\x98\x80"}}, u"\xD83D", 0},
      {{{0, "\xC3\xA4\xC3\xB6"}}, u"äö", 0},
      // A byte that begins no well-formed sequence stands for itself, and the key
      // after it begins with the next byte.
      {{{0, "\xFF"}}, u"\xFF", 0},
      {{{0, "\x80\xBF"}}, u"\x80\xBF", 0},
      {{{0, "\xC3" "A"}}, u"\xC3" "A", 0},
      {{{0, "\xC0\xAF"}}, u"\xC0\xAF", 0},          // overlong
      {{{0, "\xED\xA0\x80"}}, u"\xED\xA0\x80", 0},  // a surrogate
      {{{0, "\xF4\x90\x80\x80"}}, u"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {{{0, "\xE2\x82" "A"}}, u"\xE2\x82" "A", 0},
      {{{0, "\xE2\x82\xC3\xA4"}}, u"\xE2\x82ä", 0},
      // A slow terminal: the bytes of one character a while apart make one key.
      {{{0, "\xC3"}, {300, "\xA4"}}, u"ä", 300},
      {{{0, "\xE2"}, {450, "\x82"}, {450, "\xAC"}}, u"€", 900},
      // A cut sequence: the lead once the wait is over, then the rest.
      {{{0, "\xC3"}}, u"\xC3", kUtf8WaitMs},
      {{{0, "\xE2\x82"}}, u"\xE2\x82", kUtf8WaitMs},
      {{{0, "\xC3"}, {kUtf8WaitMs + 1, "\xA4"}}, u"\xC3\xA4", kUtf8WaitMs + 1},
      // Escape alone once no byte follows within the wait; Escape twice.
      {{{0, "\x1B"}}, u"\x1B", kSequenceWaitMs},
      {{{0, "\x1B"}, {kSequenceWaitMs + 1, "x"}}, u"\x1Bx", kSequenceWaitMs + 1},
      {{{0, "\x1B\x1B"}}, u"\x1B\x1B", 2 * kSequenceWaitMs},
      {{{0, "\x1B\x1Bx"}}, u"\x1Bx", 0},  // Escape, then Alt+x
      // Keys that send a sequence without a character, dropped whole.
      {{{0, "\x1B[A"}}, kNoChar, 0},       // arrow up
      {{{0, "\x1B[1;5C"}}, kNoChar, 0},    // Ctrl+Right
      {{{0, "\x1B[15~"}}, kNoChar, 0},     // F5
      {{{0, "\x1B[2 q"}}, kNoChar, 0},     // with an intermediate byte
      {{{0, "\x1B[<0;12;7M"}}, kNoChar, 0},  // private parameter bytes
      {{{0, "\x1B[?1;2c" "x"}}, kNoChar + u"x", 0},  // a terminal's late reply: no "?"
      {{{0, "\x1B[>0;95;0c"}}, kNoChar, 0},
      {{{0, "\x1BOP"}}, kNoChar, 0},       // F1 as SS3
      {{{0, "\x1B[[A"}}, kNoChar, 0},      // F1 on the Linux console
      {{{0, "\x1B\x1B[A"}}, kNoChar, 0},   // Alt+Up
      {{{0, "\x1B\x1BOQ"}}, kNoChar, 0},   // Alt+F2
      {{{0, "\x1B[A\x1B[B" "a"}}, kNoChar + kNoChar + u"a", 0},
      {{{0, "\x1B"}, {50, "[A"}}, kNoChar, 50},  // within the wait: still one key
      // A broken sequence: the byte that cannot go on with it begins the next key.
      {{{0, "\x1B[1\a"}}, kNoChar + u"\a", 0},
      {{{0, "\x1B[1\xC3\xA4"}}, kNoChar + u"ä", 0},
      {{{0, "\x1B[1"}}, kNoChar, kSequenceWaitMs},
      {{{0, "\x1B[1;"}, {kSequenceWaitMs + 1, "5C"}}, kNoChar + u"5C", kSequenceWaitMs + 1},
      // Alt with a key: the key's character.
      {{{0, "\x1Bx"}}, u"x", 0},
      {{{0, "\x1B\xC3\xA4"}}, u"ä", 0},
      {{{0, "\x1B\x7F"}}, u"\b", 0},  // Alt+Backspace
      {{{0, "\x1B\r"}}, u"\r", 0},
      {{{0, "\x1B["}}, u"[", kSequenceWaitMs},  // Alt+[
      {{{0, "\x1BO"}}, u"O", kSequenceWaitMs},  // Alt+O
      {{{0, "\x1B\x1B["}}, u"\x1B[", 2 * kSequenceWaitMs},
  };
  for (const auto& Case : kCases) {
    std::string All;
    for (const auto& Part : Case.Bytes) All += Part.Bytes;
    SCOPED_TRACE(::testing::PrintToString(All));
    TScriptedBytes Source(Case.Bytes);
    std::u16string Keys;
    char16_t Char = u'?';
    TPasteMark Mark = TPasteMark::None;
    int DoneAtMs = 0;
    for (int i = 0; i < 20 && ReadKey(Source, kErase, Char, Mark) == TByteRead::Byte; ++i) {
      Keys += Char;
      DoneAtMs = Source.NowMs();
    }
    EXPECT_EQ(Keys, Case.Keys);
    EXPECT_EQ(DoneAtMs, Case.DoneAtMs);
  }
}

TEST(KeyDecoder, EraseKeyIsBackspaceOnlyAsAControlByte) {
  const struct {
    int Erase;
    std::string Bytes;
    std::u16string Keys;
  } kCases[] = {
      {0x08, "\x08\x7F", u"\b\x7F"},
      {0x7F, "\x08\x7F", u"\b\b"},
      {0x15, "\x15", u"\b"},
      {'x', "x", u"x"},  // a printable erase key stays its character
      {kNoEraseByte, "\x7F", u"\x7F"},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(Case.Erase);
    TScriptedBytes Source({{0, Case.Bytes}});
    std::u16string Keys;
    char16_t Char = 0;
    TPasteMark Mark = TPasteMark::None;
    while (ReadKey(Source, Case.Erase, Char, Mark) == TByteRead::Byte) Keys += Char;
    EXPECT_EQ(Keys, Case.Keys);
  }
}

TEST(KeyDecoder, TellsTheMarksOfAPasteFromOtherSequences) {
  using enum TPasteMark;
  const struct {
    std::string Bytes;
    std::u16string Keys;
    std::vector<TPasteMark> Marks;
  } kCases[] = {
      {"\x1B[200~ab\x1B[201~", u"\0ab\0"s, {Start, None, None, End}},
      // Other sequences with "~" and other parameters are no marks.
      {"\x1B[2~\x1B[20~\x1B[2000~\x1B[200;1~\x1B[200 ~\x1B[200A", u"\0\0\0\0\0\0"s,
       {None, None, None, None, None, None}},
      // Alt before a mark makes it a key of its own.
      {"\x1B\x1B[200~x", u"\0x"s, {None, None}},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(::testing::PrintToString(Case.Bytes));
    TScriptedBytes Source({{0, Case.Bytes}});
    std::u16string Keys;
    std::vector<TPasteMark> Marks;
    char16_t Char = 0;
    TPasteMark Mark = End;
    while (ReadKey(Source, kErase, Char, Mark) == TByteRead::Byte) {
      Keys += Char;
      Marks.push_back(Mark);
    }
    EXPECT_EQ(Keys, Case.Keys);
    EXPECT_EQ(Marks, Case.Marks);
  }
}

TEST(KeyDecoder, EndAndErrorOfTheSourceEndTheRead) {
  for (const TByteRead End : {TByteRead::End, TByteRead::Error}) {
    TScriptedBytes Empty({});
    Empty.EndWith(End);
    char16_t Char = u'?';
    TPasteMark Mark = TPasteMark::None;
    EXPECT_EQ(ReadKey(Empty, kErase, Char, Mark), End);
    EXPECT_EQ(ReadStreamChar(Empty, Char), End);
    EXPECT_EQ(Char, u'?');
  }
}

TEST(StreamDecoder, DecodesCharacterByCharacter) {
  const struct {
    std::string Bytes;
    std::u16string Chars;
  } kCases[] = {
      {"a", u"a"},
      {"", u""},
      {"\xC3\xA4" "b", u"äb"},
      {"\0\r\n"s, u"\0\r\n"s},
      {"\x1B[A", u"\x1B[A"},  // no keys here: Escape is a character like any other
      {"\xE2\x82\xAC", u"€"},
      {"\xF0\x9F\x98\x80!", u"\xD83D!"},  // above U+FFFF: the high surrogate only
      // A byte that does not begin a well-formed sequence stands for itself; what
      // follows it is read again.
      {"\xFF", u"\xFF"},
      {"\xC3" "A", u"\xC3" "A"},
      {"\xE2\x82" "A", u"\xE2\x82" "A"},
      {"\xE2\x82", u"\xE2\x82"},
      {"\xC0\xAF", u"\xC0\xAF"},
      {"\xED\xA0\x80", u"\xED\xA0\x80"},
      {"\xF4\x90\x80\x80", u"\xF4\x90\x80\x80"},
      {"\x80\xBF", u"\x80\xBF"},
  };
  for (const auto& Case : kCases) {
    SCOPED_TRACE(::testing::PrintToString(Case.Bytes));
    TScriptedBytes Source({{0, Case.Bytes}});
    std::u16string Chars;
    char16_t Char = 0;
    while (Chars.size() < 20 && ReadStreamChar(Source, Char) == TByteRead::Byte) Chars += Char;
    EXPECT_EQ(Chars, Case.Chars);
  }
}

TEST(StreamDecoder, WaitsForTheRestOfACharacterWithoutBound) {
  TScriptedBytes Source({{0, "\xE2"}, {100000, "\x82"}, {100000, "\xAC"}});
  char16_t Char = 0;
  EXPECT_EQ(ReadStreamChar(Source, Char), TByteRead::Byte);
  EXPECT_EQ(Char, u'€');
}

}  // namespace text::test
