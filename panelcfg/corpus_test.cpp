// Panel files of the project's own making, real ones (optional) and
// generated ones: installing and then removing the window gives back the
// same bytes, followed by one empty line where the file did not already end
// with one; more such cycles change nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string_view>
#include <utility>

#include "panelcfg/rewrite/added_lines.h"
#include "panelcfg/panelcfg.h"
#include "tests/support/panel_files.h"

#include "tests/support/corpus.h"
#include "tests/support/utf8_path.h"

namespace sembrix::panelcfg {
namespace {

using test::join_lines;
using test::Lines;
using test::split_lines;
using test::text_of_file;
using test::with_line_ends;

FileSystem& fs() { return platform::native_file_system(); }

constexpr const char* kTitle = "Sembrix Test Window";
const std::string kWindowFile = join_lines({std::string("//") + kTitle, "size_mm=100,100", "gauge00=x!y, 0,0"});

struct RoundTrip {
  std::string installed;
  std::string removed;
};

std::string with_final_end(const std::string& text, const std::string& end) {
  const bool ends = text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  return ends ? text : text + end;
}

// The file's bytes as one install and remove give them back: a missing line
// end after the last line added, and an empty line where its last line is
// not blank, in the file's line end.
std::string after_one_cycle(const std::string& original, const std::string& end) {
  const Lines lines = split_lines(text_of_file(original));
  const bool ends_blank = !lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos;
  std::string text = with_final_end(text_of_file(original), end);
  if (!ends_blank) text += end;
  return test::is_utf16_file(original) ? test::utf16_file_of(text) : text;
}

RoundTrip install_then_remove(const std::string& bytes) {
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", bytes);
  host.dir.write("tivak.cfg", kWindowFile);
  RoundTrip trip;
  const RewriteOutcome installed = install_window(fs(), host.panel(), kTitle, host.window_file(), {host.temp()});
  EXPECT_TRUE(installed.replaced()) << installed.reason;
  trip.installed = host.dir.read("aircraft/a/panel.cfg");
  EXPECT_TRUE(check_panel(fs(), host.panel(), kTitle).installed);
  const RewriteOutcome removed = remove_window(fs(), host.panel(), kTitle, {host.temp()});
  EXPECT_TRUE(removed.replaced()) << removed.reason;
  trip.removed = host.dir.read("aircraft/a/panel.cfg");
  EXPECT_FALSE(check_panel(fs(), host.panel(), kTitle).installed);
  return trip;
}

// The same checks run on two sets of panel files: the project's own, made by
// hand with every quirk that users' files show (tests/fixtures/panels), and
// real files when SEMBRIX_CORPUS_DIR names them.
using ReadPanel = std::string (*)(std::string_view name);
std::string own_panel(std::string_view name) { return sembrix::testing::fixture_file("panels/" + std::string(name)); }
std::string real_panel(std::string_view name) { return sembrix::testing::corpus_file(name); }

#define SKIP_WITHOUT_REAL_PANELS()                                  \
  do {                                                              \
    const std::string missing = sembrix::testing::corpus_missing(); \
    if (!missing.empty()) GTEST_SKIP() << missing;                  \
  } while (false)

struct SectionCase {
  const char* file;
  bool has_section;
};

void expect_probe_finds_the_sections(ReadPanel read, std::initializer_list<SectionCase> cases) {
  test::Host host;
  for (const auto& c : cases) {
    host.dir.write("aircraft/a/panel.cfg", read(c.file));
    EXPECT_EQ(check_panel(fs(), host.panel(), "").has_section, c.has_section) << c.file;
  }
}

struct NumberCase {
  const char* file;
  const char* entry;  // the new window's entry, as install writes it
};

// Install numbers the window above every number in use, entries and window
// sections alike; removing it gives back the file's bytes (and an empty line
// where it did not end with one), with LF or CR LF ends and in UTF-16 too; a
// second cycle gives back the bytes of the first. The files of
// `as_published` come back so as they stand.
void expect_round_trips(ReadPanel read, std::initializer_list<NumberCase> cases,
                        std::initializer_list<const char*> as_published) {
  for (const auto& c : cases) {
    for (const std::string end : {"\r\n", "\n"}) {
      const std::string what = std::string(c.file) + (end == "\n" ? ", LF" : ", CR LF");
      const std::string original = with_line_ends(read(c.file), end);
      const RoundTrip trip = install_then_remove(original);
      const std::string installed = text_of_file(trip.installed);
      EXPECT_NE(installed.find(end + c.entry + kTitle + end), std::string::npos) << what;
      const std::string header = "[Window" + std::string(c.entry).substr(6, 2) + "]";
      EXPECT_NE(installed.find(end + header + end + "//" + kTitle + end), std::string::npos) << what;
      EXPECT_EQ(installed.find(header), installed.rfind(header)) << what;
      EXPECT_EQ(trip.removed, after_one_cycle(original, end)) << what;
      EXPECT_EQ(install_then_remove(trip.removed).removed, trip.removed) << what << ", second cycle";
    }
  }
  for (const char* file : as_published) {
    const std::string original = read(file);
    const std::string end = text_of_file(original).find("\r\n") != std::string::npos ? "\r\n" : "\n";
    EXPECT_EQ(install_then_remove(original).removed, after_one_cycle(original, end)) << file;
  }
}

// A window section numbered 99 leaves no number: the file is refused and
// kept. A UTF-16 file cut short by one byte is no text: not listed, never
// changed.
void expect_refusals_keep_the_files(const std::string& numbered, const std::string& utf16,
                                    const std::string& utf16_title) {
  test::Host host;
  host.dir.write("tivak.cfg", kWindowFile);
  const std::string full = numbered + "[Window99]\nicon=1\n";
  host.dir.write("aircraft/a/panel.cfg", full);
  EXPECT_EQ(install_window(fs(), host.panel(), kTitle, host.window_file(), {host.temp()}).status,
            RewriteStatus::NumberPastLimit);
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), full);
  ASSERT_TRUE(test::is_utf16_file(utf16));
  std::string cut = utf16;
  cut.pop_back();
  host.dir.write("aircraft/a/panel.cfg", cut);
  EXPECT_FALSE(check_panel(fs(), host.panel(), "").has_section);
  EXPECT_EQ(install_window(fs(), host.panel(), kTitle, host.window_file(), {host.temp()}).status,
            RewriteStatus::NotText);
  EXPECT_EQ(remove_window(fs(), host.panel(), utf16_title, {host.temp()}).status, RewriteStatus::NotText);
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), cut);
}

