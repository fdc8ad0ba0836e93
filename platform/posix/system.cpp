// POSIX process services. Placeholder until the full implementation lands.
#include "platform/system.h"

#include <csignal>
#include <utility>

#include "platform/text.h"

namespace platform {
namespace {
int SavedArgC = 0;
char** SavedArgV = nullptr;

class TPosixSystem : public TSystem {
 public:
  void Beep() override {}
  std::u16string ProgramFileName() override { return u"zeichenwert"; }
  std::vector<std::u16string> ProcessArguments() override {
    std::vector<std::u16string> Arguments;
    for (int i = 1; i < SavedArgC; ++i) Arguments.push_back(Utf8ToUtf16Lossless(SavedArgV[i]));
    return Arguments;
  }
  std::uint32_t SetErrorMode(std::uint32_t Mode) override { return std::exchange(FMode, Mode); }
  char16_t UpperCase(char16_t Unit) override { return Unit; }
  bool FileExists(const std::u16string&) override { return false; }
  std::unique_ptr<TFile> OpenFile(const std::u16string&, int& ErrorCode) override {
    ErrorCode = 2;
    return nullptr;
  }

 private:
  std::uint32_t FMode = 0;
};
}  // namespace

void InitProcess(int ArgC, char** ArgV) {
  SavedArgC = ArgC;
  SavedArgV = ArgV;
  std::signal(SIGPIPE, SIG_IGN);
}

TSystem& RealSystem() {
  static TPosixSystem Services;
  return Services;
}

}  // namespace platform
