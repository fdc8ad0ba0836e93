// POSIX console device: the terminal on descriptors 0 and 1 stands in for the
// console. Only the files of this folder may use POSIX headers.
//
// Processed input is the terminal's signal keys (ISIG). Processed output is a flag
// of this layer. A terminal is the console: the output channel gives it text with
// every control character shown as its symbol (processed output leaves BEL, BS, TAB,
// LF and CR to act), written here in UTF-8, so that none reaches the terminal raw.
// Output that is not a terminal keeps its bytes. A key is read with the terminal
// switched to non-canonical, no-echo input for the wait for it only (terminal.h) and
// decoded by the key decoder (text/key_decoder.h); the terminal's settings are put
// back as they were found at the end of the run. Descriptors left non-blocking are
// waited on as blocking ones.
#include "platform/console_device.h"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/byte_read_result.h"
#include "platform/posix/ansi_code_page.h"
#include "platform/posix/input_bytes.h"
#include "platform/posix/terminal.h"
#include "platform/posix/windows_error.h"
#include "platform/write_all.h"
#include "text/cp1252.h"
#include "text/key_decoder.h"
#include "text/text.h"
#include "text/utf8.h"

namespace platform {
namespace {
constexpr int kStdIn = 0;
constexpr int kStdOut = 1;
constexpr int kStdErr = 2;


class TPosixConsole : public TConsoleDevice {
 public:
  /// The one device of the process.
  static TPosixConsole& Device();

  void TakeStdHandles() override {}

  std::optional<std::uint32_t> GetMode(TStdHandle Handle) override {
    if (Handle == TStdHandle::Output) {
      if (isatty(kStdOut) == 0) return std::nullopt;
      return FOutputMode;
    }
    struct termios Settings;
    if (tcgetattr(kStdIn, &Settings) != 0) return std::nullopt;
    return (Settings.c_lflag & ISIG) != 0 ? kProcessedMode : 0;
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
    // terminal as it is.
    if (!posix::InForeground()) return;
    Settings.c_lflag = Flags;
    posix::ChangeTerminal(Settings);
  }

  TRecordRead ReadInputRecord(TInputRecord& Record) override {
    // The key mode lasts from the first record of a wait for a key to the key with a
    // character, over the keys without one, so that a paste's start mark and what
    // follows it are read in one mode, never echoed in between.
    if (FPasteLeft) EndKeyWait();
    if (!FKeyMode) {
      // A background job waits stopped until it is in the foreground: the key mode
      // starts from the settings the terminal has there, not from the shell's own
      // while it reads a command line.
      posix::WaitForForeground();
      struct termios Before;
      if (tcgetattr(kStdIn, &Before) != 0) return TRecordRead::NotConsole();
      FErase = Before.c_cc[VERASE] == _POSIX_VDISABLE ? text::kNoEraseByte : Before.c_cc[VERASE];
      // Counted from before the key mode is set, so that a stop while it is set is
      // one of the wait's too.
      posix::SetContinueWork([] { Device().DrawPromptAgain(); });
      FKeyMode.emplace(Before);
      // Whatever way the run ends, the wait ends first.
      posix::SetEndOfUseWork([] { Device().EndKeyWait(); });
    }
    char16_t Char = 0;
    text::TPasteMark Mark = text::TPasteMark::None;
    const text::TByteRead Read = text::ReadKey(FInput, FErase, Char, Mark);
    if (Mark != text::TPasteMark::None) FInPaste = Mark == text::TPasteMark::Start;
    // End of input (a hung-up terminal) or a failed read: there is no key to wait
    // for, and the read says why.
    if (Read != text::TByteRead::Byte) {
      const TIoResult Ended = InputResult(Read);
      EndKeyWait();
      return TRecordRead::Ended(Ended);
    }
    if (Char != 0) {
      posix::SetContinueWork(nullptr);
      // A key with a character ends the key read: input already waiting behind it
      // (the rest of a paste, keys typed ahead) and the pieces of a paste still
      // arriving are discarded, so they never reach the next reader of the
      // terminal, such as the shell. The rest of a paste that the terminal marks
      // may take long: the key is answered first, with the terminal still in key
      // mode, so nothing of the paste is echoed, and the discarding ends the wait,
      // at the latest at the end of the run.
      if (FInPaste) {
        FPasteLeft = true;
        FKeyAtMs = posix::SteadyNowMs();
      } else {
        FInput.DiscardWaiting();
        EndKeyWait();
      }
    }
    Record.EventType = kKeyEvent;
    Record.KeyDown = true;
    Record.UnicodeChar = Char;
    return TRecordRead::Taken();
  }

  // A background job leaves the terminal alone.
  void DiscardInput() override {
    if (posix::InForeground()) tcflush(kStdIn, TCIFLUSH);
  }

  // The terminal's settings, which stand for the input mode, are put back by the
  // signal handlers (terminal.h), on the thread that changes them: no lock orders them.
  void LockModes() override {}
  void UnlockModes() override {}
  void InstallInterruptHandler() override {}

  TIoResult ReadStreamChar(char16_t& Char) override { return InputResult(text::ReadStreamChar(FInput, Char)); }

  TOutputKind OutputKind() override {
    struct stat Info;
    if (fstat(kStdOut, &Info) != 0) return TOutputKind::Unknown;
    if (!S_ISCHR(Info.st_mode)) return TOutputKind::Other;
    return isatty(kStdOut) != 0 ? TOutputKind::Console : TOutputKind::CharDevice;
  }

