#include "filetext/text_lookup.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <variant>

#include "filetext/text_scan_bytes.h"
#include "runtime/exceptions.h"
#include "text/utf8.h"

namespace filetext {
namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;
// Bytes of a multi-byte ANSI code page decoded at a time, and the most that its
// decoder may keep back beyond them.
constexpr std::size_t kDecodeChunk = 16384;
constexpr std::size_t kMaxKept = platform::TMultiByteDecoder::kMaxKept;

constexpr bool kNativeBigEndian = std::endian::native == std::endian::big;

struct TMark {
  std::uint8_t Bytes[3];
  std::size_t Size;
};

// Where a block's end cuts a UTF-8 sequence off.
enum class TUtf8Cut {
  ByLength,  // strict UTF-8: a lead byte whose sequence needs more bytes than follow it
  ByPrefix,  // replacing UTF-8: a well-formed start of a sequence; an ill-formed one
             // is replaced where it stands
};

// The end of the whole sequences of Data[0, Size): before the sequence that the end
// cuts off, by Rule. Only a lead byte among the last three can start one, and every
// lead byte starts a new sequence.
std::size_t WholeSequencesEnd(const std::uint8_t* Data, std::size_t Size, TUtf8Cut Rule) {
  for (std::size_t Back = 1; Back <= std::min<std::size_t>(3, Size); ++Back) {
    const std::uint8_t* At = Data + Size - Back;
    if ((*At & 0xC0) == 0x80) continue;
    const bool CutOff = Rule == TUtf8Cut::ByLength
                            ? text::Utf8SequenceLength(*At) > Back
                            : text::DecodeUtf8(At, Back).Status == text::TUtf8Status::Incomplete;
    return CutOff ? Size - Back : Size;
  }
  return Size;
}

constexpr std::uint8_t kContinuationMask = 0xC0;
constexpr std::uint8_t kContinuation = 0x80;

}  // namespace

TPartCount CountPart(TPartRule Rule, const TScanKernels& Kernels, const std::uint8_t* Data, std::size_t Size,
                     bool StartsMidUnit) {
  TPartCount Part;
  Part.Size = Size;
  const bool Utf16 = Rule == TPartRule::Utf16LE || Rule == TPartRule::Utf16BE;
  const bool BigEndian = Rule == TPartRule::Utf16BE;
  if (Utf16) {
    Part.HeadSize = StartsMidUnit ? std::min<std::size_t>(1, Size) : 0;
    Part.TailSize = (Size - Part.HeadSize) % 2;
  } else if (Rule == TPartRule::Utf8 || Rule == TPartRule::Utf8Replacing) {
    // A byte that is no continuation byte starts a sequence, or an ill-formed part,
    // whatever comes before it; and the fourth byte of a part is too late for any
    // sequence that began before the part.
    while (Part.HeadSize < std::min<std::size_t>(3, Size) &&
           (Data[Part.HeadSize] & kContinuationMask) == kContinuation) {
      ++Part.HeadSize;
    }
    const std::size_t Rest = Size - Part.HeadSize;
    const TUtf8Cut Rule8 = Rule == TPartRule::Utf8 ? TUtf8Cut::ByLength : TUtf8Cut::ByPrefix;
    Part.TailSize = Rest - WholeSequencesEnd(Data + Part.HeadSize, Rest, Rule8);
  }
  std::memcpy(Part.Head, Data, Part.HeadSize);
  std::memcpy(Part.Tail, Data + Size - Part.TailSize, Part.TailSize);
  const std::uint8_t* Core = Data + Part.HeadSize;
  const std::size_t CoreSize = Size - Part.HeadSize - Part.TailSize;
  if (CoreSize == 0) return Part;
  switch (Rule) {
    case TPartRule::Bytes:
      Part.Core = Kernels.CountBytes(Core, CoreSize, false);
      break;
    case TPartRule::Utf8:
      Part.Core = Kernels.CountUtf8(Core, CoreSize, false);
      break;
    case TPartRule::Utf8Replacing:
      Part.Core = Kernels.CountUtf8Replacing(Core, CoreSize, false);
      break;
    case TPartRule::Utf16LE:
    case TPartRule::Utf16BE:
      Part.Core = Kernels.CountUnits16(Core, CoreSize / 2, BigEndian, false);
      Part.CoreStartsWithLF = Unit16(Core, BigEndian) == kLF;
      Part.CoreLastUnit = Unit16(Core + CoreSize - 2, BigEndian);
      return Part;
    case TPartRule::None:
      break;
  }
  // In UTF-8 a last byte 0x80 or above belongs to a character that is no CR or LF.
  Part.CoreStartsWithLF = Core[0] == kLF;
  Part.CoreLastUnit = Core[CoreSize - 1];
  return Part;
}

