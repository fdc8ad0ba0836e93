/*
 * Pins the numbers and German texts a failure carries: an error code goes in, and its text, class
 * name and the same code must come out, while a platform result must turn into the right code. The
 * tables spell the codes as plain numbers, so a changed constant shows up here.
 */
#include "runtime/exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace runtime::test {

TEST(EInOutError, MessagesByCode) {
  const struct {
    int Code;
    std::u16string Message;
  } Cases[] = {
      {2, u"Datei nicht gefunden"},
      {3, u"Ungültiger Dateiname"},
      {4, u"Zu viele geöffnete Dateien"},
      {5, u"Dateizugriff verweigert"},
      {100, u"Versuch hinter dem Dateiende zu lesen"},
      {101, u"Zu wenig Speicherplatz"},
      {106, u"Ungültige numerische Eingabe"},
      {105, u"E/A-Fehler 105"},
      {28, u"E/A-Fehler 28"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Code);
    const EInOutError Failure(Case.Code);
    EXPECT_EQ(Failure.Message(), Case.Message);
    EXPECT_EQ(Failure.ClassName(), u"EInOutError");
    EXPECT_EQ(Failure.ErrorCode(), Case.Code);
  }
  EXPECT_EQ(EOutOfMemory().ClassName(), u"EOutOfMemory");
  EXPECT_EQ(EOutOfMemory().Message(), u"Zu wenig Arbeitsspeicher");
}

// A failed call keeps the system's own code, so a full disk reported by the system gives 112,
// while a write that took nothing gives 101.
TEST(EInOutError, CodeOfAnUnfinishedReadOrWrite) {
  using platform::TIoResult;
  const struct {
    const char* Name;
    TIoResult Result;
    int Code;
  } Cases[] = {
      {"done", TIoResult::Done(), 0},
      {"end of input", TIoResult::EndOfInput(), 100},
      {"nothing written", TIoResult::NothingWritten(), 101},
      {"full disk", TIoResult::Failed(112), 112},
      {"access denied", TIoResult::Failed(5), 5},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(InOutErrorCode(Case.Result), Case.Code);
  }
}

}  // namespace runtime::test
