#include "panelcfg/host/window_ident.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace sembrix::panelcfg {
namespace {

TEST(WindowIdent, TheWindowFilesIdent) {
  testing::TempDir dir;
  const std::pair<const char*, const char*> cases[] = {
      {"//Fuel Planner\r\nsize_mm=200,100\r\nident=10010\r\nident=2\r\n", "10010"},
      {"//Fuel Planner\nIDENT = FUEL_PLANNER \n", "FUEL_PLANNER"},
      {"//Fuel Planner\nidentity=3\nsize_mm=1,1\n", ""},
  };
  for (const auto& [text, ident] : cases) {
    dir.write("tivak.cfg", text);
    EXPECT_EQ(window_ident(read_window_body(platform::native_file_system(), dir.at("tivak.cfg"))), ident) << text;
  }
}

TEST(WindowIdent, SameIdent) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"10010", "10010", true}, {"10010", "010010", true}, {"0", "000", true},     {"GPS_PANEL", "gps_panel", true},
      {"10010", "1001", false}, {"GPS", "GPS2", false},    {"", "", false},        {" 7 ", "7", true},
  };
  for (const auto& c : cases) EXPECT_EQ(same_ident(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST(WindowIdent, NamesEachOtherWindowWithTheIdent) {
  testing::TempDir dir;
  dir.write("panel.cfg",
            "[Window Titles]\r\nwindow00=Main\r\nwindow01=Radio\r\nwindow03=GPS\r\nwindow04=Fuel Planner\r\n\r\n"
            "[Window00]\r\nident=MAIN_PANEL\r\n\r\n"
            "[Window01]\r\nIdent = 010010\r\nident=10010\r\n\r\n"
            "[Window02]\r\nident=10010\r\n\r\n"
            "[Window03]\r\nident=10010\r\n\r\n"
            "[Vcockpit01]\r\nident=10010\r\n\r\n"
            "[Window04]\r\n//Fuel Planner\r\nident=10010\r\n");
  const std::vector<std::string> notices =
      ident_notices(platform::native_file_system(), dir.at("panel.cfg"), "10010", 4);
  const std::vector<std::string> expected = {"ident 10010 is also window01 'Radio'", "ident 10010 is also window02",
                                             "ident 10010 is also window03 'GPS'"};
  EXPECT_EQ(notices, expected);
  EXPECT_TRUE(windows_with_ident(platform::native_file_system(), dir.at("panel.cfg"), "", 4).empty());
  EXPECT_TRUE(windows_with_ident(platform::native_file_system(), dir.at("panel.cfg"), "20", std::nullopt).empty());
}

}  // namespace
}  // namespace sembrix::panelcfg