// Removing the window `title`, which stands before a gap in the numbers:
// the entry after it (`later`, numbered `from`) is numbered `to`, and its
// section's body follows the renumbered header; `untouched` keeps its body.
struct GapCase {
  const char* file;
  const char* title;
  const char* later;  // the later entry's title
  const char* from;   // its number before
  const char* to;     // and after
  const char* untouched;
};

void expect_each_entry_keeps_its_section(ReadPanel read, const GapCase& c) {
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", read(c.file));
  const Lines before = split_lines(host.dir.read("aircraft/a/panel.cfg"));
  // The file's own window, removed by force.
  ASSERT_TRUE(remove_window(fs(), host.panel(), c.title, {host.temp()}, {"", true}).replaced());
  const Lines after = split_lines(host.dir.read("aircraft/a/panel.cfg"));
  auto has = [](const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  const std::string from = c.from, to = c.to, later = c.later;
  EXPECT_TRUE(has(before, "Window" + from + "=" + later));
  EXPECT_TRUE(has(after, "Window" + to + "=" + later));
  EXPECT_FALSE(has(after, "Window" + from + "=" + later));
  EXPECT_FALSE(has(after, "[Window" + from + "]"));
  auto body_after = [](const Lines& lines, const std::string& header) {
    auto at = std::find(lines.begin(), lines.end(), header);
    return at == lines.end() || at + 1 == lines.end() ? std::string() : *(at + 1);
  };
  EXPECT_EQ(body_after(after, "[Window" + to + "]"), body_after(before, "[Window" + from + "]"));
  EXPECT_NE(body_after(after, "[Window" + to + "]"), "");
  EXPECT_EQ(body_after(after, c.untouched), body_after(before, c.untouched));
}

// The project's own panel files: a gap in the numbers with a comment and a
// key among the entries (gaps), an entry without a section
// (entry-without-section, with a byte of Windows-1252), a section without an
// entry (section-without-entry), UTF-16 with its mark, a virtual cockpit
// and nothing else, no line end after the last line.
TEST(OwnPanels, TheProbeFindsTheSectionsThatTheFilesHold) {
  expect_probe_finds_the_sections(own_panel, {
                                                 {"gaps-crlf.cfg", true},
                                                 {"entry-without-section-lf.cfg", true},
                                                 {"section-without-entry-lf.cfg", true},
                                                 {"utf16-crlf.cfg", true},
                                                 {"vc-only-lf.cfg", false},
                                                 {"no-final-line-end-crlf.cfg", true},
                                             });
}

TEST(OwnPanels, InstallNumbersClearOfEveryWindowAndRemoveGivesTheBytesBack) {
  expect_round_trips(own_panel,
                     {{"gaps-crlf.cfg", "window07="},
                      {"entry-without-section-lf.cfg", "window13="},
                      {"section-without-entry-lf.cfg", "window09="},
                      {"utf16-crlf.cfg", "window03="},
                      {"no-final-line-end-crlf.cfg", "window02="}},
                     {"gaps-crlf.cfg", "entry-without-section-lf.cfg", "section-without-entry-lf.cfg", "utf16-crlf.cfg",
                      "no-final-line-end-crlf.cfg"});
}

TEST(OwnPanels, RefusalsLeaveTheFilesAsTheyWere) {
  expect_refusals_keep_the_files(own_panel("section-without-entry-lf.cfg"), own_panel("utf16-crlf.cfg"), "Radio");
}

TEST(OwnPanels, RemovingAWindowBeforeAGapKeepsEachEntryWithItsSection) {
  expect_each_entry_keeps_its_section(own_panel,
                                      {"gaps-crlf.cfg", "Engine Gauges", "Keystroke", "06", "05", "[Window02]"});
}

// The real panel files (real-g has a [Window18] that no entry names; real-d,
// -e and -f hold only a virtual cockpit; real-h is UTF-16).
TEST(Corpus, TheProbeFindsTheSectionsThatTheFilesHold) {
  SKIP_WITHOUT_REAL_PANELS();
  expect_probe_finds_the_sections(real_panel, {
                                                  {"real-a.cfg", true},
                                                  {"real-b.cfg", true},
                                                  {"real-c.cfg", true},
                                                  {"real-d.cfg", false},
                                                  {"real-e.cfg", false},
                                                  {"real-f.cfg", false},
                                                  {"real-g.cfg", true},
                                                  {"real-h.cfg", true},
                                              });
}

TEST(Corpus, InstallNumbersClearOfEveryWindowAndRemoveGivesTheBytesBack) {
  SKIP_WITHOUT_REAL_PANELS();
  expect_round_trips(real_panel,
                     {{"real-a.cfg", "window21="},
                      {"real-b.cfg", "window18="},
                      {"real-c.cfg", "window17="},
                      {"real-g.cfg", "window19="},
                      {"real-h.cfg", "window11="}},
                     {"real-a.cfg", "real-b.cfg", "real-g.cfg"});
}

TEST(Corpus, RefusalsLeaveTheRealFilesAsTheyWere) {
  SKIP_WITHOUT_REAL_PANELS();
  expect_refusals_keep_the_files(real_panel("real-g.cfg"), real_panel("real-h.cfg"), "Radio");
}

TEST(Corpus, RemovingAWindowBeforeAGapKeepsEachEntryWithItsSection) {
  SKIP_WITHOUT_REAL_PANELS();
  expect_each_entry_keeps_its_section(real_panel, {"real-a.cfg", "STOVL", "Keystroke", "20", "19", "[Window04]"});
}

// Panel files in the shape that users' files have: a titles section with
// gaps, comments and blank lines, window sections in any order, other
// sections around them; CR LF ends (and LF in a copy), so the round trip is
// byte for byte.
std::string generated_panel(std::mt19937& random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Lines lines = {"// generated", ""};
  const bool section_first = pick(0, 1);
  if (section_first) lines.insert(lines.end(), {"[Window00]", "before=1", ""});
  lines.push_back(pick(0, 1) ? "[Window Titles]" : "  [window titles] ; list");
  std::vector<int> numbers;
  if (section_first) numbers.push_back(0);
  for (int n = 1, count = pick(0, 15); n < count; ++n) numbers.push_back(n + (pick(0, 4) == 0 ? 10 : 0));
  for (int number : numbers) {
    lines.push_back((pick(0, 3) ? "window" : "  Window") + std::string(number < 10 ? "0" : "") +
                    std::to_string(number) + "=Title " + std::to_string(number));
    if (pick(0, 5) == 0) lines.push_back("; comment");
  }
  for (int blank = pick(0, 2); blank > 0; --blank) lines.push_back("");
  std::shuffle(numbers.begin(), numbers.end(), random);
  for (int number : numbers) {
    if (section_first && number == 0) continue;
    lines.push_back("[Window" + std::string(number < 10 ? "0" : "") + std::to_string(number) + "]");
    for (int body = pick(0, 4); body > 0; --body) lines.push_back("key" + std::to_string(body) + "=v");
    if (pick(0, 1)) lines.push_back("");
  }
  if (pick(0, 1)) lines.insert(lines.end(), {"[Views]", "VIEW_FORWARD_DIR=0,0,0"});
  return join_lines(lines);
}

TEST(Generated, InstallThenRemoveGivesTheSameBytesAndAtMostOneEmptyLine) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 40; ++round) {
    const std::string crlf = generated_panel(random);
    const std::string lf = with_line_ends(crlf, "\n");
    for (const auto& [original, end] : {std::pair{crlf, "\r\n"}, std::pair{lf, "\n"}}) {
      const std::string once = install_then_remove(original).removed;
      EXPECT_EQ(once, after_one_cycle(original, end)) << original;
      EXPECT_EQ(install_then_remove(once).removed, once) << original;
    }
  }
}

