#include "panelcfg/format/rules.h"

#include <gtest/gtest.h>

namespace sembrix::panelcfg {
namespace {

TEST(NumberValue, ReadsShortTextsAsTheFilesWriteThem) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"05", 5}, {"12", 12}, {"5=", 5},  {"1]", 1}, {" 7", 7}, {"-3", -3}, {"=G", 0},
      {"IT", 0}, {"-x", 0},  {"$A", 10}, {"", 0},   {"+4", 4}, {"$f", 15}, {"-3x", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(number_value(c.text), c.value) << "'" << c.text << "'";
}

TEST(TwoDigits, WritesEveryWindowNumberAsTwoCharacters) {
  EXPECT_EQ(two_digits(0), "00");
  EXPECT_EQ(two_digits(7), "07");
  EXPECT_EQ(two_digits(42), "42");
  EXPECT_EQ(two_digits(99), "99");
}

TEST(LineKey, TrimsControlBytesOnly) {
  EXPECT_EQ(line_key(" \t[Window Titles] ;c\r\x1a"), "[Window Titles] ;c");
  EXPECT_EQ(line_key("\x01\x1f caf\xC3\xA9 \x7f"), "caf\xC3\xA9 \x7f");  // 127 and up stay
  EXPECT_EQ(line_key("\xEF\xBB\xBF[window titles]", true), "[window titles]");
  EXPECT_EQ(line_key("\xEF\xBB\xBF[window titles]", false), "\xEF\xBB\xBF[window titles]");
  EXPECT_EQ(line_key(" \t "), "");
  EXPECT_EQ(upper("abz{\xC3\xA9`AZ"), "ABZ{\xC3\xA9`AZ");
}

TEST(Recognition, HeaderSectionStartAndEntries) {
  EXPECT_TRUE(is_titles_header(line_key("  [window titles] // comment")));
  EXPECT_TRUE(is_titles_header(line_key("[WINDOW TITLES]")));
  EXPECT_FALSE(is_titles_header(line_key("[W\xC3\xADndow Titles]")));
  EXPECT_FALSE(is_titles_header(line_key("[WindowTitles]")));
  EXPECT_TRUE(is_section_start(line_key("   [Views]")));
  EXPECT_FALSE(is_section_start(line_key("x[Views]")));
  EXPECT_TRUE(is_window_entry(line_key("  Window05=x")));
}

// Where each line stands: the first window titles section is one place, a
// later one another; a window section's number as its header carries it,
// in either form; the lines before any header stand in none.
TEST(SectionWalk, FollowsTheSectionsAsTheirHeadersStart) {
  const struct {
    const char* line;
    bool starts;
    bool first_titles, titles;
    int section, header;  // -1 for none
  } lines[] = {
      {"[Window01]", true, false, false, 1, 1},  // before any titles section
      {"k=v", false, false, false, 1, 1},
      {" [window titles] ; list", true, true, true, -1, -1},
      {"window00=Main", false, true, true, -1, -1},
      {"[Window00]", true, false, false, 0, 0},
      {"[Window Titles]", true, false, true, -1, -1},  // a second one
      {"[Window05x]", true, false, false, 5, -1},
      {"[VCockpit01]", true, false, false, -1, -1},
      {"[Window100]", true, false, false, -1, -1},
  };
  SectionWalk walk;
  EXPECT_FALSE(walk.found_titles());
  for (const auto& l : lines) {
    EXPECT_EQ(walk.see(line_key(l.line)), l.starts) << l.line;
    EXPECT_EQ(walk.in_first_titles(), l.first_titles) << l.line;
    EXPECT_EQ(walk.in_titles(), l.titles) << l.line;
    EXPECT_EQ(walk.outside_titles(), !l.titles) << l.line;
    EXPECT_EQ(walk.window_section().value_or(-1), l.section) << l.line;
    EXPECT_EQ(walk.window_header().value_or(-1), l.header) << l.line;
  }
  EXPECT_TRUE(walk.found_titles());
}

// The whole title, as the hosts read it: after the number, blanks, "=" and
// blanks, to the line's end without its blanks; never a title that only
// begins another.
TEST(TitleRule, TheWholeTitleOfAnEntryIsTheWindowOfTheTitle) {
  const struct {
    const char* line;
    const char* title;
    bool matches;
  } cases[] = {
      {"window02=Clock", "Clock", true},
      {"Window05=clock", "CLOCK", true},  // a to z in any case
      {"window02=Clock   ", "Clock", true},
      {"window02 = Clock", "Clock", true},
      {"Window00 = WX Advantage Radar", "WX Advantage Radar", true},
      {"window02=\tClock", "Clock", true},
      {"  window02 =Clock", "Clock", true},
      {"window02=Clock", " Clock ", true},  // the title trimmed too
      {"Window05=clock face", "Clock", false},
      {"window01=GPS500", "GPS", false},
      {"window02=GPSXv8", "GPS", false},
      {"window04=Radio Stack", "Radio", false},
      {"window00=Main Panel", "m", false},
      {"window02=Clo", "Clock", false},
      {"window02=Clock Panel", "Clock  Panel", false},
      {"window2=Clock", "Clock", false},  // no two-digit number
      {"window123=Clock", "Clock", false},
      {"window02x=Clock", "Clock", false},  // another key
      {"window02 Clock", "Clock", false},   // no "="
      {"window02=Clock", "", false},
      {"window02=", "", false},
      {"window02=\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", false},  // accents are not folded
      {"windax02=Clock", "Clock", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_title_entry(line_key(c.line), upper(trim(c.title))), c.matches) << c.line << " / '" << c.title << "'";
    EXPECT_EQ(TitleRule(c.title).is_title_entry(line_key(c.line)), c.matches) << c.line << " / '" << c.title << "'";
  }
  EXPECT_EQ(entry_title(line_key("Window03 =  Radio Stack  ")), std::optional<std::string_view>("Radio Stack"));
  EXPECT_EQ(entry_title(line_key("Window03=")), std::optional<std::string_view>(""));
  EXPECT_EQ(entry_title(line_key("Window3=Radio")), std::nullopt);
}

// The first line of a window section that an install wrote: "//" and the
// title, or the title of the window definition file in use.
TEST(TitleRule, TheInstallMarkNamesTheTitleOrTheWindowFilesTitle) {
  const struct {
    const char* line;
    const char* title;
    const char* file_title;
    bool marks;
  } cases[] = {
      {"//GPS", "GPS", "", true},
      {"// gps ", "GPS", "", true},
      {"//Clock", "Fuel Planner", "Clock", true},
      {"//GPS500", "GPS", "", false},
      {"// GPS", "GPS500", "", false},
      {"/GPS", "GPS", "", false},
      {"file=gps.bmp", "GPS", "GPS", false},
      {"//", "GPS", "", false},
      {"//Clock", "", "Clock", false},  // no title, no window
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TitleRule(c.title, c.file_title).is_install_mark(line_key(c.line)), c.marks)
        << c.line << " / " << c.title;
  }
}

