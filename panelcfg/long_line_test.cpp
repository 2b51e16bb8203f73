// Lines longer than the reader's 64 KiB buffer, in every place where a line
// is recognised or changed: each rewrite, its dry-run diff and the probe
// give exactly what they give for the same file read whole.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "panelcfg/panelcfg.h"
#include "panelcfg/rewrite/rewrite.h"
#include "tests/support/panel_files.h"

namespace sembrix::panelcfg {
namespace {

using test::join_lines;
using test::Lines;

FileSystem& fs() { return platform::native_file_system(); }

// Longer than the buffer, and long enough that a line needs three fills.
constexpr std::size_t kLong = 150 * 1024 + 11;

std::string filler(std::size_t size, char c) { return std::string(size, c); }
// Bytes that trimming removes, of every kind a line may hold.
std::string blanks(std::size_t size = kLong) {
  static const char kinds[] = {' ', '\t', '\0', '\x01', '\x0b', '\x0c', '\x1f', ' '};
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = kinds[i % sizeof kinds];
  return text;
}
// Text that is not blank, with a two-byte character so that a UTF-16 file
// decodes to pieces of uneven size.
std::string words(std::size_t size = kLong) {
  std::string text;
  while (text.size() < size) text += "gauge \xC3\xA9 ";
  return text;
}
const std::string kMark = "\xEF\xBB\xBF";

// Where two texts first differ, rather than two huge strings printed.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << expected.size()
                                       << ", first difference at byte " << at << ": "
                                       << ::testing::PrintToString(got.substr(at, 24)) << " against "
                                       << ::testing::PrintToString(expected.substr(at, 24));
}

// Applies a unified diff to `old_text`, checking each context and removed
// line and each hunk's counts; none when the diff does not fit the text.
std::optional<std::string> apply_diff(const std::string& old_text, const std::string& diff) {
  std::vector<std::string> old_lines;  // each with its LF, the last maybe without
  for (std::size_t at = 0; at < old_text.size();) {
    const std::size_t lf = old_text.find('\n', at);
    const std::size_t end = lf == std::string::npos ? old_text.size() : lf + 1;
    old_lines.push_back(old_text.substr(at, end - at));
    at = end;
  }
  struct DiffLine {
    char mark;
    std::string text;
  };
  std::vector<DiffLine> lines;
  for (std::size_t at = 0; at < diff.size();) {
    const std::size_t lf = diff.find('\n', at);
    if (lf == std::string::npos) return std::nullopt;  // every diff line ends
    const std::string line = diff.substr(at, lf + 1 - at);
    at = lf + 1;
    if (line.rfind("\\ No newline at end of file", 0) == 0) {
      if (lines.empty()) return std::nullopt;
      lines.back().text.pop_back();
      continue;
    }
    lines.push_back({line[0], line.substr(1)});
  }
  std::string result;
  std::size_t next_old = 0;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].mark != '@') ++i;  // the file names
  while (i < lines.size()) {
    std::size_t old_start, old_count, new_start, new_count;
    if (std::sscanf(("@" + lines[i].text).c_str(), "@@ -%zu,%zu +%zu,%zu @@", &old_start, &old_count, &new_start,
                    &new_count) != 4) {
      return std::nullopt;
    }
    ++i;
    const std::size_t first = old_count == 0 ? old_start : old_start - 1;
    if (first < next_old || first > old_lines.size()) return std::nullopt;
    for (; next_old < first; ++next_old) result += old_lines[next_old];
    std::size_t olds = 0, news = 0;
    for (; i < lines.size() && lines[i].mark != '@'; ++i) {
      const DiffLine& line = lines[i];
      if (line.mark == ' ' || line.mark == '-') {
        if (next_old >= old_lines.size() || old_lines[next_old] != line.text) return std::nullopt;
        ++next_old;
        ++olds;
      }
      if (line.mark == ' ' || line.mark == '+') {
        result += line.text;
        ++news;
      }
      if (line.mark != ' ' && line.mark != '-' && line.mark != '+') return std::nullopt;
    }
    if (olds != old_count || news != new_count) return std::nullopt;
  }
  for (; next_old < old_lines.size(); ++next_old) result += old_lines[next_old];
  return result;
}

