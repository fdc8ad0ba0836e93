#pragma once

#include <gtest/gtest.h>

#include "platform/console_device.h"
#include "program/run_state.h"
#include "tests/support/fake_platform.h"

// What the tests of the program's steps share. Test code only.
namespace program::test {

/// The fake services with a console in processed modes, and the run state an
/// earlier step left (a file name, position 1, no character), so that a test sees
/// what the step it runs changes.
class TConsoleStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fake.Console.InputMode = platform::kProcessedMode;
    Fake.Console.OutputMode = platform::kProcessedMode;
    Indatei = u"vorher.txt";
    Position = 1;
    Zeichen = 0;
  }
  platform::test::TFakePlatform Fake;
};

}  // namespace program::test
