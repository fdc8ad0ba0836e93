#include "platform/console_modes.h"

namespace platform {
namespace {

// The input mode that the wait for input found and changed: read by the handler, so
// read and written under the mode lock only.
std::optional<std::uint32_t> InputModeFound;

class TModeLock {
 public:
  explicit TModeLock(TConsoleDevice& Device) : FDevice(Device) { FDevice.LockModes(); }
  ~TModeLock() { FDevice.UnlockModes(); }
  TModeLock(const TModeLock&) = delete;
  TModeLock& operator=(const TModeLock&) = delete;

 private:
  TConsoleDevice& FDevice;
};

}  // namespace

void SetProcessedMode(TConsoleDevice& Device, TStdHandle Handle, bool On) {
  // Installed before the change: an interrupt between the two would find no handler.
  if (Handle == TStdHandle::Output && !On) Device.InstallInterruptHandler();
  const TModeLock Lock(Device);
  const std::optional<std::uint32_t> Mode = Device.GetMode(Handle);
  if (!Mode) return;
  Device.SetMode(Handle, On ? (*Mode | kProcessedMode) : (*Mode & ~kProcessedMode));
}

std::optional<std::uint32_t> ClearInputModeForWait(TConsoleDevice& Device, std::uint32_t Bits) {
  Device.InstallInterruptHandler();
  const TModeLock Lock(Device);
  const std::optional<std::uint32_t> Found = Device.GetMode(TStdHandle::Input);
  if (!Found || (*Found & Bits) == 0) return std::nullopt;
  InputModeFound = Found;
  Device.SetMode(TStdHandle::Input, *Found & ~Bits);
  return Found;
}

void PutInputModeBack(TConsoleDevice& Device, std::uint32_t Found) {
  const TModeLock Lock(Device);
  Device.SetMode(TStdHandle::Input, Found);
  InputModeFound.reset();
}

void PutModesBackOnInterrupt(TConsoleDevice& Device) {
  // Never given back: the process ends with the modes as put back here.
  Device.LockModes();
  if (InputModeFound) Device.SetMode(TStdHandle::Input, *InputModeFound);
  if (const std::optional<std::uint32_t> Output = Device.GetMode(TStdHandle::Output);
      Output && (*Output & kProcessedMode) == 0) {
    Device.SetMode(TStdHandle::Output, *Output | kProcessedMode);
  }
}

}  // namespace platform
