/*
 * Turns a handle's bytes into UTF-16 units, one per call. ReadStreamChar pulls bytes through Next
 * and returns one read too far through PutBack, so successive calls need the same THandleBytes, or
 * bytes held in FPending are lost. A failed ReadFile leaves its code in FError for the result.
 */
#include "platform/win32/stream_input.h"

#include "platform/byte_read_result.h"

namespace platform::win32 {

void THandleBytes::Take(HANDLE Handle) {
  if (Handle != FHandle) FPending.clear();
  FHandle = Handle;
}

text::TByteRead THandleBytes::Next(int /*WaitMs*/, std::uint8_t& Byte) {
  if (!FPending.empty()) {
    Byte = static_cast<std::uint8_t>(FPending.front());
    FPending.erase(0, 1);
    return text::TByteRead::Byte;
  }
  DWORD Count = 0;
  if (!ReadFile(FHandle, &Byte, 1, &Count, nullptr)) {
    FError = static_cast<int>(GetLastError());
    return FError == ERROR_BROKEN_PIPE ? text::TByteRead::End : text::TByteRead::Error;
  }
  // A successful read of zero bytes is the end of a disk file.
  return Count == 1 ? text::TByteRead::Byte : text::TByteRead::End;
}

void THandleBytes::PutBack(std::string_view Bytes) {
  if (Bytes.empty()) return;
  LARGE_INTEGER Back;
  Back.QuadPart = -static_cast<LONGLONG>(Bytes.size());
  // Seeking back is right only while FPending is empty: with "B" pending, an "A" returned to the
  // file would be read after it.
  if (FPending.empty() && GetFileType(FHandle) == FILE_TYPE_DISK &&
      SetFilePointerEx(FHandle, Back, nullptr, FILE_CURRENT)) {
    return;
  }
  FPending.insert(0, Bytes);
}

TIoResult ReadStreamChar(THandleBytes& Bytes, UINT CodePage, char16_t& Char) {
  if (CodePage == CP_UTF8) {
    const text::TByteRead Read = text::ReadStreamChar(Bytes, Char);
    return ByteReadResult(Read, Bytes.Error());
  }
  std::uint8_t Lead = 0;
  if (const auto Read = Bytes.Next(text::kWaitForever, Lead); Read != text::TByteRead::Byte) {
    return ByteReadResult(Read, Bytes.Error());
  }
  char Pair[2] = {static_cast<char>(Lead), 0};
  wchar_t Units[2] = {};
  Char = Lead;
  // The flag makes an undecodable byte fail instead of becoming a substitute, so Char keeps Lead.
  if (MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, Pair, 1, Units, 2) > 0) {
    Char = static_cast<char16_t>(Units[0]);
  } else if (IsDBCSLeadByteEx(CodePage, Lead)) {
    std::uint8_t Trail = 0;
    const auto Read = Bytes.Next(text::kWaitForever, Trail);
    if (Read == text::TByteRead::Error) return TIoResult::Failed(Bytes.Error());
    // At the end of input Char stays Lead, and the next call reports the end.
    if (Read == text::TByteRead::Byte) {
      Pair[1] = static_cast<char>(Trail);
      if (MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, Pair, 2, Units, 2) > 0) {
        Char = static_cast<char16_t>(Units[0]);
      } else {
        // The lead byte stands for itself; the next character begins with the trail.
        Bytes.PutBack(std::string_view(&Pair[1], 1));
      }
    }
  }
  return TIoResult::Done();
}

}  // namespace platform::win32