TTextLookup::TTextLookup(std::int64_t Position, const platform::TAnsiCodePage& Ansi, const TScanKernels& Kernels)
    : FPosition(Position), FKernels(Kernels) {
  // Every kind of code page, with what it carries: a kind added later does not
  // compile here until it is handled.
  struct {
    TTextLookup& Lookup;
    void operator()(const platform::TSingleByteCodePage& CodePage) const {
      Lookup.FAnsiEncoding = TEncoding::AnsiTable;
      Lookup.FAnsiTable = &CodePage.Table;
    }
    void operator()(const platform::TUtf8CodePage&) const { Lookup.FAnsiEncoding = TEncoding::AnsiUtf8; }
    void operator()(const std::unique_ptr<platform::TMultiByteDecoder>& Decoder) const {
      Lookup.FAnsiEncoding = TEncoding::AnsiDecoded;
      Lookup.FAnsiDecoder = Decoder.get();
    }
  } Choose{*this};
  std::visit(Choose, Ansi);
  if (Position < 1) Answer(std::nullopt);
}

bool TTextLookup::Feed(const std::uint8_t* Data, std::size_t Size) {
  while (Size > 0 && FEncoding == TEncoding::Undecided) {
    FHead[FHeadSize++] = *Data++;
    --Size;
    ChooseEncoding(false);
  }
  if (Size > 0) FeedBody(Data, Size);
  return NeedsMore();
}

std::optional<char16_t> TTextLookup::Finish() {
  if (FEncoding == TEncoding::Undecided) ChooseEncoding(true);
  if (!NeedsMore()) return FAnswer;
  // The end of the file.
  switch (FEncoding) {
    case TEncoding::Utf8:
      if (FPendingSize > 0) throw runtime::EEncodingError();
      break;
    case TEncoding::Utf16LE:
    case TEncoding::Utf16BE:
      // A last odd byte is dropped, unless it is the only one.
      if (FBodyBytes == 1) throw runtime::EEncodingError();
      break;
    case TEncoding::AnsiUtf8:
      // A sequence cut off by the end of the file is one ill-formed subpart.
      WalkUtf8(FPending, FPendingSize);
      break;
    case TEncoding::AnsiDecoded:
      if (!FKnown) {
        if (FUnits.size() < kMaxKept) FUnits.resize(kMaxKept);
        const std::size_t Count = FAnsiDecoder->Decode(nullptr, 0, true, FUnits.data());
        RunUnits16(reinterpret_cast<const std::uint8_t*>(FUnits.data()), Count, kNativeBigEndian);
      }
      break;
    case TEncoding::AnsiTable:
    case TEncoding::Undecided:
      break;
  }
  EndText();
  return FAnswer;
}

// The marks are tested in this order; a file shorter than a mark does not match it.
void TTextLookup::ChooseEncoding(bool AtEnd) {
  static constexpr TMark kMarks[] = {{{0xEF, 0xBB, 0xBF}, 3}, {{0xFF, 0xFE, 0}, 2}, {{0xFE, 0xFF, 0}, 2}};
  static constexpr TEncoding kEncodings[] = {TEncoding::Utf8, TEncoding::Utf16LE, TEncoding::Utf16BE};
  TEncoding Chosen = FAnsiEncoding;
  std::size_t MarkSize = 0;
  for (std::size_t m = 0; m < std::size(kMarks); ++m) {
    const TMark& Mark = kMarks[m];
    const std::size_t Compared = std::min(FHeadSize, Mark.Size);
    if (std::memcmp(FHead, Mark.Bytes, Compared) != 0) continue;
    if (FHeadSize < Mark.Size) {
      if (!AtEnd) return;  // the next byte decides
      continue;
    }
    Chosen = kEncodings[m];
    MarkSize = Mark.Size;
    break;
  }
  FEncoding = Chosen;
  FeedBody(FHead + MarkSize, FHeadSize - MarkSize);
}