// --- Window files with blocks ------------------------------------------------

namespace blocks {

// The title of a window file's first line.
std::string read_window_title_of(const std::string& window_file) {
  const std::string text = text_of_file(window_file);
  return title_from_first_line(text.substr(0, text.find_first_of("\r\n")));
}

// The three shapes that gauge add-ons' readmes ask for (tests/fixtures/windows).
const char* const kShapes[] = {"windows/ground-service.cfg", "windows/cockpit-lights.cfg", "windows/electrics.cfg"};

// The line end a rewrite gives the lines it writes: the first line's (CR LF
// for a lone CR).
std::string first_line_end(const std::string& text) {
  const std::size_t at = text.find_first_of("\r\n");
  return at != std::string::npos && text[at] == '\n' ? "\n" : "\r\n";
}

// The file with `line` right after its first [Window00] header (in any
// case), as a user adds one by hand; as it is where it has none.
std::string with_hand_line(const std::string& bytes, const std::string& line) {
  const std::string text = text_of_file(bytes);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find_first_of("\r\n", start);
    const std::size_t next = end == std::string::npos ? text.size() : end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    std::string key(trim(std::string_view(text).substr(start, (end == std::string::npos ? text.size() : end) - start)));
    if (start == 0 && key.rfind("\xEF\xBB\xBF", 0) == 0) key.erase(0, 3);
    if (upper(key).rfind("[WINDOW00]", 0) == 0) {
      const std::string line_end = end == std::string::npos ? first_line_end(text) : text.substr(end, next - end);
      const std::string changed = end == std::string::npos ? text + line_end + line
                                                           : text.substr(0, next) + line + line_end + text.substr(next);
      return test::is_utf16_file(bytes) ? test::utf16_file_of(changed) : changed;
    }
    start = next;
  }
  return bytes;
}

