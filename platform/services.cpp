/*
 * Hands out the console device and the system services in use: each getter returns the installed
 * object, or the target's own while its pointer is null, and each setter swaps that pointer.
 */
#include "platform/console_device.h"
#include "platform/system.h"

namespace platform {
namespace {
TConsoleDevice* InstalledDevice = nullptr;
TSystem* InstalledSystem = nullptr;
}  // namespace

TConsoleDevice& ConsoleDevice() {
  return InstalledDevice != nullptr ? *InstalledDevice : RealConsoleDevice();
}

TConsoleDevice* SetConsoleDevice(TConsoleDevice* Device) {
  TConsoleDevice* Previous = InstalledDevice;
  // Kept but not owned: Device has to outlive its installation.
  InstalledDevice = Device;
  return Previous;
}

TSystem& System() { return InstalledSystem != nullptr ? *InstalledSystem : RealSystem(); }

TSystem* SetSystem(TSystem* Services) {
  TSystem* Previous = InstalledSystem;
  InstalledSystem = Services;
  return Previous;
}

}  // namespace platform
