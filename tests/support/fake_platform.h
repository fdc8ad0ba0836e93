#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/console_device.h"
#include "platform/system.h"
#include "tests/support/fake_file.h"

namespace platform::test {

/// A console's input and output modes at one moment.
struct TModes {
  std::uint32_t Input = 0;
  std::uint32_t Output = 0;
  friend bool operator==(const TModes&, const TModes&) = default;
};
/// How a test failure shows modes: "input 0x2f7, output 0x7".
void PrintTo(const TModes& Modes, std::ostream* Out);

/// A scriptable console: queued key records and how they end, stream input, captured
/// output. Standard output is a console unless Kind says otherwise; what a console is
/// given is kept as it is given (ConsoleWrites) and in UTF-8 with the bytes of
/// everything else (Output). A key with a character discards the records queued
/// behind it, as the real devices discard the input behind a key. An interrupt can be
/// scripted at any call of the program (InterruptAtCall).
class TFakeConsole : public TConsoleDevice {
 public:
  TFakeConsole() = default;
  ~TFakeConsole() override;
  TFakeConsole(const TFakeConsole&) = delete;
  TFakeConsole& operator=(const TFakeConsole&) = delete;

  // Script.
  bool InputIsConsole = true;
  std::uint32_t InputMode = kProcessedMode;
  std::uint32_t OutputMode = kProcessedMode;
  std::deque<TInputRecord> Records;
  /// How a record read ends once Records is empty: EndOfInput or Failed.
  TIoResult RecordsEnd = TIoResult::EndOfInput();
  std::deque<TInputRecord> RecordsAfterDiscard;  ///< become Records when the input is next discarded
  std::u16string StreamInput;              ///< read by ReadStreamChar, one unit a call, then the end of input
  TOutputKind Kind = TOutputKind::Console;  ///< only a console has an output mode
  /// What writes FirstFailingWrite..LastFailingWrite give; unless Done, they write nothing.
  TIoResult WriteResult;
  int FirstFailingWrite = 1;               ///< 1-based, counting every write (Writes)
  int LastFailingWrite = 1 << 30;
  bool ReadThrowsBadAlloc = false;         ///< memory runs out while waiting for a key
  /// Ctrl+C just before the program's Nth call of the device (1-based, counting every
  /// call but OutputKind and Encode; 0: none), as the system delivers it: without an
  /// installed handler the process ends at once; with one, the handler
  /// (PutModesBackOnInterrupt) runs on a thread of its own as soon as the mode lock
  /// lets it, and the program goes on until it waits for the lock that the handler
  /// keeps, where the process ends. Once the process has ended, the program's calls
  /// change and write nothing, and a record read finds the input's end.
  int InterruptAtCall = 0;

  // Record.
  std::string Output;                      ///< bytes written to standard output
  std::string OutputAtRead;                ///< Output when the last key or stream read began
  std::u16string ErrorTextAtRead;          ///< ErrorText when the last record was read
  std::uint32_t OutputModeAtRead = 0;      ///< OutputMode when the last key or stream read began
  std::uint32_t InputModeAtRead = 0;       ///< InputMode when the last record was read
  int Calls = 0;                           ///< the program's calls, counted as InterruptAtCall counts
  bool HandlerInstalled = false;
  bool HandlerRan = false;
  bool Ended = false;                      ///< the process has ended (InterruptAtCall)
  /// The modes from the handler's return (or, without a handler, the interrupt) to
  /// the end of the process, after each change: the process may end in any of them.
  std::vector<TModes> ModesWhileEnding;
  int LockMisuses = 0;                     ///< the mode lock taken twice or given back unheld
  std::vector<std::uint32_t> OutputModesSet;  ///< every mode set on the output console, in order
  std::vector<std::uint32_t> WriteModes;   ///< OutputMode in force at each write
  std::vector<std::u16string> ConsoleWrites;  ///< each text a console was given
  std::u16string ErrorText;                ///< standard error
  int HandleTakes = 0;
  int Writes = 0;                          ///< WriteOutput and WriteConsoleText calls
  int InputDiscards = 0;                   ///< DiscardInput calls

  /// Output decoded back to UTF-16.
  std::u16string OutputText() const;
  /// Queues a key press (down and up) that yields Char (0 for none).
  void PressKey(char16_t Char);