bool TTextLookup::NeedsMore() const {
  switch (FEncoding) {
    case TEncoding::Undecided:
      return true;
    case TEncoding::Utf8:
      return true;  // checked to the end
    case TEncoding::Utf16LE:
    case TEncoding::Utf16BE:
      return !FKnown || FBodyBytes < 2;  // one lone byte after the mark fails the load
    case TEncoding::AnsiTable:
    case TEncoding::AnsiUtf8:
    case TEncoding::AnsiDecoded:
      return !FKnown;
  }
  return true;
}

TPartRule TTextLookup::PartRule() const {
  switch (FEncoding) {
    case TEncoding::AnsiTable:
      return TPartRule::Bytes;
    case TEncoding::AnsiUtf8:
      return TPartRule::Utf8Replacing;
    case TEncoding::Utf8:
      return TPartRule::Utf8;
    case TEncoding::Utf16LE:
      return TPartRule::Utf16LE;
    case TEncoding::Utf16BE:
      return TPartRule::Utf16BE;
    case TEncoding::AnsiDecoded:
    case TEncoding::Undecided:
      break;
  }
  return TPartRule::None;
}

// Each unit still missing up to the position comes from at most one byte of a
// single-byte code page, two of UTF-16 and three of UTF-8 (a character of four
// bytes gives two units); an LF that completes a CR before the bytes gives none,
// and a unit or sequence that the bytes fed began is still to be completed.
std::uint64_t TTextLookup::BytesThatMayBeNeeded() const {
  std::uint64_t PerUnit = 0;
  switch (PartRule()) {
    case TPartRule::Bytes:
      PerUnit = 1;
      break;
    case TPartRule::Utf16LE:
    case TPartRule::Utf16BE:
      PerUnit = 2;
      break;
    case TPartRule::Utf8Replacing:
      PerUnit = 3;
      break;
    case TPartRule::Utf8:  // checked to the end
    case TPartRule::None:
      return UINT64_MAX;
  }
  if (!NeedsMore()) return 0;
  const auto Missing = static_cast<std::uint64_t>(std::max<std::int64_t>(FPosition - FLength, 0));
  return PerUnit * (Missing + 1) + sizeof FPending;
}

bool TTextLookup::StartsMidUnit(std::uint64_t Ahead) const {
  const TPartRule Rule = PartRule();
  return (Rule == TPartRule::Utf16LE || Rule == TPartRule::Utf16BE) && (FBodyBytes + Ahead) % 2 != 0;
}

bool TTextLookup::TakePart(const TPartCount& Part) {
  if (Part.HeadSize > 0) FeedBody(Part.Head, Part.HeadSize);
  if (!NeedsMore()) return true;
  // A unit or sequence begun before that the head has not completed takes the
  // core's first bytes, or is ill-formed there.
  if (FPendingSize > 0 || !Part.Core.Valid) return false;
  const std::size_t CoreSize = Part.Size - Part.HeadSize - Part.TailSize;
  // After the answer only UTF-8 after a mark is still read, and only its validity
  // matters, which the count has checked.
  if (CoreSize > 0 && !FKnown) {
    TRunCount Count = Part.Core;
    if (FPrevCR && Part.CoreStartsWithLF && !Count.HasNul) Count.Units -= 2;
    if (!SkipRun(Count)) return false;
    NoteLastUnit(Part.CoreLastUnit);
  }
  if (FEncoding == TEncoding::Utf16LE || FEncoding == TEncoding::Utf16BE) FBodyBytes += CoreSize;
  if (Part.TailSize > 0) FeedBody(Part.Tail, Part.TailSize);
  return true;
}

void TTextLookup::FeedBody(const std::uint8_t* Data, std::size_t Size) {
  switch (FEncoding) {
    case TEncoding::AnsiTable:
      RunBytes(Data, Size);
      break;
    case TEncoding::AnsiDecoded:
      FeedDecoded(Data, Size);
      break;
    case TEncoding::AnsiUtf8:
      FeedAnsiUtf8(Data, Size);
      break;
    case TEncoding::Utf8:
      FeedUtf8(Data, Size);
      break;
    case TEncoding::Utf16LE:
      FeedUtf16(Data, Size, false);
      break;
    case TEncoding::Utf16BE:
      FeedUtf16(Data, Size, true);
      break;
    case TEncoding::Undecided:
      break;
  }
}