  std::string Encode(std::u16string_view Text, TOutputKind Kind) override {
    // A file or pipe gets the ANSI code page; a name's bytes that are not UTF-8 go out
    // as they came in, under either code page.
    if (Kind != TOutputKind::CharDevice) {
      return posix::AnsiCodePageIsUtf8() ? text::Utf16ToUtf8Lossless(Text) : text::Utf16ToCp1252Lossless(Text);
    }
    return text::Utf16ToUtf8(Text);
  }

  TIoResult WriteConsoleText(std::u16string_view Text) override {
    // A terminal gets UTF-8. A name's bytes that are not UTF-8 are the characters of
    // the locale's own character set, Windows-1252's, where that is not UTF-8; under
    // UTF-8 they are no characters at all, and show as U+FFFD.
    const std::string Bytes =
        text::Utf16ToUtf8(posix::AnsiCodePageIsUtf8() ? std::u16string(Text) : text::ShownNameBytes(Text));
    // What stands on the line the cursor is on, as a key wait draws it again.
    const std::size_t LineEnd = Bytes.find_last_of("\r\n");
    FLine = LineEnd == std::string::npos ? FLine + Bytes : Bytes.substr(LineEnd + 1);
    return WriteAll(kStdOut, Bytes.data(), Bytes.size());
  }

  TIoResult WriteOutput(const char* Data, std::size_t Size) override { return WriteAll(kStdOut, Data, Size); }

  void WriteErrorText(std::u16string_view Text) override {
    // The report names the program's file, whose name may hold control characters:
    // no escape sequence in it reaches a terminal.
    const std::string Bytes =
        text::Utf16ToUtf8(isatty(kStdErr) != 0 ? text::ShownOnConsole(Text, true) : std::u16string(Text));
    // The report has nowhere to report its own failure.
    (void)WriteAll(kStdErr, Bytes.data(), Bytes.size());
  }

 private:
  /// Writes all bytes to Fd. The count that write reports is exact on every
  /// descriptor, a terminal's included, so it is trusted as a file's is.
  /// A write that would block on a descriptor left non-blocking (O_NONBLOCK, which
  /// standard output shares with a terminal's standard input) waits until the
  /// descriptor takes bytes again, as a blocking write would: output paused with
  /// Ctrl+S goes on after Ctrl+Q.
  static TIoResult WriteAll(int Fd, const char* Data, std::size_t Size) {
    return WriteAllBytes(Data, Size, false, [Fd](const char* Piece, std::size_t PieceSize) {
      for (;;) {
        const ssize_t Done = write(Fd, Piece, PieceSize);
        if (Done >= 0) return TWriteReport{TIoResult::Done(), static_cast<std::uint64_t>(Done)};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          struct pollfd Wait {};
          Wait.fd = Fd;
          Wait.events = POLLOUT;
          if (poll(&Wait, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return TWriteReport{TIoResult::Failed(posix::WindowsErrorCode(errno, posix::TTransfer::Write)), 0};
      }
    });
  }

  /// The result of the read of standard input that gave Read, just made.
  TIoResult InputResult(text::TByteRead Read) const {
    return ByteReadResult(Read, posix::WindowsErrorCode(FInput.Error(), posix::TTransfer::Read));
  }

  /// After a stop and a continue during the wait for a key, the shell has had the
  /// terminal and may have written over the line of the prompt (bash writes the job's
  /// command line on fg): the prompt is drawn again at the start of the line, where
  /// the key will be echoed, as shells and editors draw theirs again. Only when
  /// standard output is the terminal that the key comes from and the process is in
  /// its foreground; nothing is erased, and a failed write changes nothing.
  void DrawPromptAgain() {
    struct stat In;
    struct stat Out;
    if (!posix::InForeground() || isatty(kStdOut) == 0 || fstat(kStdIn, &In) != 0 || fstat(kStdOut, &Out) != 0 ||
        In.st_rdev != Out.st_rdev) {
      return;
    }
    const std::string Prompt = "\r" + FLine;
    (void)WriteAll(kStdOut, Prompt.data(), Prompt.size());
  }

  /// Ends a wait for a key: the rest of a paste that the terminal marks discarded,
  /// the terminal's settings from before the wait.
  void EndKeyWait() {
    posix::SetEndOfUseWork(nullptr);
    posix::SetContinueWork(nullptr);
    if (FPasteLeft) FInput.DiscardPaste(FKeyAtMs);
    FPasteLeft = false;
    FInPaste = false;
    FKeyMode.reset();
  }

  std::uint32_t FOutputMode = kProcessedMode;
  /// The bytes last written to the terminal after its last line end.
  std::string FLine;
  posix::TInputBytes FInput;
  // The wait for a key: the key mode, the terminal's erase key, whether a paste's
  // start mark has come and not its end, and whether the key was a paste's first
  // character, read at FKeyAtMs, whose rest is still to be discarded.
  std::optional<posix::TKeyReadMode> FKeyMode;
  int FErase = text::kNoEraseByte;
  bool FInPaste = false;
  bool FPasteLeft = false;
  std::uint64_t FKeyAtMs = 0;
};

TPosixConsole& TPosixConsole::Device() {
  static TPosixConsole Device;
  return Device;
}
}  // namespace

TConsoleDevice& RealConsoleDevice() { return TPosixConsole::Device(); }

}  // namespace platform
