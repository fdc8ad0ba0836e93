#include "runtime/exceptions.h"

#include "text/text.h"

namespace runtime {

// The constructors stay out of line so that the return address they record is
// the place that raised the failure.

[[gnu::noinline]] Exception::Exception(std::u16string Message)
    : FMessage(std::move(Message)), FAddress(__builtin_return_address(0)) {}

Exception::Exception(std::u16string Message, const void* Address)
    : FMessage(std::move(Message)), FAddress(Address) {}

std::u16string Exception::ClassName() const { return u"Exception"; }

[[gnu::noinline]] EInOutError::EInOutError(int ErrorCode)
    : Exception(MessageFor(ErrorCode), __builtin_return_address(0)), FErrorCode(ErrorCode) {}

std::u16string EInOutError::ClassName() const { return u"EInOutError"; }

std::u16string EInOutError::MessageFor(int ErrorCode) {
  switch (ErrorCode) {
    case kIoFileNotFound: return u"Datei nicht gefunden";
    case kIoPathNotFound: return u"Ungültiger Dateiname";
    case kIoTooManyOpenFiles: return u"Zu viele geöffnete Dateien";
    case kIoAccessDenied: return u"Dateizugriff verweigert";
    case kIoReadPastEnd: return u"Versuch hinter dem Dateiende zu lesen";
    case kIoDiskFull: return u"Zu wenig Speicherplatz";
    case kIoInvalidNumber: return u"Ungültige numerische Eingabe";
    default: return text::Format(u"E/A-Fehler %d", {ErrorCode});
  }
}

int InOutErrorCode(const platform::TIoResult& Result) {
  switch (Result.Outcome) {
    case platform::TIoOutcome::Done: return 0;
    case platform::TIoOutcome::EndOfInput: return kIoReadPastEnd;
    // A write that the system takes without writing anything fails as a full disk
    // does in the runtime's own terms, the same on every target.
    case platform::TIoOutcome::NothingWritten: return kIoDiskFull;
    case platform::TIoOutcome::Failed: return Result.Code;
  }
  return Result.Code;
}

[[gnu::noinline]] EOutOfMemory::EOutOfMemory()
    : Exception(u"Zu wenig Arbeitsspeicher", __builtin_return_address(0)) {}

std::u16string EOutOfMemory::ClassName() const { return u"EOutOfMemory"; }

[[gnu::noinline]] EEncodingError::EEncodingError()
    : Exception(u"Keine gültige Zuordnung für Unicode-Zeichen in der Zielcodeseite vorhanden",
                __builtin_return_address(0)) {}

std::u16string EEncodingError::ClassName() const { return u"EEncodingError"; }

}  // namespace runtime
