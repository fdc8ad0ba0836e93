// POSIX console device: the terminal on descriptors 0 and 1 stands in for the
// console. Only this file and the other files of this folder may use POSIX headers.
//
// Processed input is the terminal's signal keys (ISIG). Processed output is a flag
// of this layer: while it is off, control characters are shown as their glyphs of
// DOS code page 850 and never reach the terminal raw. A key is read with the
// terminal switched to non-canonical, no-echo input for that read only.
#include "platform/console_device.h"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <string>

#include "platform/posix/ansi_code_page.h"
#include "text/text.h"
#include "text/utf8.h"

namespace platform {
namespace {
constexpr int kStdIn = 0;
constexpr int kStdOut = 1;
constexpr int kStdErr = 2;

constexpr unsigned char kEscape = 0x1B;
// How long a byte that continues a key (after Escape, or inside a UTF-8 sequence)
// may take to arrive; a terminal sends the bytes of one key together.
constexpr int kFollowUpMs = 100;
constexpr int kWaitForever = -1;
// The runtime's code for reading past the end.
constexpr int kEndOfInput = 100;

// ---------------------------------------------------------------------------
// Putting the terminal back when a signal ends the process during a key read.

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The terminal's settings from before the key read, and whether they are to be put
// back. Written only while no handler can run on them; read by the handler.
struct termios SavedTerminal;
volatile std::sig_atomic_t TerminalChanged = 0;

/// Puts the saved settings back, even from a background process group. Async-signal-safe.
void RestoreTerminal() {
  sigset_t Block;
  sigset_t Previous;
  sigemptyset(&Block);
  sigaddset(&Block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &Block, &Previous);
  while (tcsetattr(kStdIn, TCSANOW, &SavedTerminal) != 0 && errno == EINTR) {
  }
  sigprocmask(SIG_SETMASK, &Previous, nullptr);
}

extern "C" void OnTerminatingSignal(int Signal) {
  const int SavedErrno = errno;
  if (TerminalChanged != 0) {
    RestoreTerminal();
    TerminalChanged = 0;
  }
  // The default action, once this handler returns, ends the process with the
  // signal's own status.
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  sigemptyset(&Default.sa_mask);
  sigaction(Signal, &Default, nullptr);
  raise(Signal);
  errno = SavedErrno;
}

/// Handles the terminating signals for its lifetime, each only where the process
/// still has the default action for it (an ignored signal stays ignored).
class TSignalGuard {
 public:
  TSignalGuard() {
    struct sigaction Handler {};
    Handler.sa_handler = OnTerminatingSignal;
    sigemptyset(&Handler.sa_mask);
    for (const int Signal : kTerminatingSignals) sigaddset(&Handler.sa_mask, Signal);
    for (std::size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
      struct sigaction Current {};
      FInstalled[i] = sigaction(kTerminatingSignals[i], nullptr, &Current) == 0 &&
                      (Current.sa_flags & SA_SIGINFO) == 0 && Current.sa_handler == SIG_DFL &&
                      sigaction(kTerminatingSignals[i], &Handler, nullptr) == 0;
    }
  }
  ~TSignalGuard() {
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    for (std::size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
      if (FInstalled[i]) sigaction(kTerminatingSignals[i], &Default, nullptr);
    }
  }
  TSignalGuard(const TSignalGuard&) = delete;
  TSignalGuard& operator=(const TSignalGuard&) = delete;

