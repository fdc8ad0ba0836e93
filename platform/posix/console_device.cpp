// POSIX console device. Placeholder until the terminal implementation lands.
#include "platform/console_device.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text.h"

namespace platform {
namespace {
class TPosixConsole : public TConsoleDevice {
 public:
  void TakeStdHandles() override {}
  bool GetMode(TStdHandle, std::uint32_t&) override { return false; }
  void SetMode(TStdHandle, std::uint32_t) override {}
  bool ReadInputRecord(TInputRecord&) override { return false; }
  int ReadStreamChar(char16_t& Char) override {
    unsigned char Byte = 0;
    const ssize_t Got = read(0, &Byte, 1);
    if (Got < 0) return errno;
    if (Got == 0) return 100;
    Char = Byte;
    return 0;
  }
  TOutputKind OutputKind() override {
    struct stat Info;
    if (fstat(1, &Info) != 0) return TOutputKind::Unknown;
    return S_ISCHR(Info.st_mode) ? TOutputKind::CharDevice : TOutputKind::Other;
  }
  std::string Encode(std::u16string_view Text, TOutputKind Kind) override {
    return Kind == TOutputKind::CharDevice ? Utf16ToUtf8(Text) : Utf16ToCp1252(Text);
  }
  int WriteOutput(const char* Data, std::size_t Size) override {
    while (Size > 0) {
      const ssize_t Done = write(1, Data, Size);
      if (Done < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      Data += Done;
      Size -= static_cast<std::size_t>(Done);
    }
    return 0;
  }
  void WriteErrorText(std::u16string_view Text) override {
    const std::string Bytes = Utf16ToUtf8(Text);
    (void)!write(2, Bytes.data(), Bytes.size());
  }
};
}  // namespace

TConsoleDevice& RealConsoleDevice() {
  static TPosixConsole Device;
  return Device;
}

}  // namespace platform
