// What the Win32 backend does beyond what the shared window tests see.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/tform1.h"
#include "platform/editor/recording_editor_launcher.h"
#include "platform/toolkit/win32/win32_toolkit.h"
#include "tests/support/temp_dir.h"

namespace sembrix::app {
namespace {

TEST(Win32Text, WidenAndNarrowRoundTrip) {
  for (const std::string text : {"", "tivak.cfg", "Fuel \xC3\xA9 Planner", "\xE6\x97\xA5\xE6\x9C\xAC"})
    EXPECT_EQ(win32::narrow(win32::widen(text)), text);
}

}  // namespace
}  // namespace sembrix::app
