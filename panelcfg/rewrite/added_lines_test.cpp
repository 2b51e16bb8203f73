// Window files with blocks: the lines install adds to the sections a panel
// file already has, and the removal that takes out those lines and no other.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "panelcfg/panelcfg.h"
#include "tests/support/panel_files.h"

namespace sembrix::panelcfg {
namespace {

using test::join_lines;
using test::Lines;

FileSystem& fs() { return platform::native_file_system(); }

// The texts of the notices of one kind; any other kind among them fails.
std::vector<std::string> texts(const std::vector<RewriteNotice>& notices, RewriteNoticeKind kind) {
  std::vector<std::string> of_kind;
  for (const RewriteNotice& notice : notices) {
    EXPECT_EQ(notice.kind, kind) << notice.text;
    of_kind.push_back(notice.text);
  }
  return of_kind;
}

Lines plus(Lines lines, const Lines& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// A panel with a main window whose gauges end before blank lines, a
// virtual cockpit, and a view section.
const Lines kPanel = {"[Window Titles]",
                      "Window00=Main Panel",
                      "",
                      "[Window00]",
                      "size_mm=1024,768",
                      "gauge00=main!airspeed, 0,0",
                      "gauge01=main!altimeter, 100,0",
                      "",
                      "",
                      "[VCockpit01]",
                      "texture=$VC01",
                      "gauge00=vc!clock, 0,0,10,10",
                      "",
                      "[Views]",
                      "v=1"};

const Lines kWindow = {"//Tug", "size_mm=100,100", "gauge00=tug!panel, 0,0,100,100"};

// The panel after an install of kWindow with the lines `main` at the end of
// [Window00] and `vc` at the end of [VCockpit01], and `records`.
Lines installed(const Lines& main, const Lines& vc, const Lines& records) {
  Lines lines = {"[Window Titles]",
                 "Window00=Main Panel",
                 "window01=Tug",
                 "",
                 "[Window00]",
                 "size_mm=1024,768",
                 "gauge00=main!airspeed, 0,0",
                 "gauge01=main!altimeter, 100,0"};
  lines = plus(lines, main);
  lines = plus(lines, {"", "", "[VCockpit01]", "texture=$VC01", "gauge00=vc!clock, 0,0,10,10"});
  lines = plus(lines, vc);
  lines = plus(lines, {"", "[Views]", "v=1", "", "[Window01]"});
  return plus(plus(lines, kWindow), records);
}

// A file's bytes as an install and a removal give them back: a line end
// after its last line, and an empty line where that line is not blank.
std::string after_one_cycle(const std::string& original) {
  const Lines lines = test::split_lines(test::text_of_file(original));
  const bool ends_blank = !lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos;
  std::string text = join_lines(lines);
  if (!ends_blank) text += "\r\n";
  return test::is_utf16_file(original) ? test::utf16_file_of(text) : text;
}

struct Installed {
  RewriteOutcome install, remove;
  std::string after_install, after_remove;
};

// The host's Gauges folder with the gauge files these tests name, so that
// only the notices a test is about are told.
void with_gauge_files(const test::Host& host) {
  for (const char* file : {"tug.gau", "lights.cab", "main.gau", "one.gau", "two.gau"})
    host.dir.write(std::string("Gauges/") + file, "");
  host.dir.make_folder("Gauges/t\xC3\xBCg");
  host.dir.write("Gauges/t\xC3\xBCg/icon.xml", "");
}

// Installs the window file into the panel, then removes it.
Installed install_then_remove(const std::string& panel, const std::string& window_file, const std::string& title) {
  test::Host host;
  with_gauge_files(host);
  host.dir.write("aircraft/a/panel.cfg", panel);
  host.dir.write("tivak.cfg", window_file);
  Installed got;
  got.install = install_window(fs(), host.panel(), title, host.window_file(), {host.temp()});
  got.after_install = host.dir.read("aircraft/a/panel.cfg");
  got.remove = remove_window(fs(), host.panel(), title, {host.temp()}, {title, false});
  got.after_remove = host.dir.read("aircraft/a/panel.cfg");
  return got;
}

// The three shapes the readmes of gauge add-ons ask for, and what the
// numbering, the letter case, the duplicates and the sections not found
// come to; each removed again to the bytes before (and the empty line an
// install and removal leave where the file ends without one).
TEST(Blocks, InstallWritesEachBlockAtTheEndOfItsSectionAndRemoveTakesItOut) {
  const struct {
    const char* what;
    Lines blocks;
    Lines after;  // the panel afterwards
    std::vector<std::string> notices;
  } cases[] = {
      {"an icon line into [Window00], numbered next",
       {"+[Window00]", "gauge**=tug!icon, 900,0,12,12"},
       installed({"gauge02=tug!icon, 900,0,12,12"}, {}, {"//+[Window00] gauge02=tug!icon, 900,0,12,12"}),
       {}},
      {"a gauge written with a number, and two more, one number each in the block's order",
       {"+[window00]", "gauge07=lights!switch, 1,1", "gauge**=lights!dimmer, 2,2", "  Gauge** = lights!knob, 3,3  "},
       installed({"gauge02=lights!switch, 1,1", "gauge03=lights!dimmer, 2,2", "Gauge04 = lights!knob, 3,3"}, {},
                 {"//+[window00] gauge02=lights!switch, 1,1", "//+[window00] gauge03=lights!dimmer, 2,2",
                  "//+[window00] Gauge04 = lights!knob, 3,3"}),
       {}},
      {"an icon into [Window00] and a sound gauge into the virtual cockpit, other lines too",
       {"+[Window00]", "gauge**=tug!icon, 900,0,12,12", "", "// comments and blank lines are passed over",
        "+[VCOCKPIT01]", "; the sound", "gauge**=tug!sound", "tooltip_sound=1"},
       installed({"gauge02=tug!icon, 900,0,12,12"}, {"gauge01=tug!sound", "tooltip_sound=1"},
                 {"//+[Window00] gauge02=tug!icon, 900,0,12,12", "//+[VCOCKPIT01] gauge01=tug!sound",
                  "//+[VCOCKPIT01] tooltip_sound=1"}),
       {}},
      {"a section the panel lacks is passed over, the rest goes in",
       {"+[VCockpit02]", "gauge**=tug!sound", "+[Window00]", "gauge**=tug!icon, 1,1"},
       installed({"gauge02=tug!icon, 1,1"}, {}, {"//+[Window00] gauge02=tug!icon, 1,1"}),
       {"no [VCockpit02]: its lines were not added"}},
      {"a line the section holds, as the hosts read it, is not added again, nor twice from the block",
       {"+[Window00]", "gauge**= MAIN!Airspeed, 0,0 ", "SIZE_MM = 1024,768", "gauge**=tug!icon, 1,1",
        "gauge**=tug!icon, 1,1"},
       installed({"gauge02=tug!icon, 1,1"}, {}, {"//+[Window00] gauge02=tug!icon, 1,1"}),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Installed got =
        install_then_remove(join_lines(kPanel), join_lines(plus(plus(kWindow, {""}), c.blocks)), "Tug");
    ASSERT_TRUE(got.install.replaced()) << got.install.reason;
    EXPECT_EQ(got.after_install, join_lines(c.after));
    EXPECT_EQ(texts(got.install.notices, RewriteNoticeKind::SectionNotFound), c.notices);
    ASSERT_TRUE(got.remove.replaced()) << got.remove.reason;
    EXPECT_TRUE(got.remove.notices.empty());
    EXPECT_EQ(got.after_remove, join_lines(kPanel) + "\r\n");
  }
}

// Where the lines go: the first section of the name (as the hosts read
// it), before the blank lines that end it, also before the titles section,
// at the end of the file, in a UTF-16 file as text; and never a gauge
// number past 99.
TEST(Blocks, InstallFindsTheSectionAsTheHostsReadIt) {
  const struct {
    const char* what;
    std::string panel;
    Lines blocks;
    std::string after;  // empty: refused, the panel unchanged
    const char* reason;
  } cases[] = {
      {"only the first section of the name, its header in any case and with a comment",
       join_lines({"[WINDOW00] ; main", "gauge00=a!b", "[Window Titles]", "window00=A", "[window00]", "gauge05=c!d"}),
       {"+[Window00]", "gauge**=tug!icon"},
       join_lines({"[WINDOW00] ; main", "gauge00=a!b", "gauge01=tug!icon", "[Window Titles]", "window00=A",
                   "window01=Tug", "[window00]", "gauge05=c!d", "", "[Window01]", "//Tug",
                   "//+[Window00] gauge01=tug!icon"}),
       ""},
      {"the section runs to the end of the file, without a line end",
       "[Window Titles]\r\nwindow00=A\r\n[Window00]\r\ngauge03=a!b",
       {"+[Window00]", "gauge**=tug!icon"},
       join_lines({"[Window Titles]", "window00=A", "window01=Tug", "[Window00]", "gauge03=a!b", "gauge04=tug!icon", "",
                   "[Window01]", "//Tug", "//+[Window00] gauge04=tug!icon"}),
       ""},
      {"gauge numbers of another form are not the section's",
       join_lines(
           {"[Window Titles]", "window00=A", "[Window00]", "gauge5=a!b", "gauge123=a!c", "gaugeXY=a!d", "x=gauge09"}),
       {"+[Window00]", "gauge**=tug!icon"},
       join_lines({"[Window Titles]", "window00=A", "window01=Tug", "[Window00]", "gauge5=a!b", "gauge123=a!c",
                   "gaugeXY=a!d", "x=gauge09", "gauge00=tug!icon", "", "[Window01]", "//Tug",
                   "//+[Window00] gauge00=tug!icon"}),
       ""},
      {"a section whose header the window numbers pass over, of the new window's name",
       join_lines({"[Window Titles]", "window00=A", "[Window00]", "[ Window01 ]", "gauge00=a!b"}),
       {"+[Window01]", "gauge**=tug!icon"},
       join_lines({"[Window Titles]", "window00=A", "window01=Tug", "[Window00]", "[ Window01 ]", "gauge00=a!b",
                   "gauge01=tug!icon", "", "[Window01]", "//Tug", "//+[Window01] gauge01=tug!icon"}),
       ""},
      {"a section that holds gauge99 takes no gauge**",
       join_lines({"[Window Titles]", "window00=A", "[Window00]", "gauge99=a!b"}),
       {"+[Window00]", "k=v", "gauge**=tug!icon"},
       "",
       "[Window00]: gauge number would pass 99"},
      {"a UTF-16 file takes the lines as text",
       test::utf16_file_of(join_lines({"[Window Titles]", "window00=A", "[Window00]", "gauge00=a!b", ""})),
       {"+[Window00]", "gauge**=t\xC3\xBCg!icon"},
       test::utf16_file_of(
           join_lines({"[Window Titles]", "window00=A", "window01=Tug", "[Window00]", "gauge00=a!b",
                       "gauge01=t\xC3\xBCg!icon", "", "[Window01]", "//Tug", "//+[Window00] gauge01=t\xC3\xBCg!icon"})),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Installed got = install_then_remove(c.panel, join_lines(plus({"//Tug"}, c.blocks)), "Tug");
    if (c.after.empty()) {
      EXPECT_EQ(got.install.status, RewriteStatus::NumberPastLimit);
      EXPECT_EQ(got.install.reason, c.reason);
      EXPECT_EQ(got.after_install, c.panel);
      continue;
    }
    ASSERT_TRUE(got.install.replaced()) << got.install.reason;
    EXPECT_EQ(got.after_install, c.after);
    ASSERT_TRUE(got.remove.replaced()) << got.remove.reason;
    EXPECT_EQ(got.after_remove, after_one_cycle(c.panel));
  }
}

// Bad window files: each refused before any panel file is touched, its
// line named.
TEST(Blocks, AWindowFileWhoseBlocksAreNotAsTheFormatAsksIsRefused) {
  const struct {
    const char* what;
    std::string window_file;
    const char* reason;
  } cases[] = {
      {"a header that names no section", join_lines({"//Tug", "+[ ]", "a=1"}),
       "line 2: the block header names no section"},
      {"a header without its ]", join_lines({"//Tug", "+[Window00", "a=1"}), "line 2: the block header has no ]"},
      {"text after the header", join_lines({"//Tug", "k=v", "+[Window00] main panel", "a=1"}),
       "line 3: text after the block header's ]"},
      {"a block for the window titles section", join_lines({"//Tug", "+[window titles]", "window05=X"}),
       "line 2: a block for the window titles section, which takes only the window's own entry"},
      {"a line that is not name=value", join_lines({"//Tug", "+[Window00]", "gauge**"}),
       "line 3: a block line is not name=value"},
      {"a line without a name", join_lines({"//Tug", "+[Window00]", " = x"}), "line 3: a block line is not name=value"},
      {"a CR alone ends a line", "//Tug\r\n+[Window00]\r\ngauge**=tug!icon,\r12,12\r\n",
       "line 4: a block line is not name=value"},
      {"a NUL byte", "//Tug\r\n+[Window00]\r\ngauge**=tug!i" + std::string(1, '\0') + "con\r\n",
       "line 3: a block line holds a NUL byte"},
      {"more gauge lines than a section numbers",
       [] {
         Lines lines = {"//Tug", "+[Window00]"};
         for (int i = 0; i < 101; ++i) lines.push_back("gauge**=tug!g" + std::to_string(i));
         return join_lines(lines);
       }(),
       "line 103: more gauge lines for [Window00] than gauge00 to gauge99 hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", join_lines(kPanel));
    host.dir.write("tivak.cfg", c.window_file);
    const RewriteOutcome got = install_window(fs(), host.panel(), "Tug", host.window_file(), {host.temp()});
    EXPECT_EQ(got.status, RewriteStatus::WindowFileHeader);
    EXPECT_EQ(got.reason, "window file " + host.window_file() + ", " + c.reason);
    EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), join_lines(kPanel));
    std::ostringstream diff;
    EXPECT_EQ(preview_install(fs(), host.panel(), "Tug", host.window_file(), diff).reason, got.reason);
    EXPECT_EQ(diff.str(), "");
  }
  // As always, a line that would start a section of its own, in a block too.
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", join_lines(kPanel));
  host.dir.write("tivak.cfg", join_lines({"//Tug", "+[Window00]", "a=1", "[Window00]", "b=2"}));
  EXPECT_EQ(install_window(fs(), host.panel(), "Tug", host.window_file(), {host.temp()}).reason,
            "window file " + host.window_file() + " holds a section header at line 4");
}

// A block of many lines, and a window file in UTF-16, go in and out whole.
TEST(Blocks, ManyLinesAndAUtf16WindowFileGoInAndOutWhole) {
  Lines many = {"//Tug", "+[VCockpit01]"};
  for (int i = 0; i < 10000; ++i) many.push_back("key" + std::to_string(i) + "=" + std::to_string(i));
  for (const std::string& window_file :
       {join_lines(many), test::utf16_file_of(join_lines({"//Tug", "+[Window00]", "gauge**=t\xC3\xBCg!icon, 1,1"}))}) {
    const Installed got = install_then_remove(join_lines(kPanel), window_file, "Tug");
    ASSERT_TRUE(got.install.replaced()) << got.install.reason;
    EXPECT_NE(got.after_install, join_lines(kPanel));
    ASSERT_TRUE(got.remove.replaced()) << got.remove.reason;
    EXPECT_EQ(got.after_remove, join_lines(kPanel) + "\r\n");
  }
}

// The removal months later: a user's lines stay wherever they stand, the
// gauge numbers above a line taken out close up, and a line the user took
// out or renumbered is found or said to be gone.
TEST(Blocks, RemoveTakesOutWhatInstallAddedAndNoLineOfTheUsers) {
  const Lines window = {"//Tug", "+[Window00]", "gauge**=tug!icon, 1,1", "gauge**=tug!sound"};
  const struct {
    const char* what;
    Lines edited;  // [Window00]'s gauge lines after the install, as the user left them
    Lines left;    // and after the removal
    std::vector<std::string> notices;
  } cases[] = {
      {"a line added by hand after the install stays, numbered down",
       {"gauge02=tug!icon, 1,1", "gauge03=tug!sound", "gauge04=hand!made"},
       {"gauge02=hand!made"},
       {}},
      {"a line added by hand among them, and the user's own copy of one",
       {"gauge02=tug!icon, 1,1", "gauge05=tug!icon, 1,1", "gauge03=tug!sound", "k=v"},
       {"gauge03=tug!icon, 1,1", "k=v"},
       {}},
      {"a number a line of the user's holds too stays in use",
       {"gauge02=tug!icon, 1,1", "gauge02=hand!same", "gauge03=tug!sound", "gauge04=hand!made"},
       {"gauge02=hand!same", "gauge03=hand!made"},
       {}},
      {"a line the user renumbered is found by its gauge", {"gauge03=tug!sound", "gauge04=TUG!Icon, 1,1"}, {}, {}},
      {"a line the user took out is said to be gone",
       {"gauge02=tug!icon, 1,1"},
       {},
       {"[Window00]: gauge03=tug!sound is no longer there; nothing taken out for it"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Host host;
    const Lines head = {"[Window Titles]", "window00=Main", "[Window00]", "gauge00=a!b", "gauge01=a!c"};
    const Lines records = {"//+[Window00] gauge02=tug!icon, 1,1", "//+[Window00] gauge03=tug!sound"};
    host.dir.write("aircraft/a/panel.cfg", join_lines(head));
    host.dir.write("tivak.cfg", join_lines(window));
    ASSERT_TRUE(install_window(fs(), host.panel(), "Tug", host.window_file(), {host.temp()}).replaced());
    const Lines tail = plus({"", "[Window01]", "//Tug"}, records);
    ASSERT_EQ(host.dir.read("aircraft/a/panel.cfg"),
              join_lines(plus(plus({"[Window Titles]", "window00=Main", "window01=Tug", "[Window00]", "gauge00=a!b",
                                    "gauge01=a!c", "gauge02=tug!icon, 1,1", "gauge03=tug!sound"},
                                   {}),
                              tail)));
    host.dir.write("aircraft/a/panel.cfg", join_lines(plus(plus({"[Window Titles]", "window00=Main", "window01=Tug",
                                                                 "[Window00]", "gauge00=a!b", "gauge01=a!c"},
                                                                c.edited),
                                                           tail)));
    const RewriteOutcome removed = remove_window(fs(), host.panel(), "Tug", {host.temp()});
    ASSERT_TRUE(removed.replaced()) << removed.reason;
    EXPECT_EQ(texts(removed.notices, RewriteNoticeKind::AddedLineGone), c.notices);
    EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), join_lines(plus(plus(head, c.left), {""})));
  }
}

// Two windows whose blocks share a section, and a block into a window
// section that a removal renumbers: each record follows its line, so each
// removal, in any order, takes out its own lines.
TEST(Blocks, TheRecordsOfTheWindowsThatStayFollowTheirLines) {
  test::Host host;
  const Lines panel = {"[Window Titles]", "window00=Main", "window01=Radio", "window02=Map",
                       "[Window00]",      "gauge00=a!b",   "[Window01]",     "r=1",
                       "[Window02]",      "gauge00=map!x"};
  host.dir.write("aircraft/a/panel.cfg", join_lines(panel));
  host.dir.write("one.cfg", join_lines({"//One", "+[Window00]", "gauge**=one!a", "+[Window02]", "gauge**=one!m"}));
  host.dir.write("two.cfg", join_lines({"//Two", "+[Window00]", "gauge**=two!a"}));
  RewriteRun run(fs(), {host.temp()});
  ASSERT_TRUE(run.install(host.panel(), "One", host.dir.at("one.cfg")).replaced());
  ASSERT_TRUE(run.install(host.panel(), "Two", host.dir.at("two.cfg")).replaced());
  // The panel's own Radio goes, forced: Map becomes window01, One's line in
  // it goes with it as a line of [Window01] now.
  ASSERT_TRUE(run.remove(host.panel(), "Radio", {"", true}).replaced());
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), join_lines({"[Window Titles]",
                                                               "window00=Main",
                                                               "window01=Map",
                                                               "window02=One",
                                                               "window03=Two",
                                                               "[Window00]",
                                                               "gauge00=a!b",
                                                               "gauge01=one!a",
                                                               "gauge02=two!a",
                                                               "[Window01]",
                                                               "gauge00=map!x",
                                                               "gauge01=one!m",
                                                               "",
                                                               "[Window02]",
                                                               "//One",
                                                               "//+[Window00] gauge01=one!a",
                                                               "//+[Window01] gauge01=one!m",
                                                               "",
                                                               "[Window03]",
                                                               "//Two",
                                                               "//+[Window00] gauge02=two!a"}));
  // One goes first: Two's gauge closes up, and its record with it.
  ASSERT_TRUE(run.remove(host.panel(), "One", {"One", false}).replaced());
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"),
            join_lines({"[Window Titles]", "window00=Main", "window01=Map", "window02=Two", "[Window00]", "gauge00=a!b",
                        "gauge01=two!a", "[Window01]", "gauge00=map!x", "", "[Window02]", "//Two",
                        "//+[Window00] gauge01=two!a"}));
  const RewriteOutcome two = run.remove(host.panel(), "Two", {"Two", false});
  ASSERT_TRUE(two.replaced());
  EXPECT_TRUE(two.notices.empty());
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"),
            join_lines({"[Window Titles]", "window00=Main", "window01=Map", "[Window00]", "gauge00=a!b", "[Window01]",
                        "gauge00=map!x", ""}));
}