void TTextLookup::FeedDecoded(const std::uint8_t* Data, std::size_t Size) {
  while (Size > 0 && !FKnown) {
    const std::size_t Take = std::min(Size, kDecodeChunk);
    if (FUnits.size() < Take + kMaxKept) FUnits.resize(Take + kMaxKept);
    const std::size_t Count = FAnsiDecoder->Decode(Data, Take, false, FUnits.data());
    RunUnits16(reinterpret_cast<const std::uint8_t*>(FUnits.data()), Count, kNativeBigEndian);
    Data += Take;
    Size -= Take;
  }
}

// A sequence that the block cuts off waits in FPending for the next block, unless
// its first bytes already show it ill-formed: the load fails as soon as the bytes
// show it, wherever the blocks end, and so before any later read can fail.
void TTextLookup::FeedUtf8(const std::uint8_t* Data, std::size_t Size) {
  if (FPendingSize > 0) {
    const std::size_t Length = text::Utf8SequenceLength(FPending[0]);
    const std::size_t Take = std::min(Length - FPendingSize, Size);
    std::memcpy(FPending + FPendingSize, Data, Take);
    FPendingSize += Take;
    Data += Take;
    Size -= Take;
    if (FPendingSize < Length) {
      FailIfPendingIllFormed();
      return;
    }
    RunUtf8(FPending, FPendingSize);
    FPendingSize = 0;
  }
  const std::size_t Cut = WholeSequencesEnd(Data, Size, TUtf8Cut::ByLength);
  RunUtf8(Data, Cut);
  FPendingSize = Size - Cut;
  std::memcpy(FPending, Data + Cut, FPendingSize);
  FailIfPendingIllFormed();
}

void TTextLookup::FailIfPendingIllFormed() const {
  if (FPendingSize > 0 && text::DecodeUtf8(FPending, FPendingSize).Status != text::TUtf8Status::Incomplete) {
    throw runtime::EEncodingError();
  }
}

// UTF-8 as the ANSI code page. A sequence that the block cuts off waits in FPending
// and is decoded with the start of the next block; once the answer is known, the
// rest of the file is not needed.
void TTextLookup::FeedAnsiUtf8(const std::uint8_t* Data, std::size_t Size) {
  while (FPendingSize > 0 && !FKnown) {
    // At most three bytes complete or end the kept sequence.
    const std::size_t Take = std::min(Size, sizeof FPending - FPendingSize);
    std::uint8_t Joined[sizeof FPending];
    std::memcpy(Joined, FPending, FPendingSize);
    if (Take > 0) std::memcpy(Joined + FPendingSize, Data, Take);
    const text::TUtf8Sequence Sequence = text::DecodeUtf8(Joined, FPendingSize + Take);
    if (Sequence.Status == text::TUtf8Status::Incomplete) {
      // The whole block continues the sequence and still does not complete it.
      std::memcpy(FPending, Joined, FPendingSize + Take);
      FPendingSize += Take;
      return;
    }
    PutCode(Sequence.Code);
    const std::size_t FromPending = std::min(Sequence.Length, FPendingSize);
    FPendingSize -= FromPending;
    std::memmove(FPending, FPending + FromPending, FPendingSize);
    Data += Sequence.Length - FromPending;
    Size -= Sequence.Length - FromPending;
  }
  if (FKnown || Size == 0) return;
  const std::size_t Cut = WholeSequencesEnd(Data, Size, TUtf8Cut::ByPrefix);
  RunAnsiUtf8(Data, Cut);
  if (FKnown) return;
  FPendingSize = Size - Cut;
  std::memcpy(FPending, Data + Cut, FPendingSize);
}

void TTextLookup::FeedUtf16(const std::uint8_t* Data, std::size_t Size, bool BigEndian) {
  FBodyBytes += Size;
  if (FKnown || Size == 0) return;
  if (FPendingSize > 0) {
    const std::uint8_t Unit[2] = {FPending[0], Data[0]};
    FPendingSize = 0;
    ++Data;
    --Size;
    RunUnits16(Unit, 1, BigEndian);
  }
  RunUnits16(Data, Size / 2, BigEndian);
  if (Size % 2 != 0) {
    FPending[0] = Data[Size - 1];
    FPendingSize = 1;
  }
}

