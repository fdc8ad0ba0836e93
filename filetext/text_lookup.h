#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "filetext/text_scan.h"
#include "platform/ansi_decoder.h"

namespace filetext {

/// How the bytes of a file may be counted in parts, each apart from the others.
enum class TPartRule {
  None,           ///< not at all: the encoding is not known yet, or the system decodes it
  Bytes,          ///< a single-byte code page
  Utf8,           ///< strict UTF-8, after a mark
  Utf8Replacing,  ///< UTF-8 as the ANSI code page
  Utf16LE,
  Utf16BE,
};

/// One part of a file's bytes as CountPart counts it, without knowing what comes
/// before it: the bytes at its start that may end a unit or sequence of the part
/// before (the head), those at its end that the part after may complete (the tail),
/// and the count of the bytes between them (the core), taken as though no CR came
/// before the core.
struct TPartCount {
  std::size_t Size = 0;              ///< bytes of the part
  std::uint8_t Head[3] = {};
  std::size_t HeadSize = 0;
  std::uint8_t Tail[3] = {};
  std::size_t TailSize = 0;
  TRunCount Core;
  bool CoreStartsWithLF = false;     ///< its first unit is LF, which completes a CR before it
  std::uint32_t CoreLastUnit = 0;    ///< its last unit (of a core that is not empty), or a byte 0x80 or above
};

/// Counts the part Data[0, Size) of a file by Rule (not None) with Kernels.
/// StartsMidUnit: UTF-16 only, the part's first byte is the second byte of a unit.
TPartCount CountPart(TPartRule Rule, const TScanKernels& Kernels, const std::uint8_t* Data, std::size_t Size,
                     bool StartsMidUnit);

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

  /// False once the answer is certain and no more bytes are needed.
  bool NeedsMore() const;

  /// The kernels that count the text.
  const TScanKernels& Kernels() const { return FKernels; }
  /// How the bytes still to come may be counted in parts.
  TPartRule PartRule() const;
  /// How many bytes beyond those fed may still be needed: the answer is certain
  /// within them, unless the file ends first. The largest value when the whole file
  /// must be read (UTF-8 after a mark) or parts are not counted.
  std::uint64_t BytesThatMayBeNeeded() const;
  /// UTF-16: whether the byte Ahead bytes beyond those fed is the second byte of a unit.
  bool StartsMidUnit(std::uint64_t Ahead) const;
  /// Takes the next part of the file as CountPart counted it by PartRule. Returns
  /// false when the part must be decoded byte by byte instead (it holds the position,
  /// U+0000 or an ill-formed sequence, or a sequence across its start is cut short):
  /// its head has been taken then, and the caller feeds the rest of it with Feed.
  /// Throws EEncodingError on ill-formed UTF-8 in the head.
  bool TakePart(const TPartCount& Part);

 private:
  // A file without mark gets one of the three Ansi encodings, one for each kind of
  // ANSI code page, chosen by the kind once.
  enum class TEncoding { AnsiTable, AnsiUtf8, AnsiDecoded, Undecided, Utf8, Utf16LE, Utf16BE };

  void ChooseEncoding(bool AtEnd);
  void FeedBody(const std::uint8_t* Data, std::size_t Size);
  void FeedDecoded(const std::uint8_t* Data, std::size_t Size);
  void FeedUtf8(const std::uint8_t* Data, std::size_t Size);
  void FailIfPendingIllFormed() const;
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
  std::uint64_t FBodyBytes = 0;     // bytes after the mark, for UTF-16 (taken in parts too)
  std::vector<char16_t> FUnits;     // decoded units of a multi-byte ANSI code page

  std::int64_t FLength = 0;         // code units of the text so far
  bool FPrevCR = false;             // the last unit was CR: an LF now completes its line break
  bool FLineOpen = false;           // the current line holds a unit and still needs its line break
  bool FKnown = false;              // the answer is certain
  std::optional<char16_t> FAnswer;
};

}  // namespace filetext