// The dry run shows every line the blocks add and the removal takes out,
// and the rewrite writes what it shows (fuzz/fuzz_preview.cpp holds them to
// that over any input).
TEST(Blocks, TheDryRunShowsEveryLineAddedAndRemoved) {
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", join_lines(kPanel));
  host.dir.write("tivak.cfg", join_lines({"//Tug", "+[Window00]", "gauge**=tug!icon", "+[VCockpit01]", "k=1"}));
  std::ostringstream diff;
  const RewriteOutcome previewed = preview_install(fs(), host.panel(), "Tug", host.window_file(), diff);
  ASSERT_TRUE(previewed.replaced()) << previewed.reason;
  for (const char* line : {"+gauge02=tug!icon\r\n", "+k=1\r\n", "+//+[Window00] gauge02=tug!icon\r\n",
                           "+//+[VCockpit01] k=1\r\n", "+window01=Tug\r\n"}) {
    EXPECT_NE(diff.str().find(line), std::string::npos) << line << "\n" << diff.str();
  }
  ASSERT_TRUE(install_window(fs(), host.panel(), "Tug", host.window_file(), {host.temp()}).replaced());
  std::ostringstream removal;
  ASSERT_TRUE(preview_remove(fs(), host.panel(), "Tug", removal).replaced());
  for (const char* line : {"-gauge02=tug!icon\r\n", "-k=1\r\n", "-//+[Window00] gauge02=tug!icon\r\n"}) {
    EXPECT_NE(removal.str().find(line), std::string::npos) << line << "\n" << removal.str();
  }
  // A line whose end the rewrite changes, among those the block's lines go
  // before: each where the rewrite writes it.
  host.dir.write("aircraft/a/panel.cfg",
                 "[Window Titles]\r\nwindow00=A\r\n[Window00]\r\ngauge00=a!b\r\n\n//--\r\n[Views]\r\n");
  host.dir.write("tivak.cfg", join_lines({"//Tug", "+[Window00]", "gauge**=tug!icon"}));
  std::ostringstream mixed;
  ASSERT_TRUE(preview_install(fs(), host.panel(), "Tug", host.window_file(), mixed).replaced());
  EXPECT_EQ(mixed.str().substr(mixed.str().find("@@")),
            "@@ -1,7 +1,13 @@\n [Window Titles]\r\n window00=A\r\n+window01=Tug\r\n [Window00]\r\n gauge00=a!b\r\n"
            "+gauge01=tug!icon\r\n-\n+\r\n //--\r\n [Views]\r\n+\r\n+[Window01]\r\n+//Tug\r\n"
            "+//+[Window00] gauge01=tug!icon\r\n");
}

}  // namespace
}  // namespace sembrix::panelcfg