// Each shape installed into the panel file, a line added by hand to its
// [Window00] meanwhile, and removed: the bytes as before with that line,
// and the empty line an install and removal leave where the file does not
// end with one; a file without a titles section is refused and kept.
void expect_round_trips(const std::string& what, const std::string& original) {
  for (const char* shape : kShapes) {
    SCOPED_TRACE(what + " with " + shape);
    test::Host host;
    const std::string window_file = sembrix::testing::fixture_file(shape);
    const std::string title = read_window_title_of(window_file);
    host.dir.write("aircraft/a/panel.cfg", original);
    host.dir.write("tivak.cfg", window_file);
    const RewriteOutcome installed = install_window(fs(), host.panel(), title, host.window_file(), {host.temp()});
    if (!check_panel(fs(), host.panel(), "").has_section && !installed.replaced()) {
      EXPECT_EQ(installed.status, RewriteStatus::NoTitlesSection);
      EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), original);
      continue;
    }
    ASSERT_TRUE(installed.replaced()) << installed.reason;
    // Every line recorded stands in the file.
    const std::string text = text_of_file(host.dir.read("aircraft/a/panel.cfg"));
    for (const std::string& line : split_lines(text)) {
      if (const std::optional<AddedLine> record = read_record(line)) {
        EXPECT_NE(text.find(first_line_end(text) + record->line + first_line_end(text)), std::string::npos)
            << record->line;
      }
    }
    host.dir.write("aircraft/a/panel.cfg", with_hand_line(host.dir.read("aircraft/a/panel.cfg"), "hand_made=1"));
    const RewriteOutcome removed = remove_window(fs(), host.panel(), title, {host.temp()});
    ASSERT_TRUE(removed.replaced()) << removed.reason;
    EXPECT_TRUE(removed.notices.empty());
    const std::string expected = with_hand_line(original, "hand_made=1");
    EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), after_one_cycle(expected, first_line_end(text_of_file(expected))));
  }
}

}  // namespace blocks

