/*
 * Runs install_window through the native file system and checks what is left in the panel file. A
 * test writes panel text, and mostly a window file, into a test::Host of its own, calls the
 * install, then reads the panel file back and compares it whole. Tables of cases cover numbering,
 * line ends, the separating blank line and the notice about windows the host may not show. One
 * test alternates install_window with remove_window, and the notice test runs preview_install
 * before the install on the same input, so both must agree.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "panelcfg/panelcfg.h"
#include "panelcfg/format/rules.h"
#include "tests/support/panel_files.h"

namespace sembrix::panelcfg {
namespace {

using test::join_lines;
using test::Lines;
using test::split_lines;

// The installs and the expected error text both go through this one object, so a reason built from
// fs().describe() matches whatever wording the platform uses.
FileSystem& fs() { return platform::native_file_system(); }

// Shared by two tables. Only the first has refusals: a row there leaves `after` empty and must
// then name its status, since the default stands for success.
struct InstallCase {
  const char* what;
  Lines before;
  Lines after;  // the panel file's lines afterwards; empty when it must stay unchanged
  RewriteStatus status = RewriteStatus::Replaced;
};

// Serves both as the window file's content and, through with_section, as the expected tail.
// Several tables spell the same two lines out by hand, so a change here has to be made there too.
const Lines kBody = {"//Clock", "k=c"};

// The new window section as install appends it.
Lines with_section(Lines lines, const char* number) {
  // The separator is added unconditionally, so this helper fits only inputs whose last line is not
  // blank. A file that already ends with a blank line gets no second one, and such cases write
  // their expected lines out in full.
  lines.push_back("");
  // The number comes as text so that its leading zero survives: "02" gives [Window02].
  lines.push_back(std::string("[Window") + number + "]");
  lines.insert(lines.end(), kBody.begin(), kBody.end());
  return lines;
}

// Lines with `count` blank lines (blanks and tabs) between head and tail.
Lines with_blanks(Lines head, std::size_t count, const Lines& tail) {
  // Each filler line is 8 characters, 10 bytes with its CR LF, so a count of 9000 puts about
  // 90,000 bytes between the entries and the next header.
  head.insert(head.end(), count, " \t      ");
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The new number is one above the highest in use, not one above the last or the lowest free one:
// entries 00, 07 and 03 give 08. Two-digit section headers count as well, wherever they stand, so
// [Window05] above the titles leads to 06. The entry itself goes after the last line of the first
// titles section that is not blank; a comment line there counts as such a line, which is why
// window01 lands below "; note" and above the blank lines.
TEST(InstallWindow, AddsTheEntryAndAppendsTheSection) {
  // Entries and headers differ on single digits: the entry window5 counts and leads to 06, while
  // the header [Window5] does not, so that row still gets 01. A highest number of 99, from an
  // entry or from a header alone, is refused because 100 would not fit two digits.
  const InstallCase cases[] = {
      {"the worked example",
       {"[Window Titles]", "window00=Main Panel", "window01=Radio Stack", "", "[Window00]", "k=a", "", "[Window01]",
        "k=b"},
       with_section({"[Window Titles]", "window00=Main Panel", "window01=Radio Stack", "window02=Clock", "",
                     "[Window00]", "k=a", "", "[Window01]", "k=b"},
                    "02")},
      {"section runs to the end",
       {"[Window Titles]", "window00=Main Panel", "window01=Radio Stack"},
       with_section({"[Window Titles]", "window00=Main Panel", "window01=Radio Stack", "window02=Clock"}, "02")},
      {"after a comment, before blank lines",
       {"a=1", "[Window Titles]", "window00=M", "; note", "", "  ", "[Views]", "v=1"},
       with_section({"a=1", "[Window Titles]", "window00=M", "; note", "window01=Clock", "", "  ", "[Views]", "v=1"},
                    "01")},
      {"one-digit entry",
       {"[Window Titles]", "window5=Old"},
       with_section({"[Window Titles]", "window5=Old", "window06=Clock"}, "06")},
      {"indented, capitals, header with comment",
       {"  [WINDOW TITLES] ; mine", "  WINDOW00=Main", "  [Window00]"},
       with_section({"  [WINDOW TITLES] ; mine", "  WINDOW00=Main", "window01=Clock", "  [Window00]"}, "01")},
      {"highest number, not the last",
       {"[Window Titles]", "window00=A", "window07=B", "window03=C", "[Window07]"},
       with_section({"[Window Titles]", "window00=A", "window07=B", "window03=C", "window08=Clock", "[Window07]"},
                    "08")},
      {"no entries yet",
       {"[Window Titles]", "", "[Views]"},
       with_section({"[Window Titles]", "window00=Clock", "", "[Views]"}, "00")},
      {"only the first titles section",
       {"[Window Titles]", "window00=A", "[Window Titles]", "window00=B"},
       with_section({"[Window Titles]", "window00=A", "window01=Clock", "[Window Titles]", "window00=B"}, "01")},
      {"number would pass 99", {"[Window Titles]", "window99=Last", "[Window99]"}, {}, RewriteStatus::NumberPastLimit},
      {"no titles section", {"[Views]", "window00=A"}, {}, RewriteStatus::NoTitlesSection},
      // Every window section header counts as a number in use, entry or not.
      {"a section without an entry, above the entries",
       {"[Window05]", "a", "[Window Titles]", "window00=A", "[Window00]"},
       with_section({"[Window05]", "a", "[Window Titles]", "window00=A", "window06=Clock", "[Window00]"}, "06")},
      {"a section without an entry, numbered next",
       {"[Window Titles]", "window00=A", "window01=B", "//----", "[Window00]", "[Window01]", "[Window02]", "icon"},
       with_section({"[Window Titles]", "window00=A", "window01=B", "//----", "window03=Clock", "[Window00]",
                     "[Window01]", "[Window02]", "icon"},
                    "03")},
      {"a section without an entry, indented, small letters, with a comment",
       {"[Window Titles]", "window00=A", "[Window00]", "  [window07] ; icons"},
       with_section({"[Window Titles]", "window00=A", "window08=Clock", "[Window00]", "  [window07] ; icons"}, "08")},
      {"a section numbered 99",
       {"[Window Titles]", "window00=A", "[Window00]", "[Window99]"},
       {},
       RewriteStatus::NumberPastLimit},
      {"one-digit and three-digit headers carry no number",
       {"[Window Titles]", "window00=A", "[Window00]", "[Window5]", "[Window123]", "[Window4x]"},
       with_section(
           {"[Window Titles]", "window00=A", "window01=Clock", "[Window00]", "[Window5]", "[Window123]", "[Window4x]"},
           "01")},
      {"more blank lines after the entries than a rewrite holds back",
       with_blanks({"[Window Titles]", "window00=A"}, 9000, {"[Window00]"}),
       with_section(with_blanks({"[Window Titles]", "window00=A", "window01=Clock"}, 9000, {"[Window00]"}), "01")},
      {"entries of a second titles section count",
       {"[Window Titles]", "window00=A", "[Window Titles]", "window09=B"},
       with_section({"[Window Titles]", "window00=A", "window10=Clock", "[Window Titles]", "window09=B"}, "10")},
  };
  for (const InstallCase& c : cases) {
    // A new host for every row keeps the files of one case from reaching the next.
    test::Host host;
    const std::string original = join_lines(c.before);
    host.dir.write("aircraft/a/panel.cfg", original);
    host.dir.write("tivak.cfg", join_lines(kBody));
    const RewriteOutcome got = install_window(fs(), host.panel(), "Clock", host.window_file(), {host.temp()});
    // EXPECT rather than ASSERT, so a wrong status still lets the file comparison below run, and
    // the remaining rows too.
    EXPECT_EQ(got.status, c.status) << c.what << ": " << got.reason;
    // An empty `after` marks a refusal: the panel file must keep its exact bytes and the outcome
    // must carry some reason.
    if (c.after.empty()) {
      EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), original) << c.what;
      EXPECT_FALSE(got.reason.empty()) << c.what;
    } else {
      EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), join_lines(c.after)) << c.what;
      EXPECT_FALSE(host.dir.exists("tivak.tmp")) << c.what;
    }
  }
}

// The title is taken from the argument, not from the "//" line of the window file, and keeps its
// outer spaces and capitals. The body has mixed line ends and an unended last line; its text stays
// as read, but each line comes out with the panel file's CR LF, the last one included.
TEST(InstallWindow, WritesTheTitleAsHeldAndTheBodyAsRead) {
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", "[Window Titles]\r\nwindow00=Main\r\n[Window00]\r\nk=a\r\n");
  host.dir.write("tivak.cfg", "// My Clock\nsize=1\r\n\r\nlast");
  ASSERT_TRUE(install_window(fs(), host.panel(), " My CLOCK ", host.window_file(), {host.temp()}).replaced());
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"),
            join_lines({"[Window Titles]", "window00=Main", "window01= My CLOCK ", "[Window00]", "k=a", "",
                        "[Window01]", "// My Clock", "size=1", "", "last"}));
}

// Every line written gets the line end that ends the file's first line: LF
// for a lone LF, CR LF for anything else.
TEST(InstallWindow, WritesEveryLineWithTheLineEndOfTheFirstLine) {
  // Lines already in the panel file are converted too, not just the new ones. In the row with LF
  // first, "window00=A" loses its CR, and the unended "last" gains an LF before the entry is put
  // after it. Expected text is spelled out as raw strings because join_lines would only give CR
  // LF.
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"LF", "[Window Titles]\nwindow00=A\n[Window00]\n",
       "[Window Titles]\nwindow00=A\nwindow01=Clock\n[Window00]\n\n[Window01]\n//Clock\nk=c\n"},
      {"CR LF", "[Window Titles]\r\nwindow00=A\r\n[Window00]\r\n",
       "[Window Titles]\r\nwindow00=A\r\nwindow01=Clock\r\n[Window00]\r\n\r\n[Window01]\r\n//Clock\r\nk=c\r\n"},
      {"lone CR", "[Window Titles]\rwindow00=A\r",
       "[Window Titles]\r\nwindow00=A\r\nwindow01=Clock\r\n\r\n[Window01]\r\n//Clock\r\nk=c\r\n"},
      {"no line end", "[Window Titles]", "[Window Titles]\r\nwindow00=Clock\r\n\r\n[Window00]\r\n//Clock\r\nk=c\r\n"},
      {"LF first, then CR LF", "[Window Titles]\nwindow00=A\r\nlast",
       "[Window Titles]\nwindow00=A\nlast\nwindow01=Clock\n\n[Window01]\n//Clock\nk=c\n"},
      {"CR LF first, then LF", "[Window Titles]\r\nwindow00=A\n",
       "[Window Titles]\r\nwindow00=A\r\nwindow01=Clock\r\n\r\n[Window01]\r\n//Clock\r\nk=c\r\n"},
  };
  for (const auto& c : cases) {
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", c.before);
    // The body mixes CR LF and LF on purpose: an install that copied the window file's own line
    // ends would fail whether the row expects LF or CR LF.
    host.dir.write("tivak.cfg", "//Clock\r\nk=c\n");
    ASSERT_TRUE(install_window(fs(), host.panel(), "Clock", host.window_file(), {host.temp()}).replaced()) << c.what;
    EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), c.after) << c.what;
  }
}

TEST(InstallWindow, RefusesATitleThatNoLineCanHold) {
  // The byte 0x1A is refused like LF and CR, with the same status and the same words, even as the
  // last character of the title.
  for (const char* title : {"Two\nLines", "Two\rLines", "End\x1a"}) {
    test::Host host;
    const std::string original = join_lines({"[Window Titles]", "window00=Main"});
    host.dir.write("aircraft/a/panel.cfg", original);
    host.dir.write("tivak.cfg", join_lines(kBody));
    const RewriteOutcome got = install_window(fs(), host.panel(), title, host.window_file(), {host.temp()});
    EXPECT_EQ(got.status, RewriteStatus::TitleNotOneLine);
    EXPECT_EQ(got.reason, "the window title holds a line end");
    EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), original);
  }
}

// An empty window file is valid input, unlike a missing one: the header is still written, with no
// lines under it. With no entry or section present, numbering starts at 00.
TEST(InstallWindow, AnEmptyWindowFileGivesTheHeaderAlone) {
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", join_lines({"[Window Titles]"}));
  host.dir.write("tivak.cfg", "");
  ASSERT_TRUE(install_window(fs(), host.panel(), "Clock", host.window_file(), {host.temp()}).replaced());
  EXPECT_EQ(split_lines(host.dir.read("aircraft/a/panel.cfg")),
            (Lines{"[Window Titles]", "window00=Clock", "", "[Window00]"}));
}

TEST(InstallWindow, AMissingWindowFileLeavesThePanelFileAlone) {
  test::Host host;
  const std::string original = join_lines({"[Window Titles]", "window00=Main"});
  host.dir.write("aircraft/a/panel.cfg", original);
  const RewriteOutcome got = install_window(fs(), host.panel(), "Clock", host.dir.at("nowhere.cfg"), {host.temp()});
  EXPECT_EQ(got.status, RewriteStatus::FileError);
  // The reason names the window file, not the panel file, followed by the file system's own text
  // for the error.
  EXPECT_EQ(got.reason, "window file " + host.dir.at("nowhere.cfg") + ": " + fs().describe(ENOENT));
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), original);
  // What was written goes with the staging file; the hold leaves nothing.
  EXPECT_FALSE(host.dir.exists("aircraft/a/.panel.cfg.new"));
  EXPECT_FALSE(host.dir.exists("tivak.tmp"));
}

// The new section follows one empty line: the one the file already ends
// with, else one that install writes.
TEST(InstallWindow, WritesAnEmptyLineBeforeTheSectionOnlyWhereTheFileLacksOne) {
  // Only the first row needs a separator written, so only it can use with_section. A line of
  // blanks and tabs is as good as an empty one, and two empty lines are both kept. In the last row
  // the entry goes in above the final blank line, which then separates the new section as well.
  const InstallCase cases[] = {
      {"ends with a line",
       {"[Window Titles]", "window00=A", "[Window00]", "k=a"},
       with_section({"[Window Titles]", "window00=A", "window01=Clock", "[Window00]", "k=a"}, "01")},
      {"ends with an empty line",
       {"[Window Titles]", "window00=A", "[Window00]", "k=a", ""},
       {"[Window Titles]", "window00=A", "window01=Clock", "[Window00]", "k=a", "", "[Window01]", "//Clock", "k=c"}},
      {"ends with a blank line",
       {"[Window Titles]", "window00=A", "[Window00]", "k=a", " \t"},
       {"[Window Titles]", "window00=A", "window01=Clock", "[Window00]", "k=a", " \t", "[Window01]", "//Clock", "k=c"}},
      {"ends with two empty lines",
       {"[Window Titles]", "window00=A", "[Window00]", "k=a", "", ""},
       {"[Window Titles]", "window00=A", "window01=Clock", "[Window00]", "k=a", "", "", "[Window01]", "//Clock",
        "k=c"}},
      {"the titles section ends the file, blank lines last",
       {"x=1", "[Window Titles]", "window00=A", ""},
       {"x=1", "[Window Titles]", "window00=A", "window01=Clock", "", "[Window01]", "//Clock", "k=c"}},
  };
  for (const InstallCase& c : cases) {
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", join_lines(c.before));
    host.dir.write("tivak.cfg", join_lines(kBody));
    ASSERT_TRUE(install_window(fs(), host.panel(), "Clock", host.window_file(), {host.temp()}).replaced()) << c.what;
    EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), join_lines(c.after)) << c.what;
  }
}

// Repeated installs and removes leave the file as the first cycle did.
TEST(InstallWindow, CyclesWithRemoveLeaveNoTrailOfEmptyLines) {
  // The original has no blank line at its end, so the first install writes one before [Window01],
  // and the removal takes the entry and the section but leaves that line. From the second cycle
  // on, install finds it and adds none, so the file stops growing.
  test::Host host;
  const std::string original = join_lines({"[Window Titles]", "window00=A", "[Window00]", "k=a"});
  host.dir.write("aircraft/a/panel.cfg", original);
  host.dir.write("tivak.cfg", join_lines(kBody));
  std::string after_first;
  for (int cycle = 0; cycle < 4; ++cycle) {
    ASSERT_TRUE(install_window(fs(), host.panel(), "Clock", host.window_file(), {host.temp()}).replaced());
    ASSERT_TRUE(remove_window(fs(), host.panel(), "Clock", {host.temp()}).replaced());
    // Cycle 0 only records the state, so the comparison below first means something in cycle 1.
    if (cycle == 0) after_first = host.dir.read("aircraft/a/panel.cfg");
    EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), after_first) << "cycle " << cycle;
  }
  // The one lasting difference from the original is the separator line, a single CR LF.
  EXPECT_EQ(after_first, original + "\r\n");
}

// An editor's UTF-8 mark before the first line of the window definition file
// is no part of the body: the "//" line stays a comment.
TEST(InstallWindow, LeavesTheWindowFilesUtf8MarkOut) {
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", join_lines({"[Window Titles]", "window00=A"}));
  // A hex escape in a string takes in every hex digit that follows it. "/" and "k" end it here; a
  // key starting with a to f or a digit right after the mark would need the literal split in two.
  host.dir.write("tivak.cfg", "\xEF\xBB\xBF//Clock\r\n\xEF\xBB\xBFk=c\r\n");
  // The title reader has to skip the mark as well, or the first line would not be seen as a "//"
  // comment.
  EXPECT_EQ(read_window_title(fs(), host.window_file()).title, "Clock");
  ASSERT_TRUE(install_window(fs(), host.panel(), "Clock", host.window_file(), {host.temp()}).replaced());
  // Only the mark at the start of the file goes.
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), join_lines({"[Window Titles]", "window00=A", "window01=Clock", "",
                                                               "[Window01]", "//Clock", "\xEF\xBB\xBFk=c"}));
}

// The hosts make windows from Window00 upwards and stop at Window63 or at the
// first missing number: install still writes the window, and says so.
TEST(InstallWindow, SaysWhereTheHostMayNotShowTheNewWindow) {
  // Builds a titles section from inclusive ranges: {{0, 4}, {19, 20}} gives window00 to window04,
  // then window19 and window20. Keys are padded to two digits, titles are not.
  auto numbered = [](std::initializer_list<std::pair<int, int>> ranges) {
    Lines lines = {"[Window Titles]"};
    for (const auto& [first, last] : ranges) {
      for (int n = first; n <= last; ++n) lines.push_back("window" + two_digits(n) + "=W" + std::to_string(n));
    }
    return lines;
  };
  auto plus = [](Lines lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  // Two counts are checked side by side. The number follows the highest entry or section header,
  // while the gap is the lowest number below it that lacks a two-digit entry with a title. So
  // [Window18] alone pushes the new window to 19 and is itself the gap, and "window02=" or
  // "window2=Old" leaves 02 open. Order in the file does not matter.
  const struct {
    const char* what;
    Lines before;
    int number;
    // -1 when every number below the new one has its title; 0 is a real gap, at window00.
    int gap;
    // Empty when there is nothing to tell. 63 is still within the limit, so entries 00 to 62 give
    // no notice and 00 to 63 do.
    const char* notice;
  } cases[] = {
      {"a real file's gap", numbered({{0, 4}, {19, 20}}), 21, 5,
       "window21: after a gap at 05, the host may not show it"},
      {"in sequence", numbered({{0, 2}}), 3, -1, ""},
      {"no entry yet", {"[Window Titles]"}, 0, -1, ""},
      {"up to 62", numbered({{0, 62}}), 63, -1, ""},
      {"past 63", numbered({{0, 63}}), 64, -1, "window64: past 63, the host may not show it"},
      {"both", numbered({{0, 0}, {2, 70}}), 71, 1, "window71: after a gap at 01 and past 63, the host may not show it"},
      {"gap at 00", numbered({{1, 3}}), 4, 0, "window04: after a gap at 00, the host may not show it"},
      // The hosts make windows from the titles alone.
      {"a section without a title", plus(numbered({{0, 17}}), {"[Window18]"}), 19, 18,
       "window19: after a gap at 18, the host may not show it"},
      {"a one-digit entry", plus(numbered({{0, 1}}), {"window2=Old", "window03=W3"}), 4, 2,
       "window04: after a gap at 02, the host may not show it"},
      {"an entry without a title", plus(numbered({{0, 1}}), {"window02=", "window03=W3"}), 4, 2,
       "window04: after a gap at 02, the host may not show it"},
      {"a spaced entry fills it", plus(numbered({{0, 1}}), {"window02 = Old", "window03=W3"}), 4, -1, ""},
      {"numbers out of order", plus(numbered({{3, 3}}), {"window01=B", "window00=A", "window02=C"}), 4, -1, ""},
  };
  for (const auto& c : cases) {
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", join_lines(c.before));
    host.dir.write("tivak.cfg", join_lines(kBody));
    // The dry run foresees the same.
    std::ostringstream diff;
    // Must run before the install, so that both start from the same panel file. If the preview
    // wrote anything, the install below would start from a changed file. The diff text is
    // collected only because the call needs a stream.
    const RewriteOutcome preview = preview_install(fs(), host.panel(), "Clock", host.window_file(), diff);
    EXPECT_EQ(hidden_window_notice(preview), c.notice) << c.what << ", dry run";
    const RewriteOutcome got = install_window(fs(), host.panel(), "Clock", host.window_file(), {host.temp()});
    ASSERT_TRUE(got.replaced()) << c.what;
    EXPECT_EQ(got.window_number, c.number) << c.what;
    EXPECT_EQ(got.first_gap, c.gap) << c.what;
    EXPECT_EQ(hidden_window_notice(got), c.notice) << c.what;
    // The search includes the line end, so nothing may follow the title on its line.
    EXPECT_NE(host.dir.read("aircraft/a/panel.cfg").find("window" + two_digits(c.number) + "=Clock\r\n"),
              std::string::npos)
        << c.what;
  }
  // A removal or a refusal says nothing of the kind.
  EXPECT_EQ(hidden_window_notice({RewriteStatus::Replaced, {}}), "");
  // Here the number is past 63 and a gap is set, so only the refused status can silence the
  // notice.
  EXPECT_EQ(hidden_window_notice({RewriteStatus::NumberPastLimit, "x", 99, 5}), "");
}

}  // namespace
}  // namespace sembrix::panelcfg
