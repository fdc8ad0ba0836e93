#pragma once

#include <cstdint>
#include <optional>

#include "platform/console_device.h"

// The program's changes of the console's modes, in one order with an interrupt. The
// system runs the interrupt handler (Ctrl+C, Ctrl+Break, the console closing) on a
// thread of its own while the program goes on, and ends the process after it. The
// device's mode lock orders the two: the program holds it around each change of a
// mode, never across a wait; the handler takes it and keeps it until the process
// ends. So the handler puts the modes back after the program's last change, and the
// program changes none after that, whenever the interrupt comes. The same on every
// target; on POSIX, where signal handlers put the terminal back, the device's lock
// and handler do nothing.
namespace platform {

/// Switches processed mode (kProcessedMode) of a handle on or off, every other bit
/// written back as read; nothing when the handle is no console. Switching processed
/// output off installs the interrupt handler first, which switches it on again.
void SetProcessedMode(TConsoleDevice& Device, TStdHandle Handle, bool On);

/// For a wait for input: installs the interrupt handler, then clears the bits Bits of
/// the input mode, keeping the mode found for the handler to put back. Gives the mode
/// found when it changed it; std::nullopt when none of the bits was set or standard
/// input is no console (then nothing is changed).
std::optional<std::uint32_t> ClearInputModeForWait(TConsoleDevice& Device, std::uint32_t Bits);
/// After the wait: puts back Found, which ClearInputModeForWait gave; the handler has
/// no input mode to put back from then on.
void PutInputModeBack(TConsoleDevice& Device, std::uint32_t Found);

/// The interrupt handler's work, on the thread the system runs it on: takes the mode
/// lock and keeps it, puts back the input mode that a wait for input found and
/// changed, and switches processed output on.
void PutModesBackOnInterrupt(TConsoleDevice& Device);

}  // namespace platform