  void TakeStdHandles() override {
    if (!HasEnded()) ++HandleTakes;
  }
  std::optional<std::uint32_t> GetMode(TStdHandle Handle) override;
  void SetMode(TStdHandle Handle, std::uint32_t Mode) override;
  TRecordRead ReadInputRecord(TInputRecord& Record) override;
  void DiscardInput() override;
  void LockModes() override;
  void UnlockModes() override;
  void InstallInterruptHandler() override;
  TIoResult ReadStreamChar(char16_t& Char) override;
  TOutputKind OutputKind() override { return Kind; }
  std::string Encode(std::u16string_view Text, TOutputKind Kind) override;
  TIoResult WriteConsoleText(std::u16string_view Text) override;
  TIoResult WriteOutput(const char* Data, std::size_t Size) override;
  void WriteErrorText(std::u16string_view Text) override;

 private:
  enum class TLockOwner { None, Program, Handler };

  /// Counts a write; true when the script makes it fail.
  bool NextWriteFails();
  /// Counts a call of the program and delivers the interrupt when it is due; true
  /// when the process has ended, so that the call does nothing. The handler's own
  /// calls count for nothing.
  bool HasEnded();
  void Interrupt();
  void HandlerTakesTheLock();
  bool HandlerHasReturned();

  // The mode lock and the handler's thread; the handler runs only while the program
  // waits for it, so the two never run at once.
  std::mutex FLockState;
  std::condition_variable FLockChanged;
  TLockOwner FLockOwner = TLockOwner::None;
  bool FHandlerWaits = false;
  bool FHandlerReturned = false;
  std::thread FHandler;
};

/// Scriptable process and file services: files as bytes, a beep count.
class TFakeSystem : public TSystem {
 public:
  // Script.
  std::u16string ProgramName = u"zeichenwert.exe";
  std::vector<std::u16string> Arguments;
  std::uint32_t ErrorMode = 0x8003;
  std::map<std::u16string, std::string> Files;       ///< name to content
  std::set<std::u16string> Directories;              ///< names that lead to a directory
  std::set<std::u16string> DanglingLinks;            ///< links whose target is missing
  std::size_t LongestName = 4095;                    ///< longer names the system refuses for their length
  std::map<std::u16string, int> OpenErrors;          ///< name to error code of OpenFile
  char16_t Separator = u'\\';                        ///< of directories: u'/' as on POSIX, else as on Windows
  TFakeFileScript FileScript;                        ///< how every file opened behaves beyond its bytes
  /// The ANSI code page: Windows-1252, whatever the machine's locale.
  std::function<TAnsiCodePage()> NewAnsiCodePage = Cp1252AnsiCodePage;
  std::optional<TParentProcess> Parent;              ///< std::nullopt: cannot be told
  std::size_t Processors = 1;                        ///< the processors the process may run on

  // Record.
  int Beeps = 0;
  std::vector<std::uint32_t> ErrorModesSet;
  std::vector<std::u16string> ExistenceTests;
  TFakeFileRecord FileRecord;                        ///< what the files opened were asked

  void Beep() override { ++Beeps; }
  std::u16string ProgramFileName() override { return ProgramName; }
  std::vector<std::u16string> ProcessArguments() override { return Arguments; }
  std::uint32_t SetErrorMode(std::uint32_t Mode) override;
  char16_t UpperCase(char16_t Unit) override;
  bool FileExists(const std::u16string& Name) override;
  char16_t DirectorySeparator() const override { return Separator; }
  bool EntryExists(const std::u16string& Name) const override;
  bool IsDirectory(const std::u16string& Name) const override { return Directories.count(Name) != 0; }
  bool NameTooLong(const std::u16string& Name) const override { return Name.size() > LongestName; }
  TOpenedFile OpenFile(const std::u16string& Name) override;
  TAnsiCodePage AnsiCodePage() override { return NewAnsiCodePage(); }
  std::optional<TParentProcess> ParentProcess() override { return Parent; }
  std::size_t UsableProcessors() override { return Processors; }
};

/// Installs a fake console and fake system services for its lifetime, with a fresh
/// standard-output channel, and puts the real ones back afterwards.
class TFakePlatform {
 public:
  TFakePlatform();
  ~TFakePlatform();
  TFakePlatform(const TFakePlatform&) = delete;
  TFakePlatform& operator=(const TFakePlatform&) = delete;

  TFakeConsole Console;
  TFakeSystem System;

 private:
  TConsoleDevice* FPreviousDevice;
  TSystem* FPreviousSystem;
};

}  // namespace platform::test