// A run whose units all come before the position and hold no NUL is only counted;
// otherwise it is walked unit by unit.
bool TTextLookup::SkipRun(const TRunCount& Count) {
  if (Count.HasNul || FLength + static_cast<std::int64_t>(Count.Units) >= FPosition) return false;
  FLength += static_cast<std::int64_t>(Count.Units);
  return true;
}

void TTextLookup::NoteLastUnit(std::uint32_t Unit) {
  FPrevCR = Unit == kCR;
  FLineOpen = Unit != kCR && Unit != kLF;
}

void TTextLookup::RunBytes(const std::uint8_t* Data, std::size_t Size) {
  if (FKnown || Size == 0) return;
  if (SkipRun(FKernels.CountBytes(Data, Size, FPrevCR))) {
    NoteLastUnit(Data[Size - 1]);
    return;
  }
  for (std::size_t i = 0; i < Size && !FKnown; ++i) PutUnit((*FAnsiTable)[Data[i]]);
}

void TTextLookup::RunUnits16(const std::uint8_t* Data, std::size_t Count, bool BigEndian) {
  if (FKnown || Count == 0) return;
  if (SkipRun(FKernels.CountUnits16(Data, Count, BigEndian, FPrevCR))) {
    NoteLastUnit(Unit16(Data + 2 * (Count - 1), BigEndian));
    return;
  }
  for (std::size_t i = 0; i < Count && !FKnown; ++i) {
    PutUnit(static_cast<char16_t>(Unit16(Data + 2 * i, BigEndian)));
  }
}

void TTextLookup::RunUtf8(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return;
  if (FKnown) {
    if (!FKernels.ValidUtf8(Data, Size)) throw runtime::EEncodingError();
    return;
  }
  const TRunCount Count = FKernels.CountUtf8(Data, Size, FPrevCR);
  if (!Count.Valid) throw runtime::EEncodingError();
  if (SkipRun(Count)) {
    NoteLastUnit(Data[Size - 1]);
    return;
  }
  WalkUtf8(Data, Size);
}

// A run that ends where a sequence ends, counted with replacement in one pass, or
// walked sequence by sequence when it holds the position or U+0000.
void TTextLookup::RunAnsiUtf8(const std::uint8_t* Data, std::size_t Size) {
  if (FKnown || Size == 0) return;
  if (SkipRun(FKernels.CountUtf8Replacing(Data, Size, FPrevCR))) {
    // The last unit is the last byte's when that is ASCII; else no CR or LF.
    NoteLastUnit(Data[Size - 1]);
    return;
  }
  WalkUtf8(Data, Size);
}

// Sequence by sequence, up to the answer: each maximal ill-formed subpart (in strict
// UTF-8 there is none left here) as U+FFFD.
void TTextLookup::WalkUtf8(const std::uint8_t* Data, std::size_t Size) {
  for (std::size_t i = 0; i < Size && !FKnown;) {
    const text::TUtf8Sequence Sequence = text::DecodeUtf8(Data + i, Size - i);
    PutCode(Sequence.Code);
    i += Sequence.Length;
  }
}

void TTextLookup::PutCode(char32_t Code) {
  const text::TUtf16Units Units = text::EncodeUtf16(Code);
  for (std::size_t k = 0; k < Units.Count && !FKnown; ++k) PutUnit(Units.Units[k]);
}

void TTextLookup::PutUnit(char16_t Unit) {
  if (Unit == 0) {
    EndText();
  } else if (Unit == kCR) {
    PutLineBreak();
    FPrevCR = true;
  } else if (Unit == kLF) {
    if (!FPrevCR) PutLineBreak();
    FPrevCR = false;
  } else {
    FPrevCR = false;
    FLineOpen = true;
    if (++FLength == FPosition) Answer(Unit);
  }
}

void TTextLookup::PutLineBreak() {
  FLineOpen = false;
  if (FLength + 1 == FPosition) Answer(kCR);
  if (FLength + 2 == FPosition) Answer(kLF);
  FLength += 2;
}

// The text ends at the end of the file or at its first U+0000: a line that holds
// units gets its line break.
void TTextLookup::EndText() {
  if (FKnown) return;
  if (FLineOpen) PutLineBreak();
  FLineOpen = false;
  if (!FKnown) Answer(std::nullopt);
}

void TTextLookup::Answer(std::optional<char16_t> Unit) {
  FKnown = true;
  FAnswer = Unit;
}

}  // namespace filetext