struct LongCase {
  const char* what;
  Lines before;
  Lines installed;  // empty: install finds no window titles section
  Lines removed;    // after removing the window "Clock"
  bool listed;
  bool marked;
  std::string first_end = "\r\n";  // the first line's end in `before`
  bool last_ends = true;           // the last line of `before` has its end
  std::string end = "\r\n";        // the end of every other line
};

// The window definition file "//Clock" as install appends it.
Lines with_section(Lines lines, const char* number) {
  lines.push_back("");
  lines.push_back(std::string("[Window") + number + "]");
  lines.push_back("//Clock");
  return lines;
}

std::string bytes_of(const LongCase& c) {
  std::string text = c.before.front() + c.first_end;
  text += join_lines(Lines(c.before.begin() + 1, c.before.end()), c.end);
  if (!c.last_ends) text.erase(text.size() - c.end.size());
  return text;
}

std::vector<LongCase> long_cases() {
  const std::string x = words(), y = words(kLong + 3), b = blanks();
  // A title that only begins with "Clock": more than blanks behind them,
  // but only past the first 64 bytes of the key.
  const std::string clock_and_more = "Clock" + filler(60, ' ') + x;
  return {
      {"a long first line",
       {"//" + x, "[Window Titles]", "window00=Main", "[Window00]", "a"},
       with_section({"//" + x, "[Window Titles]", "window00=Main", "window01=Clock", "[Window00]", "a"}, "01"),
       {"//" + x, "[Window Titles]", "window00=Main", "[Window00]", "a"},
       true,
       false},
      {"the titles header as a long first line, after a mark and blanks, a comment behind it",
       {kMark + b + "[Window Titles]" + b + "; " + x, "window00=Clock", "[Window00]", "a"},
       with_section(
           {kMark + b + "[Window Titles]" + b + "; " + x, "window00=Clock", "window01=Clock", "[Window00]", "a"}, "01"),
       {kMark + b + "[Window Titles]" + b + "; " + x},
       true,
       true},
      {"a long line that only begins like the titles header",
       {"[Window Titles" + b + "]", "window00=Clock", "[Window00]"},
       {},
       {"[Window Titles" + b + "]", "window00=Clock", "[Window00]"},
       false,
       false},
      {"long entries: one whose title only begins with the title, one of the title with blanks behind it",
       {"[Window Titles]", "window00=" + clock_and_more, "window01=Clock" + b, "window02=Radio", "[Window00]", "a",
        "[Window01]", "b", "[Window02]", "c"},
       with_section({"[Window Titles]", "window00=" + clock_and_more, "window01=Clock" + b, "window02=Radio",
                     "window03=Clock", "[Window00]", "a", "[Window01]", "b", "[Window02]", "c"},
                    "03"),
       {"[Window Titles]", "window00=" + clock_and_more, "window01=Radio", "[Window00]", "a", "[Window01]", "c"},
       true,
       true},
      {"a long entry and a long section header renumbered, long body lines dropped and kept",
       {"[Window Titles]", "window00=Clock", "window01=" + x, "[Window00]", y, "[Window01]" + x, y},
       with_section({"[Window Titles]", "window00=Clock", "window01=" + x, "window02=Clock", "[Window00]", y,
                     "[Window01]" + x, y},
                    "02"),
       {"[Window Titles]", "window00=" + x, "[Window00]" + x, y},
       true,
       true},
      {"blanks longer than the buffer before an entry and before section headers",
       {"[Window Titles]", b + "window00=Clock", b + "window01=Radio", b + "[Window00]", "a", b + "[Window01]", "b"},
       with_section({"[Window Titles]", b + "window00=Clock", b + "window01=Radio", "window02=Clock", b + "[Window00]",
                     "a", b + "[Window01]", "b"},
                    "02"),
       {"[Window Titles]", b + "window00=Radio", b + "[Window00]", "b"},
       true,
       true},
      {"a long blank line at the end of the titles section",
       {"[Window Titles]", "window00=Main", b, "", "[Window00]", "a"},
       with_section({"[Window Titles]", "window00=Main", "window01=Clock", b, "", "[Window00]", "a"}, "01"),
       {"[Window Titles]", "window00=Main", b, "", "[Window00]", "a"},
       true,
       false},
      {"a blank line held back before a long entry",
       {"[Window Titles]", "window00=Main", blanks(40000), "window01=" + x, "[Window00]"},
       with_section(
           {"[Window Titles]", "window00=Main", blanks(40000), "window01=" + x, "window02=Clock", "[Window00]"}, "02"),
       {"[Window Titles]", "window00=Main", blanks(40000), "window01=" + x, "[Window00]"},
       true,
       false},
      {"a long last line without a line end",
       {"[Window Titles]", "window00=Clock", "[Window00]", "a", "[Window01]", x},
       with_section({"[Window Titles]", "window00=Clock", "window02=Clock", "[Window00]", "a", "[Window01]", x}, "02"),
       {"[Window Titles]", "[Window00]", x},
       true,
       true,
       "\r\n",
       false},
      {"a CR LF split where the second fill of the buffer ends",
       {filler(2 * 64 * 1024 - 1, 'q'), "[Window Titles]", "window00=Clock", "[Window00]"},
       with_section(
           {filler(2 * 64 * 1024 - 1, 'q'), "[Window Titles]", "window00=Clock", "window01=Clock", "[Window00]"}, "01"),
       {filler(2 * 64 * 1024 - 1, 'q'), "[Window Titles]"},
       true,
       true},
      {"a lone CR where the buffer ends, taken for CR LF by the rewrite",
       {filler(64 * 1024 - 1, 'q'), "[Window Titles]", "window00=Clock", "[Window00]"},
       with_section({filler(64 * 1024 - 1, 'q'), "[Window Titles]", "window00=Clock", "window01=Clock", "[Window00]"},
                    "01"),
       {filler(64 * 1024 - 1, 'q'), "[Window Titles]"},
       true,
       true,
       "\r"},
      {"a long file of lone CRs, one line for the diff",
       {x, "[Window Titles]", "window00=Clock", "[Window00]"},
       with_section({x, "[Window Titles]", "window00=Clock", "window01=Clock", "[Window00]"}, "01"),
       {x, "[Window Titles]"},
       true,
       true,
       "\r",
       true,
       "\r"},
  };
}

