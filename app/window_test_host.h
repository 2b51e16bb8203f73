// The host folder both window test files start from: one panel that has the
// window and two that do not, and the window definition file.
#pragma once

#include "tests/support/temp_dir.h"

namespace sembrix::app::testing {

inline const char* const kPanelWithout = "[Window Titles]\r\nWindow00=Main Panel\r\n\r\n[Window00]\r\nfile=main.bmp\r\n";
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

}  // namespace sembrix::app::testing
