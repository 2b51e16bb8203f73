/*
 * Checks remove_window from the outside: a panel file is written to a fresh test host, one window
 * is removed by title, and the returned outcome and the file read back are compared with what is
 * expected. The first test pins down which lines go and which numbers are lowered, and forces the
 * removal so that a window's origin plays no part. The second covers that origin, the install mark
 * at the start of the window's section, and the refusals. The last compares raw text, because line
 * ends are its subject.
 */
#include <gtest/gtest.h>

#include "panelcfg/panelcfg.h"
#include "tests/support/panel_files.h"

namespace sembrix::panelcfg {
namespace {

using test::join_lines;
using test::Lines;

// Passed to every removal below, so the rewrites go through the platform's real file operations,
// staging file and replace included.
FileSystem& fs() { return platform::native_file_system(); }

// Lines are given without their ends. A case whose before and after are equal stands for a title
// the panel does not hold, and the loop below then expects NotInstalled.
struct RemoveCase {
  const char* what;
  // Matched against the whole entry title, without regard to case or to blanks at either end:
  // "Radio" takes "radio  " but leaves "Radio Stack".
  const char* title;
  Lines before;
  Lines after;
};

// In the first case Radio Stack is number 1, so its entry and everything from [Window01] up to the
// next header go, the blank line included. Numbers 2 and 3 become 1 and 2 in entries and headers
// alike, while 0 is not above 1 and stays.
TEST(RemoveWindow, DropsTheWindowAndClosesTheGap) {
  // Lowering is by one, not a renumbering from zero: with 1 removed, 19 and 20 become 18 and 19
  // and the gap remains. A [Window02] standing before the titles section is lowered too, so the
  // removed number must be known before the first line is written. window5, window123 and windowAB
  // stay as read even though 5 and 123 are above the removed 0.
  const RemoveCase cases[] = {
      {"the worked example",
       "Radio Stack",
       {"[Window Titles]", "window00=Main Panel", "window01=Radio Stack", "window02=Compass", "window03=Throttle", "",
        "[Window00]", "k=a", "", "[Window01]", "k=b", "", "[Window02]", "k=c", "[Window03]", "k=d", "[Views]"},
       {"[Window Titles]", "window00=Main Panel", "window01=Compass", "window02=Throttle", "", "[Window00]", "k=a", "",
        "[Window01]", "k=c", "[Window02]", "k=d", "[Views]"}},
      {"entries with a gap keep their sections",
       "Nav",
       {"[Window Titles]", "window00=A", "window01=Nav", "window19=GPS", "window20=Radio", "[Window01]", "n",
        "[Window19]", "g", "[Window20]", "r"},
       {"[Window Titles]", "window00=A", "window18=GPS", "window19=Radio", "[Window18]", "g", "[Window19]", "r"}},
      {"last window, section to the end",
       "Clock",
       {"[Window Titles]", "window00=A", "window01=Clock", "", "[Window00]", "a", "", "[Window01]", "//Clock", "x"},
       {"[Window Titles]", "window00=A", "", "[Window00]", "a", ""}},
      {"section header ends the titles section",
       "A",
       {"[Window Titles]", "window00=A", "window01=B", "[Window00]", "a", "[Window01]", "b"},
       {"[Window Titles]", "window00=B", "[Window00]", "b"}},
      {"sections before the titles section too",
       "B",
       {"[Window02]", "c", "[Window01]", "b", "[Window Titles]", "window00=A", "window01=B", "window02=C"},
       {"[Window01]", "c", "[Window Titles]", "window00=A", "window01=C"}},
      {"the whole title, not a longer one",
       "Radio",
       {"[Window Titles]", "window00=Radio Stack", "window01=radio  ", "window02=X", "[Window00]", "s", "[Window01]",
        "r", "[Window02]", "x"},
       {"[Window Titles]", "window00=Radio Stack", "window01=X", "[Window00]", "s", "[Window01]", "x"}},
      {"titles that only begin with it",
       "Radio",
       {"[Window Titles]", "window00=Radio Stack", "window01=Radio Two", "[Window00]", "s", "[Window01]", "t"},
       {"[Window Titles]", "window00=Radio Stack", "window01=Radio Two", "[Window00]", "s", "[Window01]", "t"}},
      {"blanks around = are kept in the renumbered entries",
       "WX Advantage Radar",
       {"[Window Titles]", "Window00 = WX Advantage Radar", "Window01 = Clock", "Window02\t=\tGPS", "[Window00]", "w",
        "[Window01]", "c", "[Window02]", "g"},
       {"[Window Titles]", "Window00 = Clock", "Window01\t=\tGPS", "[Window00]", "c", "[Window01]", "g"}},
      {"indentation, case and comments kept",
       "Clock",
       {" [window titles]", "; list", "Window00=Clock", "  window12 = Some Title", "", "  [window12] ; old",
        "[Window00]", "; gone", "", "  [VIEWS]"},
       {" [window titles]", "; list", "  window11 = Some Title", "", "  [window11] ; old", "  [VIEWS]"}},
      {"odd numbers are written as read",
       "Clock",
       {"[Window Titles]", "window00=Clock", "window5=Five", "window123=Big", "windowAB=Letters", "[Window5]",
        "[Window00]", "c", "[Window123]"},
       {"[Window Titles]", "window5=Five", "window123=Big", "windowAB=Letters", "[Window5]", "[Window123]"}},
      {"no entry of the title",
       "Nothing",
       {"[Window Titles]", "window00=A", "[Window00]", "a"},
       {"[Window Titles]", "window00=A", "[Window00]", "a"}},
      {"a title with a blank at its end, trimmed",
       "A ",
       {"[Window Titles]", "window00=A", "[Window00]", "a"},
       {"[Window Titles]"}},
      {"byte-order mark on the header line",
       "A",
       {"\xEF\xBB\xBF[Window Titles]", "window00=A", "window01=B", "[Window00]", "[Window01]"},
       {"\xEF\xBB\xBF[Window Titles]", "window00=B", "[Window00]"}},
  };
  for (const RemoveCase& c : cases) {
    // A new host for each case, so no panel or leftover from the case before can affect the
    // result.
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", join_lines(c.before));
    // Forced: how the lines go does not depend on where the window came from.
    const RewriteOutcome got = remove_window(fs(), host.panel(), c.title, {host.temp()}, {"", true});
    // A file without the title's entry is not rewritten at all.
    const RewriteStatus expected = c.before == c.after ? RewriteStatus::NotInstalled : RewriteStatus::Replaced;
    EXPECT_EQ(got.status, expected) << c.what << ": " << got.reason;
    // Compared line by line; line ends are left to the last test.
    EXPECT_EQ(test::split_lines(host.dir.read("aircraft/a/panel.cfg")), c.after) << c.what;
  }
}

// Only a window installed from a window file is taken out: its section
// begins with the "//" line of the title or of the window file's title. A
// window of the panel's own stays, unless forced.
TEST(RemoveWindow, TakesOutOnlyAWindowInstalledFromAWindowFile) {
  // Covers where the mark counts: only on the first line of the window's section, and only in a
  // section after the titles section. With two entries of one title, the marked one goes even if
  // an unmarked one comes first, forced or not.
  const struct {
    const char* what;
    const char* title;
    // The first value is the window file's own title, accepted in the mark beside the installed
    // title; the second forces the removal. {} gives neither.
    RemoveScope scope;
    Lines before;
    // Stated for each case, since an unchanged file can mean either NotInstalled or OwnWindow.
    RewriteStatus status;
    Lines after;  // empty: as before
  } cases[] = {
      {"Bonanza-like: GPS is neither GPS500 nor GPSXv8",
       "GPS",
       {},
       {"[Window Titles]", "Window00=Main Panel", "Window01=GPS500", "Window02=GPSXv8", "[Window00]", "m", "[Window01]",
        "g", "[Window02]", "x"},
       RewriteStatus::NotInstalled,
       {}},
      {"the panel's own GPS",
       "GPS",
       {},
       {"[Window Titles]", "Window00=Main Panel", "Window01=GPS", "[Window00]", "m", "[Window01]", "file=gps.bmp"},
       RewriteStatus::OwnWindow,
       {}},
      {"the panel's own GPS, forced",
       "GPS",
       {"", true},
       {"[Window Titles]", "Window00=Main Panel", "Window01=GPS", "[Window00]", "m", "[Window01]", "file=gps.bmp"},
       RewriteStatus::Replaced,
       {"[Window Titles]", "Window00=Main Panel", "[Window00]", "m"}},
      {"Radio beside Radio Stack",
       "Radio",
       {},
       {"[Window Titles]", "Window00=Radio Stack", "Window01=Radio", "[Window00]", "s", "", "[Window01]", "//Radio",
        "r"},
       RewriteStatus::Replaced,
       {"[Window Titles]", "Window00=Radio Stack", "[Window00]", "s", ""}},
      {"the installed one, not the own one before it",
       "GPS",
       {},
       {"[Window Titles]", "Window00=GPS", "Window01=Main", "Window02=GPS", "[Window00]", "own", "[Window01]", "m",
        "[Window02]", "//GPS", "ident=GPS"},
       RewriteStatus::Replaced,
       {"[Window Titles]", "Window00=GPS", "Window01=Main", "[Window00]", "own", "[Window01]", "m"}},
      {"installed under another title from the window file",
       "Clock",
       {"Fuel Planner", false},
       {"[Window Titles]", "Window00=Main", "Window01=Clock", "[Window00]", "m", "[Window01]", "//Fuel Planner", "f"},
       RewriteStatus::Replaced,
       {"[Window Titles]", "Window00=Main", "[Window00]", "m"}},
      {"forced, the installed one still, not the own one before it",
       "GPS",
       {"", true},
       {"[Window Titles]", "Window00=GPS", "Window01=Main", "Window02=GPS", "[Window00]", "own", "[Window01]", "m",
        "[Window02]", "//GPS", "ident=GPS"},
       RewriteStatus::Replaced,
       {"[Window Titles]", "Window00=GPS", "Window01=Main", "[Window00]", "own", "[Window01]", "m"}},
      {"a marked section before the titles section is not the window's",
       "GPS",
       {},
       {"[Window00]", "//GPS", "[Window Titles]", "Window00=GPS", "[Window00]", "k=a"},
       RewriteStatus::OwnWindow,
       {}},
      {"the window's section header is the last line",
       "GPS",
       {},
       {"[Window Titles]", "Window00=GPS", "[Window00]"},
       RewriteStatus::OwnWindow,
       {}},
      {"a // line that is not the first line of the section",
       "GPS",
       {},
       {"[Window Titles]", "Window00=GPS", "[Window00]", "k=a", "//GPS"},
       RewriteStatus::OwnWindow,
       {}},
  };
  for (const auto& c : cases) {
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", join_lines(c.before));
    const RewriteOutcome got = remove_window(fs(), host.panel(), c.title, {host.temp()}, c.scope);
    EXPECT_EQ(got.status, c.status) << c.what << ": " << got.reason;
    // A refused removal must leave the panel's lines as they were, so an empty after falls back to
    // before.
    EXPECT_EQ(test::split_lines(host.dir.read("aircraft/a/panel.cfg")), c.after.empty() ? c.before : c.after) << c.what;
  }
  // The reason names the window by its number, 3, not by its place in the list, and quotes the
  // title as the caller gave it: 'gps', though the file says GPS.
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg",
                 join_lines({"[Window Titles]", "Window00=Main", "Window03=GPS", "[Window03]", "g"}));
  EXPECT_EQ(remove_window(fs(), host.panel(), "gps", {host.temp()}).reason,
            "window03 'gps' is not one installed from a window file; left as it is");
}

// The first line's end decides for all lines: a final "b" without an end gains one, and a CRLF
// first line turns later LF and CR ends into CRLF. A first line ending in a lone CR is written
// with CRLF.
TEST(RemoveWindow, WritesEveryLineWithTheLineEndOfTheFirstLine) {
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"[Window Titles]\nwindow00=A\nwindow01=B\n[Window00]\na\n[Window01]\nb",
       "[Window Titles]\nwindow00=B\n[Window00]\nb\n"},
      {"[Window Titles]\r\nwindow00=A\nwindow01=B\r[Window00]\r\n[Window01]\r\nb\r\n",
       "[Window Titles]\r\nwindow00=B\r\n[Window00]\r\nb\r\n"},
      {"[Window Titles]\rwindow00=A\r[Window00]\r", "[Window Titles]\r\n"},
  };
  for (const auto& c : cases) {
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", c.before);
    // Forced, because none of these sections carries the mark. A removal that fails ends the test
    // here, as the text comparison would then say nothing about line ends.
    ASSERT_TRUE(remove_window(fs(), host.panel(), "a", {host.temp()}, {"", true}).replaced());
    // PrintToString shows CR and LF as escapes, so a failure message tells the cases apart.
    EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), c.after) << ::testing::PrintToString(c.before);
  }
}

}  // namespace
}  // namespace sembrix::panelcfg
