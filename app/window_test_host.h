// The host folder the window tests start from (one panel that has the
// window and two that do not, and the window definition file), and the
// fixture of the tests that drive the window through a backend's driver.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/testing/window_driver.h"
#include "app/tform1.h"
#include "platform/editor/testing/recording_editor_launcher.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_dir.h"

namespace sembrix::app::testing {

inline const char* const kPanelWithout =
    "[Window Titles]\r\nWindow00=Main Panel\r\n\r\n[Window00]\r\nfile=main.bmp\r\n";
inline const char* const kPanelWith =
    "[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=Fuel Planner\r\n\r\n"
    "[Window00]\r\nfile=main.bmp\r\n\r\n[Window01]\r\n//Fuel Planner\r\nident=FUEL\r\n";
inline const char* const kWindowFile = "//Fuel Planner\r\nident=FUEL\r\n";

// tivak.cfg, and aircraft/with, aircraft/without and aircraft/plain.
inline void write_host(const sembrix::testing::TempDir& host) {
  host.write("tivak.cfg", kWindowFile);
  host.write("aircraft/with/panel.cfg", kPanelWith);
  host.write("aircraft/without/panel.cfg", kPanelWithout);
  host.write("aircraft/plain/panel.cfg", kPanelWithout);
}

// The driver, a host folder that is the current folder, the recording
// editor launcher, and the application and window a test opens there.
class DrivenWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    form.reset();
    app.reset();
  }

  std::unique_ptr<WindowDriver> driver = make_window_driver();
  sembrix::testing::TempDir host;
  sembrix::testing::CurrentFolder cwd{host.path()};
  platform::RecordingEditorLauncher editor;
  std::unique_ptr<toolkit::Application> app;
  std::unique_ptr<TForm1> form;
};

}  // namespace sembrix::app::testing