TEST(WindowNumbers, OnlyTwoDigitsAfterWindowCarryANumber) {
  const struct {
    const char* line;
    std::optional<int> entry, section;
  } cases[] = {
      {"window03=x", 3, std::nullopt},
      {"  WINDOW19=x", 19, std::nullopt},
      {"window5=x", std::nullopt, std::nullopt},
      {"window123=x", std::nullopt, std::nullopt},
      {"window0", std::nullopt, std::nullopt},
      {"[Window07]", std::nullopt, 7},
      {" [window12] ; old", std::nullopt, 12},
      {"[Window7]", std::nullopt, std::nullopt},
      {"[Window100]", std::nullopt, std::nullopt},
      {"[Window Titles]", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string_view key = line_key(c.line);
    EXPECT_EQ(entry_number(key), c.entry) << c.line;
    EXPECT_EQ(section_number(key), c.section) << c.line;
  }
}

// What the engine writes for a window reads back as that window, for every
// number it may write, and only for those.
TEST(WindowLines, WhatIsWrittenReadsBackAsTheSameNumber) {
  for (int n = 0; n <= kHighestWindowNumber; ++n) {
    const std::string entry = window_entry_line(n, "Clock");
    EXPECT_EQ(entry_number(line_key(entry)), n) << entry;
    EXPECT_EQ(entry_number_in_use(entry), n) << entry;
    EXPECT_EQ(entry_title(line_key(entry)), std::optional<std::string_view>("Clock")) << entry;
    EXPECT_EQ(window_entry_line(n, "Clock"), window_entry_name(n) + "=Clock");
    const std::string header = window_section_header(n);
    EXPECT_EQ(window_header_number(line_key(header)), n) << header;
  }
  EXPECT_EQ(window_entry_line(7, "Clock"), "window07=Clock");
  EXPECT_EQ(window_section_header(7), "[Window07]");
  EXPECT_EQ(entry_number_in_use("  window5=x"), 5);
  for (const auto& [number, valid] : {std::pair{-1, false}, {0, true}, {99, true}, {100, false}}) {
    EXPECT_EQ(is_window_number(number), valid) << number;
  }
}

TEST(WithNumber, ReplacesOnlyTheTwoNumberBytes) {
  EXPECT_EQ(with_number("  window12 = Some Title", 11), "  window11 = Some Title");
  EXPECT_EQ(with_number("\t[wInDoW10] ; x", 9), "\t[wInDoW09] ; x");
  EXPECT_EQ(with_number("[Window02]", 1), "[Window01]");
}

TEST(WindowFileLines, ALineThatStartsASectionIsOne) {
  EXPECT_TRUE(is_section_line("[Window00]", false));
  EXPECT_TRUE(is_section_line("  [Window Titles]", false));
  EXPECT_TRUE(is_section_line("\xEF\xBB\xBF[Views]", true));
  EXPECT_FALSE(is_section_line("// [Window00]", false));
  EXPECT_FALSE(is_section_line("file=[a].bmp", false));
}

TEST(WindowFileTitle, TakesTheTextAfterTwoSlashesTrimmed) {
  const struct {
    const char* line;
    const char* title;
  } cases[] = {
      {"//  Clock Panel ", "Clock Panel"},
      {"//\tClock\x01", "Clock"},
      {"//", ""},
      {"//   ", ""},
      {" //Clock", ""},
      {"/Clock", ""},
      {"//a  b", "a  b"},
  };
  for (const auto& c : cases) EXPECT_EQ(title_from_first_line(c.line), c.title) << c.line;
}

}  // namespace
}  // namespace sembrix::panelcfg