 private:
  bool FInstalled[std::size(kTerminatingSignals)] = {};
};

/// The terminal in key-reading mode for its lifetime: non-canonical, no echo, one
/// byte at a time; the signal keys stay as they were, but suspend and quit read as
/// keys. Restored with TCSANOW, so that keys typed ahead stay in the buffer.
class TKeyReadMode {
 public:
  explicit TKeyReadMode(const struct termios& Saved) {
    SavedTerminal = Saved;
    // The handler sees the settings before it sees the flag.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    TerminalChanged = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);

    struct termios Raw = Saved;
    Raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    Raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    Raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    Raw.c_cc[VQUIT] = _POSIX_VDISABLE;
#ifdef VDSUSP
    Raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    Raw.c_cc[VMIN] = 1;
    Raw.c_cc[VTIME] = 0;
    // In a background job this stops the process until it is in the foreground again.
    while (tcsetattr(kStdIn, TCSANOW, &Raw) != 0 && errno == EINTR) {
    }
  }
  ~TKeyReadMode() {
    RestoreTerminal();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    TerminalChanged = 0;
  }
  TKeyReadMode(const TKeyReadMode&) = delete;
  TKeyReadMode& operator=(const TKeyReadMode&) = delete;
};

// ---------------------------------------------------------------------------
// Decoding bytes from standard input.

enum class TRead { Byte, Timeout, End, Error };

/// Standard input byte by byte, with the bytes read ahead of a key put back in front.
class TInputBytes {
 public:
  /// The next byte, waiting at most TimeoutMs (kWaitForever: as long as it takes).
  TRead Next(int TimeoutMs, unsigned char& Byte) {
    if (!FPending.empty()) {
      Byte = static_cast<unsigned char>(FPending.front());
      FPending.erase(0, 1);
      return TRead::Byte;
    }
    if (TimeoutMs != kWaitForever) {
      struct pollfd Wait {};
      Wait.fd = kStdIn;
      Wait.events = POLLIN;
      int Ready;
      do {
        Ready = poll(&Wait, 1, TimeoutMs);
      } while (Ready < 0 && errno == EINTR);
      if (Ready < 0) {
        FError = errno;
        return TRead::Error;
      }
      if (Ready == 0) return TRead::Timeout;
    }
    ssize_t Got;
    do {
      Got = read(kStdIn, &Byte, 1);
    } while (Got < 0 && errno == EINTR);
    if (Got < 0) {
      FError = errno;
      return TRead::Error;
    }
    return Got == 0 ? TRead::End : TRead::Byte;
  }

  /// Puts bytes back to be read again, in front of everything still to come. From a
  /// file they go back into the file, so that no other reader misses them.
  void PutBack(const std::string& Bytes, bool TryFile) {
    if (Bytes.empty()) return;
    if (TryFile && FPending.empty() &&
        lseek(kStdIn, -static_cast<off_t>(Bytes.size()), SEEK_CUR) != -1) {
      return;
    }
    FPending.insert(0, Bytes);
  }

  /// errno of the last failed read.
  int Error() const { return FError; }

 private:
  std::string FPending;
  int FError = 0;
};

/// The code unit of a character that begins with Lead, its further bytes taken from
/// Input within TimeoutMs each: UTF-8 of any length, validated (no overlong form, no
/// surrogate, nothing above U+10FFFF); above U+FFFF the high surrogate. A lead byte
/// that does not begin a valid sequence stands for itself, and the bytes read after
/// it go back to Input.
char16_t DecodeUtf8(unsigned char Lead, TInputBytes& Input, int TimeoutMs, bool PutBackToFile) {
  std::size_t Length = 0;
  char32_t Code = 0;
  unsigned char Low = 0x80;  // bounds of the byte after the lead
  unsigned char High = 0xBF;
  if (Lead < 0x80) return Lead;
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
    Code = Lead & 0x1Fu;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    Code = Lead & 0x0Fu;
    if (Lead == 0xE0) Low = 0xA0;
    if (Lead == 0xED) High = 0x9F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    Code = Lead & 0x07u;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;
  } else {
    return Lead;
  }
  std::string Taken;
  bool Valid = true;
  for (std::size_t i = 1; Valid && i < Length; ++i) {
    unsigned char Byte = 0;
    if (Input.Next(TimeoutMs, Byte) != TRead::Byte) {
      Valid = false;
      break;
    }
    Taken += static_cast<char>(Byte);
    Valid = Byte >= Low && Byte <= High;
    Low = 0x80;
    High = 0xBF;
    Code = (Code << 6) | (Byte & 0x3Fu);
  }
  if (!Valid) {
    Input.PutBack(Taken, PutBackToFile);
    return Lead;
  }
  if (Code > 0xFFFF) return static_cast<char16_t>(0xD800 + ((Code - 0x10000) >> 10));
  return static_cast<char16_t>(Code);
}

class TPosixConsole : public TConsoleDevice {
 public:
  void TakeStdHandles() override {}