TEST(OwnPanels, WindowFilesWithBlocksGoInAndComeOutByteForByte) {
  for (const auto& entry :
       std::filesystem::directory_iterator(sembrix::testing::to_path(sembrix::testing::fixture_dir() + "/panels"))) {
    if (entry.path().extension() != ".cfg") continue;
    blocks::expect_round_trips(entry.path().filename().u8string(),
                               sembrix::testing::read_file(entry.path().u8string()));
  }
}

// Every panel file of the demo host, in a copy of it.
TEST(Demo, WindowFilesWithBlocksGoInAndComeOutByteForByte) {
  const std::string demo = sembrix::testing::demo_dir();
  std::size_t panels = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sembrix::testing::to_path(demo))) {
    if (!entry.is_regular_file() || upper(entry.path().filename().u8string()) != "PANEL.CFG") continue;
    ++panels;
    blocks::expect_round_trips(entry.path().u8string(), sembrix::testing::read_file(entry.path().u8string()));
  }
  EXPECT_GE(panels, 6u);
}

// Every real panel file with a [Window00] or a [VCockpit01]: the eight of
// the corpus's top and those of its aircraft folders.
TEST(Corpus, WindowFilesWithBlocksGoInAndComeOutByteForByte) {
  SKIP_WITHOUT_REAL_PANELS();
  std::size_t panels = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(sembrix::testing::to_path(sembrix::testing::corpus_dir()))) {
    const std::string name = upper(entry.path().filename().u8string());
    if (!entry.is_regular_file() || (name != "PANEL.CFG" && name.rfind("REAL-", 0) != 0)) continue;
    const std::string bytes = sembrix::testing::read_file(entry.path().u8string());
    const std::string text = upper(text_of_file(bytes));
    if (text.find("[WINDOW00]") == std::string::npos && text.find("[VCOCKPIT01]") == std::string::npos) continue;
    ++panels;
    blocks::expect_round_trips(entry.path().u8string(), bytes);
  }
  EXPECT_GE(panels, 20u);
}

}  // namespace
}  // namespace sembrix::panelcfg
