// The gauge files looked for where the hosts look, against the notice that
// install gives.
#include "panelcfg/host/gauge_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "panelcfg/panelcfg.h"
#include "tests/support/current_folder.h"
#include "tests/support/panel_files.h"

namespace sembrix::panelcfg {
namespace {

using test::join_lines;

FileSystem& fs() { return platform::native_file_system(); }

// The gauge is spelt as the window file's own line has it, because gauges_named reads the own
// lines before the blocks and keeps the first spelling; the block's TUG!icon counts as the same
// gauge.
const std::string kNotice =
    "gauge tug!icon: no tug.gau, tug.dll, tug.cab or tug folder in the panel folder or in Gauges: the window shows "
    "empty";

// Each of the hosts' places, in any letter case; the .dll where the host
// loads one; missing, or only through a link: the notice, once for the
// panel though the window file names the gauge twice.
TEST(GaugeFiles, TheNoticeSaysWhereTheHostFindsNoGaugeFile) {
  using Outside = sembrix::testing::TempDir;
  using Place = std::function<void(const test::Host&, const Outside&)>;
  // Makes the step that puts one file below the host folder. The path is captured by value because
  // the returned function outlives this call; the one-byte content is enough, since the search
  // only opens a gauge file and never reads it.
  auto file = [](const char* path) {
    return Place([path](const test::Host& host, const Outside&) { host.dir.write(path, "g"); });
  };
  const struct {
    const char* what;
    Place place;
    bool notice;
  } cases[] = {
    {"FILE.gau in the panel folder", file("aircraft/a/tug.gau"), false},
    {"FILE/NAME.xml in the panel folder", file("aircraft/a/tug/icon.xml"), false},
    {"FILE.cab in the panel folder", file("aircraft/a/tug.cab"), false},
    {"FILE.gau in Gauges", file("Gauges/tug.gau"), false},
    {"FILE/NAME.xml in Gauges", file("Gauges/tug/icon.xml"), false},
    {"FILE.cab in Gauges", file("Gauges/tug.cab"), false},
    {"FILE.dll in Gauges, FSX",
     [](const test::Host& host, const Outside&) {
       // The executable is only looked for by name among the folder's entries when .dll gauges are
       // allowed or ruled out, so two bytes will do for it.
       host.dir.write("fsx.exe", "MZ");
       host.dir.write("Gauges/tug.dll", "g");
     },
     false},
    {"FILE.dll in the panel folder, a host not told", file("aircraft/a/tug.dll"), false},
    {"FILE.dll, FS2004, which loads none",
     [](const test::Host& host, const Outside&) {
       // With fs9.exe present and neither fsx.exe nor Prepar3D.exe beside it, .dll gauges are
       // ruled out, so the notice is due although Gauges/tug.dll exists.
       host.dir.write("fs9.exe", "MZ");
       host.dir.write("Gauges/tug.dll", "g");
     },
     true},
    {"another letter case", file("GAUGES/TUG/Icon.XML"), false},
    {"another letter case, in the panel folder", file("aircraft/a/Tug.Gau"), false},
    {"missing", [](const test::Host&, const Outside&) {}, true},
    {"the FILE folder without NAME.xml", file("Gauges/tug/other.xml"), true},
    {"a file of another name", file("Gauges/tugs.gau"), true},
#if !defined(_WIN32)
    {"a link to a gauge file outside the host",
     [](const test::Host& host, const Outside& outside) {
       outside.write("tug.gau", "g");
       std::filesystem::create_symlink(std::filesystem::u8path(outside.at("tug.gau")),
                                       std::filesystem::u8path(host.dir.at("aircraft/a/tug.gau")));
     },
     true},
    {"Gauges a link to a folder outside the host",
     [](const test::Host& host, const Outside& outside) {
       // The link does not list as a folder, so the search of Gauges ends before it is opened and
       // the gauge stays missing, even though the link's target holds tug.gau.
       outside.write("tug.gau", "g");
       std::filesystem::create_directory_symlink(std::filesystem::u8path(outside.path()),
                                                 std::filesystem::u8path(host.dir.at("Gauges")));
     },
     true},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders are made anew for each case, so a gauge file or executable of one case cannot
    // satisfy the next.
    test::Host host;
    Outside outside;
    // The panel's own gauge a!b has no file in any case and still brings no notice: only the
    // gauges of the window file are looked for.
    host.dir.write("aircraft/a/panel.cfg",
                   join_lines({"[Window Titles]", "window00=Main", "[Window00]", "gauge00=a!b"}));
    host.dir.write("tivak.cfg", join_lines({"//Tug", "gauge00=tug!icon, 0,0", "+[Window00]", "gauge**=TUG!icon, 1,1"}));
    // Must come before the install, which looks for the gauge files while it runs.
    c.place(host, outside);
    const RewriteOutcome got = install_window(fs(), host.panel(), "Tug", host.window_file(), {host.temp()});
    ASSERT_TRUE(got.replaced()) << got.reason;
    std::vector<std::string> texts;
    for (const RewriteNotice& notice : got.notices) {
      EXPECT_EQ(notice.kind, RewriteNoticeKind::GaugeNotFound);
      texts.push_back(notice.text);
    }
    // Comparing whole lists also checks the count: a second notice for TUG!icon would fail here.
    EXPECT_EQ(texts, c.notice ? std::vector<std::string>{kNotice} : std::vector<std::string>{});
    // The dry run says the same.
    ASSERT_TRUE(remove_window(fs(), host.panel(), "Tug", {host.temp()}).replaced());
    std::ostringstream diff;
    // The preview is given paths relative to the host folder. Declared after `host`, this object
    // is destroyed before it at the end of each round.
    sembrix::testing::CurrentFolder in_host(host.dir.path());
    const RewriteOutcome previewed = preview_install(fs(), "aircraft/a/panel.cfg", "Tug", "tivak.cfg", diff);
    // Stops the test on a difference in number, so that the loop below never indexes past the end
    // of the previewed notices.
    ASSERT_EQ(previewed.notices.size(), got.notices.size());
    for (std::size_t i = 0; i < got.notices.size(); ++i) EXPECT_EQ(previewed.notices[i].text, got.notices[i].text);
  }
}

// The gauges a window file names: its own lines' and its blocks', each
// once; a FILE with a folder in it is not looked for.
TEST(GaugeFiles, TheGaugesOfAWindowFile) {
  test::Host host;
  // What each line tries: "lights " is cut at the comma and trimmed, and has no NAME; icon= is no
  // gauge line; sub\tug and .. are refused as FILE; Tug!Icon repeats tug!icon, while tug!sound
  // shares its FILE but is a gauge of its own.
  host.dir.write("tivak.cfg", join_lines({"//Tug", "gauge00=tug!icon, 0,0", "gauge01 = lights , 1,1", "icon=x!y",
                                          "gauge02=sub\\tug!icon", "gauge03=..!x", "+[Window00]", "gauge**=Tug!Icon",
                                          "gauge**=tug!sound", "+[VCockpit01]", "gauge07=vc!clock"}));
  std::vector<std::string> named;
  for (const GaugeRef& gauge : gauges_named(read_window_body(fs(), host.window_file()))) named.push_back(gauge.text());
  // The order is part of the check: the window's own lines first, then the blocks as they stand in
  // the file.
  EXPECT_EQ(named, (std::vector<std::string>{"tug!icon", "lights", "tug!sound", "vc!clock"}));
}

}  // namespace
}  // namespace sembrix::panelcfg