  bool GetMode(TStdHandle Handle, std::uint32_t& Mode) override {
    if (Handle == TStdHandle::Output) {
      if (isatty(kStdOut) == 0) return false;
      Mode = FOutputMode;
      return true;
    }
    struct termios Settings;
    if (tcgetattr(kStdIn, &Settings) != 0) return false;
    Mode = (Settings.c_lflag & ISIG) != 0 ? kProcessedMode : 0;
    return true;
  }

  void SetMode(TStdHandle Handle, std::uint32_t Mode) override {
    if (Handle == TStdHandle::Output) {
      if (isatty(kStdOut) != 0) FOutputMode = Mode;
      return;
    }
    struct termios Settings;
    if (tcgetattr(kStdIn, &Settings) != 0) return;
    const tcflag_t Flags = (Mode & kProcessedMode) != 0 ? (Settings.c_lflag | ISIG)
                                                        : (Settings.c_lflag & ~static_cast<tcflag_t>(ISIG));
    if (Flags == Settings.c_lflag) return;
    // A background job that changes its terminal is stopped (SIGTTOU): it leaves the
    // terminal as it is. A terminal that is not the controlling one has no foreground.
    const pid_t Foreground = tcgetpgrp(kStdIn);
    if (Foreground != -1 && Foreground != getpgrp()) return;
    Settings.c_lflag = Flags;
    while (tcsetattr(kStdIn, TCSANOW, &Settings) != 0 && errno == EINTR) {
    }
  }

  bool ReadInputRecord(TInputRecord& Record) override {
    struct termios Saved;
    if (tcgetattr(kStdIn, &Saved) != 0) return false;
    FErase = Saved.c_cc[VERASE];
    char16_t Char = 0;
    bool Got = false;
    {
      const TSignalGuard Signals;
      const TKeyReadMode KeyMode(Saved);
      Got = ReadKey(Char);
    }
    // End of input (a hung-up terminal) or a failed read: there is no key to wait
    // for, and the stream read that follows reports it.
    if (!Got) return false;
    Record.EventType = kKeyEvent;
    Record.KeyDown = true;
    Record.UnicodeChar = Char;
    return true;
  }

  int ReadStreamChar(char16_t& Char) override {
    unsigned char Lead = 0;
    switch (FInput.Next(kWaitForever, Lead)) {
      case TRead::Byte:
        break;
      case TRead::Error:
        return FInput.Error();
      default:
        return kEndOfInput;
    }
    Char = DecodeUtf8(Lead, FInput, kWaitForever, true);
    return 0;
  }

  TOutputKind OutputKind() override {
    struct stat Info;
    if (fstat(kStdOut, &Info) != 0) return TOutputKind::Unknown;
    return S_ISCHR(Info.st_mode) ? TOutputKind::CharDevice : TOutputKind::Other;
  }

  std::string Encode(std::u16string_view Text, TOutputKind Kind) override {
    // A file or pipe gets the ANSI code page; a file name's bytes that are not UTF-8
    // go out as they came in.
    if (Kind != TOutputKind::CharDevice) {
      return AnsiCodePageIsUtf8() ? text::Utf16ToUtf8Lossless(Text) : text::Utf16ToCp1252(Text);
    }
    if ((FOutputMode & kProcessedMode) != 0) return text::Utf16ToUtf8(Text);
    std::u16string Shown(Text);
    for (char16_t& Unit : Shown) Unit = text::ControlGlyph(Unit);
    return text::Utf16ToUtf8(Shown);
  }

