/*
 * Checks the ident search from its parts up to a whole install: reading the window file's ident,
 * comparing two idents, wording the notices for a panel file, and the notices install_window
 * gathers while it writes. The last test holds the install's own pass against a separate reading
 * of the file it wrote, so a change to either path that parts them shows here.
 */
#include "panelcfg/host/window_ident.h"

#include <gtest/gtest.h>

#include "panelcfg/rewrite/install.h"
#include "panelcfg/panelcfg.h"
#include "tests/support/panel_files.h"
#include "tests/support/temp_dir.h"

namespace sembrix::panelcfg {
namespace {

// The first of two ident lines wins, the key's case and the blanks around it do not matter, and
// "identity" is not taken for "ident".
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

// Numbers match by value and names in any case, while a shared beginning is not enough: "10010"
// and "1001" differ. Two empty idents are expected to differ too.
TEST(WindowIdent, SameIdent) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"10010", "10010", true}, {"10010", "010010", true}, {"0", "000", true}, {"GPS_PANEL", "gps_panel", true},
      {"10010", "1001", false}, {"GPS", "GPS2", false},    {"", "", false},    {" 7 ", "7", true},
  };
  for (const auto& c : cases) EXPECT_EQ(same_ident(c.a, c.b), c.same) << c.a << " " << c.b;
}

// Window04 stands for the window just installed and is left out. Window01 has the ident twice but
// gets one notice, Window02 has no titles entry and so no quoted title, and Vcockpit01 is no
// window.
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
  // An empty ident gives no windows at all, whatever the panel holds.
  EXPECT_TRUE(windows_with_ident(platform::native_file_system(), dir.at("panel.cfg"), "", 4).empty());
  EXPECT_TRUE(windows_with_ident(platform::native_file_system(), dir.at("panel.cfg"), "20", std::nullopt).empty());
}

// An install finds the other windows of the window file's ident on its own
// pass over the lines it writes, as a reading of the file it wrote finds
// them: idents in any case and with blanks, in sections far after the
// titles, on a long line, in a later titles section, and in a line the
// window file's block adds.
TEST(WindowIdent, AnInstallsPassFindsWhatAReadingOfTheFileWrittenFinds) {
  // About 170 KB of gauge lines, which put the idents after them far from the titles section at
  // the top.
  const std::string many = [] {
    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += "gauge" + std::to_string(i) + "=Panel!Gauge, 1, 2, 3, 4\r\n";
    return lines;
  }();
  // `shares` counts the other windows expected. In the second case these are Window00 and
  // Window01: the ident lines in the later titles section and in VCockpit01 count for nothing. In
  // the third, Window00 has the ident only through the line the block adds.
  const struct {
    const char* what;
    std::string panel;
    std::string window_file;
    std::size_t shares;
  } cases[] = {
      {"several",
       "[Window Titles]\r\nwindow00=Main\r\nwindow01=Radio\r\nwindow02=GPS\r\n\r\n[Window00]\r\n" + many +
           "  IDENT = 010010\r\n\r\n[Window01]\r\n" + many + "ident=10010\r\n[Window02]\r\n\tident=10010\r\n",
       "//Clock\r\nident=10010\r\n", 3},
      {"a long line, a later titles section, a section of no window",
       "[Window Titles]\r\nwindow00=Main\r\n\r\n[Window00]\r\nident=10010" + std::string(100000, ' ') +
           "\r\n[Window Titles]\r\nwindow01=x\r\nident=10010\r\n[VCockpit01]\r\nident=10010\r\n[Window01]\r\n" + many +
           "ident=10010\r\n",
       "//Clock\r\nident=10010\r\n", 2},
      {"a block's line", "[Window Titles]\r\nwindow00=Main\r\n\r\n[Window00]\r\nk=a\r\n",
       "//Clock\r\nident=CLOCK\r\n+[Window00]\r\nident=clock\r\n", 1},
      {"none", "[Window Titles]\r\nwindow00=Main\r\n\r\n[Window00]\r\n" + many, "//Clock\r\nident=CLOCK\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", c.panel);
    host.dir.write("tivak.cfg", c.window_file);
    const RewriteOutcome got =
        install_window(platform::native_file_system(), host.panel(), "Clock", host.window_file(), {host.temp()});
    // Without a replaced file there is nothing to read back, so the case stops here and shows the
    // reason.
    ASSERT_TRUE(got.replaced()) << got.reason;
    ASSERT_TRUE(got.ident_notices.has_value());
    // The search minds case, so the title "Clock" in each window file does not match; only an
    // ident written CLOCK does.
    const std::string ident = c.window_file.find("CLOCK") != std::string::npos ? "CLOCK" : "10010";
    // The installed window has the ident itself, so its number is passed to leave it out of the
    // reading.
    EXPECT_EQ(*got.ident_notices,
              ident_notices(platform::native_file_system(), host.panel(), ident, got.window_number));
    // The comparison above would also hold if both ways missed the same window; the fixed count
    // rules that out.
    EXPECT_EQ(got.ident_notices->size(), c.shares);
  }
}

}  // namespace
}  // namespace sembrix::panelcfg