// The windows of these files are the panels' own: how long lines go through
// a removal does not depend on where the window came from.
const RemoveScope kForced{"", true};

std::string as_file(const std::string& text, bool utf16) { return utf16 ? test::utf16_file_of(text) : text; }

TEST(LongLines, GiveEveryOperationTheResultOfTheWholeLine) {
  const std::vector<LongCase> cases = long_cases();
  for (const bool utf16 : {false, true}) {
    for (const LongCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (utf16 ? ", UTF-16" : ""));
      const std::string before = as_file(bytes_of(c), utf16);
      test::Host host;
      host.dir.write("aircraft/a/panel.cfg", before);
      host.dir.write("tivak.cfg", "//Clock");

      const ProbeResult probe = check_panel(fs(), host.panel(), "Clock");
      EXPECT_EQ(probe.has_section, c.listed);
      EXPECT_EQ(probe.installed, c.marked);

      for (const bool installing : {true, false}) {
        SCOPED_TRACE(installing ? "install" : "remove");
        host.dir.write("aircraft/a/panel.cfg", before);
        // Where the file holds the window, install leaves it as it is; where
        // it does not, so does remove.
        if (installing ? c.marked : !c.marked) {
          const RewriteOutcome refused =
              installing ? install_window(fs(), host.panel(), "Clock", host.window_file(), {host.temp()})
                         : remove_window(fs(), host.panel(), "Clock", {host.temp()}, kForced);
          // The window there is the panel's own (no section begins with its "//" line).
          EXPECT_EQ(refused.status, installing ? RewriteStatus::HasOwnWindow : RewriteStatus::NotInstalled);
          EXPECT_TRUE(same_bytes(host.dir.read("aircraft/a/panel.cfg"), before));
          if (!installing) continue;
        }
        // The long lines still go through an install where the window is
        // there: of another title, whose new entry only differs by it.
        const std::string title = installing && c.marked ? "Clock2" : "Clock";
        Lines expected = installing ? c.installed : c.removed;
        if (title != "Clock") {
          std::size_t added = 0;
          while (added < c.before.size() && expected[added] == c.before[added]) ++added;
          expected[added] += "2";
        }
        std::ostringstream diff;
        const RewriteOutcome previewed = installing
                                             ? preview_install(fs(), host.panel(), title, host.window_file(), diff)
                                             : preview_remove(fs(), host.panel(), title, diff, kForced);
        const RewriteOutcome rewritten =
            installing ? install_window(fs(), host.panel(), title, host.window_file(), {host.temp()})
                       : remove_window(fs(), host.panel(), title, {host.temp()}, kForced);
        EXPECT_EQ(previewed.status, rewritten.status) << previewed.reason;
        const std::string after = host.dir.read("aircraft/a/panel.cfg");
        if (expected.empty()) {
          EXPECT_EQ(rewritten.status, RewriteStatus::NoTitlesSection);
          EXPECT_TRUE(same_bytes(after, before));
          continue;
        }
        ASSERT_TRUE(rewritten.replaced()) << rewritten.reason;
        EXPECT_TRUE(same_bytes(after, as_file(join_lines(expected), utf16)));
        // The diff turns the old text into the new one, line for line.
        const std::optional<std::string> patched = apply_diff(test::text_of_file(before), diff.str());
        ASSERT_TRUE(patched.has_value()) << "the diff does not fit the file";
        EXPECT_TRUE(same_bytes(*patched, test::text_of_file(after)));
      }
    }
  }
}

