#pragma once

#include <cstdint>
#include <string_view>

// Keys and characters from a stream of bytes: the bytes a terminal sends for one
// key, or the next character of an input stream, decoded as UTF-8 through the one
// decoder (utf8.h). The bytes come from a TByteSource; the target supplies one over
// its standard input, a test one that plays back scripted bytes.
namespace text {

/// How long a wait may last, in milliseconds: as long as it takes.
inline constexpr int kWaitForever = -1;
/// How long the byte after Escape, and each further byte of an escape sequence, may
/// take. A terminal sends the bytes of one key together; a lone Escape is reported
/// once this wait is over, quick enough to feel immediate.
inline constexpr int kSequenceWaitMs = 100;
/// How long each continuation byte of a UTF-8 key may take. Over a slow link or
/// through a terminal multiplexer the bytes of one character can arrive several
/// hundred milliseconds apart and must still make one key; a lead byte that is not
/// followed (a terminal that does not send UTF-8) is reported after this wait.
/// Bytes that arrive are taken at once: only a cut sequence waits this long.
inline constexpr int kUtf8WaitMs = 500;

/// The outcome of waiting for one byte.
enum class [[nodiscard]] TByteRead { Byte, Timeout, End, Error };

/// Bytes one at a time, with bytes read ahead put back in front of what follows.
class TByteSource {
 public:
  virtual ~TByteSource() = default;
  /// The next byte, waiting at most WaitMs milliseconds for it (kWaitForever: as
  /// long as it takes). End: no byte will come; Error: the read failed.
  virtual TByteRead Next(int WaitMs, std::uint8_t& Byte) = 0;
  /// Puts Bytes back, to be read again before everything still to come.
  virtual void PutBack(std::string_view Bytes) = 0;
};

/// The character that begins with Lead (already taken from Source), its further
/// bytes taken from Source within WaitMs each: a well-formed UTF-8 sequence gives
/// its code point's first UTF-16 code unit (the high surrogate above U+FFFF). A
/// byte that does not begin a well-formed sequence stands for itself: the result is
/// Lead, and every byte read after it goes back to Source, so the next character
/// begins with the byte after Lead.
char16_t DecodeUtf8Char(std::uint8_t Lead, TByteSource& Source, int WaitMs);

/// The next character of a byte stream, UTF-8 as DecodeUtf8Char takes it, waiting
/// as long as it takes for each byte. Anything but Byte: no character was read.
TByteRead ReadStreamChar(TByteSource& Source, char16_t& Char);

/// The bytes that the terminal's erase key sends, which reads as Backspace (8);
/// kNoEraseByte when the terminal has none.
inline constexpr int kNoEraseByte = -1;

/// The marks that a terminal asked for bracketed paste puts around a paste: the
/// sequences "ESC [ 200 ~" before it and "ESC [ 201 ~" after it.
enum class TPasteMark { None, Start, End };

/// One key from the bytes of a terminal in key-reading mode, waiting as long as it
/// takes for its first byte. Anything but Byte: no key was read. Char is:
/// - the first UTF-16 code unit of a UTF-8 character (DecodeUtf8Char, with
///   kUtf8WaitMs for each continuation byte), a byte that begins no well-formed
///   sequence standing for itself; Enter is the byte 13 that the terminal sends;
/// - 8 for the erase key (EraseByte, a control byte), whatever byte it sends;
/// - 27 for Escape alone: no byte within kSequenceWaitMs after it;
/// - 0 for a key that sends an escape sequence without a character, dropped whole
///   by the grammar of ECMA-48: CSI ("ESC [") with parameter bytes 0x30-0x3F,
///   intermediate bytes 0x20-0x2F and one final byte 0x40-0x7E; SS3 ("ESC O") with
///   one byte; the Linux console's function keys, "ESC [ [" with one byte. Alt
///   with such a key (ESC before the sequence) is 0 too. A byte that cannot go on
///   with a sequence ends it and begins the next key;
/// - for Alt with a key (ESC and the key's bytes), the key's character; "ESC [" and
///   "ESC O" with nothing after them within the wait are Alt+[ and Alt+O.
/// Two Escapes without a sequence after them are Escape, and the second one begins
/// the next key. Mark is which mark a sequence without a character (Char 0) was:
/// None for any other key.
TByteRead ReadKey(TByteSource& Source, int EraseByte, char16_t& Char, TPasteMark& Mark);

}  // namespace text