  int WriteOutput(const char* Data, std::size_t Size) override { return WriteAll(kStdOut, Data, Size); }

  void WriteErrorText(std::u16string_view Text) override {
    const std::string Bytes = text::Utf16ToUtf8(Text);
    WriteAll(kStdErr, Bytes.data(), Bytes.size());
  }

 private:
  static int WriteAll(int Fd, const char* Data, std::size_t Size) {
    while (Size > 0) {
      const ssize_t Done = write(Fd, Data, Size);
      if (Done < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (Done == 0) return EIO;
      Data += Done;
      Size -= static_cast<std::size_t>(Done);
    }
    return 0;
  }

  /// One key from the terminal in key-reading mode; false at the end of input or
  /// on a failed read. Char is 0 for a key that sends a sequence without a character.
  bool ReadKey(char16_t& Char) {
    unsigned char Byte = 0;
    if (FInput.Next(kWaitForever, Byte) != TRead::Byte) return false;
    if (Byte != kEscape) {
      Char = KeyChar(Byte);
      return true;
    }
    unsigned char Next = 0;
    if (FInput.Next(kFollowUpMs, Next) != TRead::Byte) {
      Char = kEscape;  // Escape alone
      return true;
    }
    if (Next == '[' || Next == 'O') {
      // The key's sequence, or Alt with "[" or "O" when nothing follows.
      Char = SkipSequence(Next) ? 0 : Next;
      return true;
    }
    if (Next == kEscape) {
      // Alt with a key that sends a sequence of its own, else Escape twice.
      unsigned char Third = 0;
      if (FInput.Next(kFollowUpMs, Third) == TRead::Byte) {
        if ((Third == '[' || Third == 'O') && SkipSequence(Third)) {
          Char = 0;
          return true;
        }
        FInput.PutBack(std::string{static_cast<char>(Next), static_cast<char>(Third)}, false);
      } else {
        FInput.PutBack(std::string(1, static_cast<char>(Next)), false);
      }
      Char = kEscape;
      return true;
    }
    // Alt with a key: the key's character.
    Char = KeyChar(Next);
    return true;
  }

  /// The character of a key whose bytes begin with Lead (not Escape). The terminal's
  /// erase key (Backspace) gives 8 whatever control byte it sends.
  char16_t KeyChar(unsigned char Lead) {
    if (Lead == FErase && FErase != _POSIX_VDISABLE && (Lead < 0x20 || Lead == 0x7F)) return 8;
    return DecodeUtf8(Lead, FInput, kFollowUpMs, false);
  }

  /// Reads the rest of a sequence that began with Escape and Introducer ("[" or "O").
  /// CSI: parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte
  /// 0x40-0x7E; the Linux console's function keys: "[" and one byte; SS3: one byte.
  /// False when no byte follows the introducer. A byte that cannot continue the
  /// sequence ends it and is put back as the start of the next key.
  bool SkipSequence(unsigned char Introducer) {
    unsigned char Byte = 0;
    if (FInput.Next(kFollowUpMs, Byte) != TRead::Byte) return false;
    if (Introducer == 'O') return true;
    if (Byte == '[') {
      FInput.Next(kFollowUpMs, Byte);
      return true;
    }
    while (Byte >= 0x30 && Byte <= 0x3F) {
      if (FInput.Next(kFollowUpMs, Byte) != TRead::Byte) return true;
    }
    while (Byte >= 0x20 && Byte <= 0x2F) {
      if (FInput.Next(kFollowUpMs, Byte) != TRead::Byte) return true;
    }
    if (Byte < 0x40 || Byte > 0x7E) FInput.PutBack(std::string(1, static_cast<char>(Byte)), false);
    return true;
  }

  std::uint32_t FOutputMode = kProcessedMode;
  TInputBytes FInput;
  cc_t FErase = _POSIX_VDISABLE;
};
}  // namespace

TConsoleDevice& RealConsoleDevice() {
  static TPosixConsole Device;
  return Device;
}

}  // namespace platform