// A line after a byte 26 is never read by the rewrite; the diff still shows
// it dropped, however long it is.
TEST(LongLines, TextAfterAByte26IsShownDroppedInPieces) {
  const std::string x = words();
  const std::string before = "[Window Titles]\r\nwindow00=Clock\r\n" + x + "\x1a" + x + "\r\n" + x + "\n" + x;
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", before);
  std::ostringstream diff;
  ASSERT_TRUE(preview_remove(fs(), host.panel(), "Clock", diff, kForced).replaced());
  const std::optional<std::string> patched = apply_diff(before, diff.str());
  ASSERT_TRUE(patched.has_value()) << "the diff does not fit the file";
  EXPECT_TRUE(same_bytes(*patched, "[Window Titles]\r\n" + x + "\r\n"));
}

// Whether a line is UTF-8 decides how its title is compared and how a new
// title is written; a long line is judged whole, past the buffer too.
TEST(LongLines, AreJudgedUtf8OrNotAsAWhole) {
  const std::string title =
      "Cl\xC3\xB6"
      "ck";  // in UTF-8
  const std::string far = filler(kLong, 'a');
  test::Host host;
  host.dir.write("tivak.cfg", "//x");

  // The whole title of a long entry: one that only begins with the title
  // is another window, however far its title goes; blanks after it do not
  // count, and the title is read as Windows-1252 where the line is no UTF-8.
  const struct {
    const char* what;
    std::string entry;
    bool found;
  } entries[] = {
      {"a longer title, no UTF-8", "window00=" + title + far + "\xF6", false},
      {"a longer title, UTF-8", "window00=" + title + far + "\xC3\xA9", false},
      {"the title, blanks after it", "window00=" + title + blanks(), true},
      {"the title in Windows-1252, blanks after it",
       "window00=Cl\xF6"
       "ck" +
           blanks(),
       true},
  };
  for (const auto& e : entries) {
    const std::string before = join_lines({"[Window Titles]", e.entry, "[Window00]", "//" + title});
    host.dir.write("aircraft/a/panel.cfg", before);
    EXPECT_EQ(check_panel(fs(), host.panel(), title).installed, e.found) << e.what;
    EXPECT_EQ(remove_window(fs(), host.panel(), title, {host.temp()}).status,
              e.found ? RewriteStatus::Replaced : RewriteStatus::NotInstalled)
        << e.what;
    if (!e.found) {
      EXPECT_TRUE(same_bytes(host.dir.read("aircraft/a/panel.cfg"), before)) << e.what;
    }
  }

  // A byte file takes a new title in UTF-8 where it holds UTF-8 text, else
  // in Windows-1252: a character far into a long line decides.
  const struct {
    const char* what;
    std::string last_line;
    std::string entry;
  } cases[] = {
      {"all ASCII", far,
       "window01=Cl\xF6"
       "ck"},
      {"UTF-8 far into the line", far + "\xC3\xA9", "window01=" + title},
      {"no UTF-8 far into the line", "\xC3\xA9" + far + "\xE9",
       "window01=Cl\xF6"
       "ck"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.dir.write("aircraft/a/panel.cfg", join_lines({"[Window Titles]", "window00=Main", "[Window00]", c.last_line}));
    ASSERT_TRUE(install_window(fs(), host.panel(), title, host.window_file(), {host.temp()}).replaced());
    const std::string after = host.dir.read("aircraft/a/panel.cfg");
    const std::string head = join_lines({"[Window Titles]", "window00=Main", c.entry, "[Window00]"});
    EXPECT_EQ(after.substr(0, head.size()), head);
  }
}

TEST(LongLines, AWindowFileOfMoreThanOneMebibyteIsRefusedWithItsName) {
  test::Host host;
  const std::string panel = join_lines({"[Window Titles]", "window00=Main"});
  host.dir.write("aircraft/a/panel.cfg", panel);
  const struct {
    const char* what;
    std::string window_file;
    bool refused;
  } cases[] = {
      {"1 MiB of text in short lines", "//Clock\r\n" + filler(kMostWindowFileBytes - 11, 'k') + "\r\n", false},
      {"one byte more", "//Clock\r\n" + filler(kMostWindowFileBytes - 10, 'k') + "\r\n", true},
      {"one line longer than 1 MiB", "//Clock\r\n" + filler(3 * kMostWindowFileBytes, 'k'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.dir.write("aircraft/a/panel.cfg", panel);
    host.dir.write("tivak.cfg", c.window_file);
    const RewriteOutcome got = install_window(fs(), host.panel(), "Clock", host.window_file(), {host.temp()});
    if (c.refused) {
      EXPECT_EQ(got.status, RewriteStatus::FileError);
      EXPECT_EQ(got.reason, "window file " + host.window_file() +
                                ": more than 1 MiB of text, the most a window definition file may hold");
      EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), panel);
    } else {
      ASSERT_TRUE(got.replaced()) << got.reason;
      EXPECT_TRUE(same_bytes(
          host.dir.read("aircraft/a/panel.cfg"),
          join_lines({"[Window Titles]", "window00=Main", "window01=Clock", "", "[Window01]"}) + c.window_file));
    }
  }
  // The title of a first line longer than that is not read.
  host.dir.write("tivak.cfg", "//Clock" + filler(2 * kMostWindowFileBytes, 'k'));
  EXPECT_EQ(read_window_title(fs(), host.window_file()).title, "");
  host.dir.write("tivak.cfg", "//Clock" + filler(kMostWindowFileBytes / 2, ' ') + "\r\nk=1");
  EXPECT_EQ(read_window_title(fs(), host.window_file()).title, "Clock");
}

}  // namespace
}  // namespace sembrix::panelcfg
