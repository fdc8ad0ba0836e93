#include "text/key_decoder.h"

#include <cstddef>
#include <string_view>

#include "text/utf8.h"

namespace text {
namespace {
constexpr std::uint8_t kEscape = 0x1B;
constexpr char16_t kBackspace = 8;

bool IsSequenceIntroducer(std::uint8_t Byte) { return Byte == '[' || Byte == 'O'; }

/// Reads the rest of a sequence that began with Escape and Introducer ("[" or "O").
/// False when no byte follows the introducer within the wait. Mark tells a paste's
/// marks, "ESC [ 200 ~" and "ESC [ 201 ~", from every other sequence.
bool SkipSequence(TByteSource& Source, std::uint8_t Introducer, TPasteMark& Mark) {
  Mark = TPasteMark::None;
  std::uint8_t Byte = 0;
  if (Source.Next(kSequenceWaitMs, Byte) != TByteRead::Byte) return false;
  if (Introducer == 'O') return true;  // SS3 and its one byte
  if (Byte == '[') {                   // the Linux console: "[" and one byte
    // The sequence is over whether or not its byte comes.
    (void)Source.Next(kSequenceWaitMs, Byte);
    return true;
  }
  // CSI: parameter bytes, intermediate bytes, one final byte. The parameters are
  // kept as far as a mark's are long.
  char Parameters[4] = {};
  std::size_t Count = 0;
  while (Byte >= 0x30 && Byte <= 0x3F) {
    if (Count < sizeof Parameters) Parameters[Count] = static_cast<char>(Byte);
    ++Count;
    if (Source.Next(kSequenceWaitMs, Byte) != TByteRead::Byte) return true;
  }
  const bool OnlyParameters = Byte == '~';
  while (Byte >= 0x20 && Byte <= 0x2F) {
    if (Source.Next(kSequenceWaitMs, Byte) != TByteRead::Byte) return true;
  }
  if (Byte < 0x40 || Byte > 0x7E) {
    Source.PutBack(std::string_view(reinterpret_cast<const char*>(&Byte), 1));
  } else if (OnlyParameters && Count == 3) {
    const std::string_view Text(Parameters, 3);
    if (Text == "200") Mark = TPasteMark::Start;
    if (Text == "201") Mark = TPasteMark::End;
  }
  return true;
}

/// The character of a key whose bytes begin with Lead (not Escape).
char16_t KeyChar(std::uint8_t Lead, TByteSource& Source, int EraseByte) {
  if (Lead == EraseByte && (Lead < 0x20 || Lead == 0x7F)) return kBackspace;
  return DecodeUtf8Char(Lead, Source, kUtf8WaitMs);
}
}  // namespace

char16_t DecodeUtf8Char(std::uint8_t Lead, TByteSource& Source, int WaitMs) {
  std::uint8_t Bytes[4] = {Lead};
  std::size_t Size = 1;
  TUtf8Sequence Sequence = DecodeUtf8(Bytes, Size);
  // Each byte is taken only while the bytes so far start a well-formed sequence, so
  // nothing is read beyond the first byte that cannot go on with it.
  while (Sequence.Status == TUtf8Status::Incomplete) {
    if (Source.Next(WaitMs, Bytes[Size]) != TByteRead::Byte) break;
    ++Size;
    Sequence = DecodeUtf8(Bytes, Size);
  }
  if (Sequence.Status == TUtf8Status::Valid) return EncodeUtf16(Sequence.Code).Units[0];
  Source.PutBack(std::string_view(reinterpret_cast<const char*>(Bytes + 1), Size - 1));
  return Lead;
}

TByteRead ReadStreamChar(TByteSource& Source, char16_t& Char) {
  std::uint8_t Lead = 0;
  const TByteRead Read = Source.Next(kWaitForever, Lead);
  if (Read == TByteRead::Byte) Char = DecodeUtf8Char(Lead, Source, kWaitForever);
  return Read;
}

TByteRead ReadKey(TByteSource& Source, int EraseByte, char16_t& Char, TPasteMark& Mark) {
  Mark = TPasteMark::None;
  std::uint8_t Byte = 0;
  const TByteRead Read = Source.Next(kWaitForever, Byte);
  if (Read != TByteRead::Byte) return Read;
  if (Byte != kEscape) {
    Char = KeyChar(Byte, Source, EraseByte);
    return Read;
  }
  std::uint8_t Next = 0;
  if (Source.Next(kSequenceWaitMs, Next) != TByteRead::Byte) {
    Char = kEscape;  // Escape alone
    return Read;
  }
  if (IsSequenceIntroducer(Next)) {
    // The key's sequence, or Alt with "[" or "O" when nothing follows.
    Char = SkipSequence(Source, Next, Mark) ? 0 : Next;
    return Read;
  }
  if (Next == kEscape) {
    // Alt with a key that sends a sequence of its own, else Escape twice.
    std::uint8_t Third = 0;
    if (Source.Next(kSequenceWaitMs, Third) == TByteRead::Byte) {
      // Alt with a key is no mark of a paste.
      TPasteMark AltMark = TPasteMark::None;
      if (IsSequenceIntroducer(Third) && SkipSequence(Source, Third, AltMark)) {
        Char = 0;
        return Read;
      }
      const char Back[] = {static_cast<char>(Next), static_cast<char>(Third)};
      Source.PutBack(std::string_view(Back, 2));
    } else {
      Source.PutBack(std::string_view(reinterpret_cast<const char*>(&Next), 1));
    }
    Char = kEscape;
    return Read;
  }
  // Alt with a key: the key's character.
  Char = KeyChar(Next, Source, EraseByte);
  return Read;
}

}  // namespace text
