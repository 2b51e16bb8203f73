#include "panelcfg/rules.h"

#include <gtest/gtest.h>

namespace sembrix::panelcfg {
namespace {

TEST(NumberValue, ReadsShortTextsAsTheFilesWriteThem) {
  const struct { const char* text; int value; } cases[] = {
      {"05", 5}, {"12", 12}, {"5=", 5}, {"1]", 1}, {" 7", 7}, {"-3", -3}, {"=G", 0},
      {"IT", 0}, {"-x", 0}, {"$A", 10}, {"", 0}, {"+4", 4}, {"$f", 15}, {"-3x", 3},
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

TEST(TitleRule, MatchesAsTheProbeAndRemovalSeeIt) {
  const struct { const char* line; const char* title; bool matches; } cases[] = {
      {"window02=Clock", "Clock", true},
      {"Window05=clock face", "Clock", true},  // a prefix, case folded
      {"window02=Clock   ", "Clock", true},
      {"window02=Clo", "Clock", false},
      {"window2=Clock", "Clock", false},
      {"window02 = Clock", "Clock", false},
      {"window02= Clock", "Clock", false},
      {"window02=Clock", "Clock ", false},      // a title with a blank at its end
      {"window02=Clock", "", false},
      {"window02=\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", false},  // accents are not folded
      {"windax02=Clock", "Clock", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entry_matches_title(line_key(c.line), upper(c.title)), c.matches)
        << c.line << " / '" << c.title << "'";
  }
  // Only an entry that carries a window number can be removed, so only such
  // an entry is the window of the title.
  EXPECT_TRUE(is_title_entry(line_key("Window05=clock face"), "CLOCK"));
  EXPECT_TRUE(entry_matches_title(line_key("window1 =Clock"), "CLOCK"));
  EXPECT_FALSE(is_title_entry(line_key("window1 =Clock"), "CLOCK"));
  EXPECT_TRUE(entry_title_equals(line_key("window04=radio  "), "RADIO"));
  EXPECT_FALSE(entry_title_equals(line_key("window04=Radio Stack"), "RADIO"));
}

TEST(WindowNumbers, OnlyTwoDigitsAfterWindowCarryANumber) {
  const struct { const char* line; std::optional<int> entry, section; } cases[] = {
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

TEST(WithNumber, ReplacesOnlyTheTwoNumberBytes) {
  EXPECT_EQ(with_number("  window12 = Some Title", 11), "  window11 = Some Title");
  EXPECT_EQ(with_number("\t[wInDoW10] ; x", 9), "\t[wInDoW09] ; x");
  EXPECT_EQ(with_number("[Window02]", 1), "[Window01]");
}

TEST(WindowFileTitle, TakesTheTextAfterTwoSlashesTrimmed) {
  const struct { const char* line; const char* title; } cases[] = {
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
