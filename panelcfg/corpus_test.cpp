// Real panel files and generated ones: installing and then removing the
// window gives back the same bytes, followed by one empty line where the file
// did not already end with one; more such cycles change nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "panelcfg/panel_ops.h"
#include "panelcfg/test_helpers.h"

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

// The file's bytes as one install and remove give them back: with an empty
// line added where its last line is not blank, in the file's line end.
std::string after_one_cycle(const std::string& original, const std::string& end) {
  const Lines lines = split_lines(text_of_file(original));
  const bool ends_blank =
      !lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos;
  if (ends_blank) return original;
  const bool utf16 = original.rfind("\xFF\xFE", 0) == 0;
  return utf16 ? test::utf16_file_of(text_of_file(original) + end) : original + end;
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

TEST(Corpus, TheProbeFindsTheSectionsThatTheFilesHold) {
  test::Host host;
  const struct { const char* file; bool has_section; } cases[] = {
      {"real-a.cfg", true},  {"real-b.cfg", true},  {"real-c.cfg", true},
      {"real-d.cfg", false}, {"real-e.cfg", false}, {"real-f.cfg", false},
      {"real-g.cfg", true},  {"real-h.cfg", true},
  };
  for (const auto& c : cases) {
    host.dir.write("aircraft/a/panel.cfg", sembrix::testing::corpus_file(c.file));
    EXPECT_EQ(check_panel(fs(), host.panel(), "").has_section, c.has_section) << c.file;
  }
}

// Install numbers the window above every number in use, entries and window
// sections alike (real-g has a [Window18] that no entry names); removing it
// gives back the file's bytes (and an empty line where it did not end with
// one), with LF or CR LF ends and in UTF-16 too; a second cycle gives back
// the bytes of the first.
TEST(Corpus, InstallNumbersClearOfEveryWindowAndRemoveGivesTheBytesBack) {
  const struct { const char* file; const char* entry; } cases[] = {
      {"real-a.cfg", "window21="}, {"real-b.cfg", "window18="}, {"real-c.cfg", "window17="},
      {"real-g.cfg", "window19="}, {"real-h.cfg", "window11="},
  };
  for (const auto& c : cases) {
    for (const std::string end : {"\r\n", "\n"}) {
      const std::string what = std::string(c.file) + (end == "\n" ? ", LF" : ", CR LF");
      const std::string original = with_line_ends(sembrix::testing::corpus_file(c.file), end);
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
  // The corpus files as published come back byte for byte too.
  for (const char* file : {"real-a.cfg", "real-b.cfg", "real-g.cfg"}) {
    const std::string original = sembrix::testing::corpus_file(file);
    const std::string end = original.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    EXPECT_EQ(install_then_remove(original).removed, after_one_cycle(original, end)) << file;
  }
}

TEST(Corpus, RefusalsLeaveTheRealFilesAsTheyWere) {
  test::Host host;
  host.dir.write("tivak.cfg", kWindowFile);
  // real-g with one more window section, numbered 99: no number is left.
  const std::string full = sembrix::testing::corpus_file("real-g.cfg") + "[Window99]\nicon=1\n";
  host.dir.write("aircraft/a/panel.cfg", full);
  EXPECT_EQ(install_window(fs(), host.panel(), kTitle, host.window_file(), {host.temp()}).status,
            RewriteStatus::NumberPastLimit);
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), full);
  // real-h cut short by one byte is no UTF-16 text: not listed, never changed.
  std::string cut = sembrix::testing::corpus_file("real-h.cfg");
  cut.pop_back();
  host.dir.write("aircraft/a/panel.cfg", cut);
  EXPECT_FALSE(check_panel(fs(), host.panel(), "").has_section);
  EXPECT_EQ(install_window(fs(), host.panel(), kTitle, host.window_file(), {host.temp()}).status,
            RewriteStatus::NotText);
  EXPECT_EQ(remove_window(fs(), host.panel(), "Radio", {host.temp()}).status, RewriteStatus::NotText);
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), cut);
}

TEST(Corpus, RemovingAWindowBeforeAGapKeepsEachEntryWithItsSection) {
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", sembrix::testing::corpus_file("real-a.cfg"));
  const Lines before = split_lines(host.dir.read("aircraft/a/panel.cfg"));
  ASSERT_TRUE(remove_window(fs(), host.panel(), "STOVL", {host.temp()}).replaced());
  const Lines after = split_lines(host.dir.read("aircraft/a/panel.cfg"));
  auto has = [](const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has(before, "Window20=Keystroke"));
  EXPECT_TRUE(has(after, "Window19=Keystroke"));
  EXPECT_FALSE(has(after, "Window20=Keystroke"));
  EXPECT_FALSE(has(after, "[Window20]"));
  // The body that followed [Window20] now follows [Window19].
  auto body_after = [](const Lines& lines, const std::string& header) {
    auto at = std::find(lines.begin(), lines.end(), header);
    return at == lines.end() ? std::string() : *(at + 1);
  };
  EXPECT_EQ(body_after(after, "[Window19]"), body_after(before, "[Window20]"));
  EXPECT_EQ(body_after(after, "[Window04]"), body_after(before, "[Window04]"));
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

}  // namespace
}  // namespace sembrix::panelcfg
