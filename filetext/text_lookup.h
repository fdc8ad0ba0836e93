#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "filetext/text_scan.h"
#include "platform/ansi_decoder.h"

namespace filetext {

/// Finds the code unit at a 1-based position of a file's text without building the
/// text. The text is what loading the file as a list of lines and joining them
/// gives: the encoding chosen by a byte-order mark (UTF-8, UTF-16 LE, UTF-16 BE,
/// else the ANSI code page), the lines cut at CR, LF and CR LF, the text ending at
/// the first U+0000, and every line followed by CR LF.
///
/// The file's bytes are fed in order, in blocks of any size; memory stays the same
/// whatever the file's size. Feeding stops as soon as the answer is certain, except
/// that a UTF-8 file with mark is checked to its end, since any ill-formed sequence
/// fails the load. When the ANSI code page is UTF-8, a file without mark is decoded
/// here, each maximal ill-formed subpart as one U+FFFD, and never fails.
class TTextLookup {
 public:
  /// Position: 1-based; below 1 nothing is found. Ansi: the code page of a file
  /// without mark, which must outlive the lookup.
  TTextLookup(std::int64_t Position, const platform::TAnsiCodePage& Ansi,
              const TScanKernels& Kernels = BestScanKernels());

  /// Takes the next Size bytes of the file. Returns false once the answer is certain
  /// and no more bytes are needed. Throws EEncodingError on ill-formed UTF-8.
  bool Feed(const std::uint8_t* Data, std::size_t Size);

  /// Ends the input, at the end of the file or once Feed has returned false: the code
  /// unit at the position, std::nullopt when the text is shorter. Throws
  /// EEncodingError when the file ends inside a UTF-8 sequence or exactly one byte
  /// follows a UTF-16 mark.
  std::optional<char16_t> Finish();

 private:
  // A file without mark gets one of the three Ansi encodings, one for each kind of
  // ANSI code page, chosen by the kind once.
  enum class TEncoding { AnsiTable, AnsiUtf8, AnsiDecoded, Undecided, Utf8, Utf16LE, Utf16BE };

  void ChooseEncoding(bool AtEnd);
  bool NeedsMore() const;
  void FeedBody(const std::uint8_t* Data, std::size_t Size);
  void FeedDecoded(const std::uint8_t* Data, std::size_t Size);
  void FeedUtf8(const std::uint8_t* Data, std::size_t Size);
  void FeedAnsiUtf8(const std::uint8_t* Data, std::size_t Size);
  void FeedUtf16(const std::uint8_t* Data, std::size_t Size, bool BigEndian);

  // Runs of whole code units.
  void RunBytes(const std::uint8_t* Data, std::size_t Size);
  void RunUtf8(const std::uint8_t* Data, std::size_t Size);
  void RunAnsiUtf8(const std::uint8_t* Data, std::size_t Size);
  void WalkUtf8(const std::uint8_t* Data, std::size_t Size);
  void PutCode(char32_t Code);
  void RunUnits16(const std::uint8_t* Data, std::size_t Count, bool BigEndian);
  bool SkipRun(const TRunCount& Count);
  void NoteLastUnit(std::uint32_t Unit);

  // One code unit of the decoded file.
  void PutUnit(char16_t Unit);
  void PutLineBreak();
  void EndText();
  void Answer(std::optional<char16_t> Unit);

  const std::int64_t FPosition;
  const TScanKernels& FKernels;
  TEncoding FAnsiEncoding = TEncoding::AnsiUtf8;               // of a file without mark
  const platform::TSingleByteTable* FAnsiTable = nullptr;      // AnsiTable's
  platform::TMultiByteDecoder* FAnsiDecoder = nullptr;         // AnsiDecoded's
  TEncoding FEncoding = TEncoding::Undecided;

  std::uint8_t FHead[3] = {};       // the first bytes, until the mark is known
  std::size_t FHeadSize = 0;
  std::uint8_t FPending[4] = {};    // the start of a unit or sequence that the next block completes
  std::size_t FPendingSize = 0;
  std::uint64_t FBodyBytes = 0;     // bytes after the mark, for UTF-16
  std::vector<char16_t> FUnits;     // decoded units of a multi-byte ANSI code page

  std::int64_t FLength = 0;         // code units of the text so far
  bool FPrevCR = false;             // the last unit was CR: an LF now completes its line break
  bool FLineOpen = false;           // the current line holds a unit and still needs its line break
  bool FKnown = false;              // the answer is certain
  std::optional<char16_t> FAnswer;
};

}  // namespace filetext
