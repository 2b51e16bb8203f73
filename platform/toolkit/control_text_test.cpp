#include "platform/toolkit/control_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sembrix::toolkit {
namespace {

TEST(ListEntries, KeepsTheBytesAndRefusesAnIndexItDoesNotHave) {
  ListEntries list;
  const std::string windows_1252 = "  aircraft/Caf\xE9";  // not UTF-8
  list.append(windows_1252);
  list.append("# aircraft/b");
  list.append("  aircraft/c");
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.at(0), windows_1252);
  list.set(1, "  aircraft/b");
  EXPECT_EQ(list.at(1), "  aircraft/b");
  EXPECT_EQ(list.at(2), "  aircraft/c");
  for (int outside : {-1, 3, 100}) {
    SCOPED_TRACE(outside);
    EXPECT_THROW(list.check(outside), ListIndexError);
    EXPECT_THROW(list.at(outside), ListIndexError);
    EXPECT_THROW(list.set(outside, "x"), ListIndexError);
  }
  EXPECT_EQ(list.count(), 3);
  list.clear();
  EXPECT_TRUE(list.empty());
  try {
    list.at(0);
    FAIL() << "read an entry of an empty list";
  } catch (const ListIndexError& error) {
    EXPECT_EQ(std::string(error.what()), "List index out of bounds.");
  }
}

TEST(SetText, GivesTheProgramsBytesWhileTheBoxShowsThemUnchanged) {
  // What a box shows of bytes: every byte that is not ASCII as '?'.
  auto shown_as = [](const std::string& bytes) {
    std::string shown = bytes;
    for (char& c : shown)
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return shown;
  };
  auto to_utf8 = [](const std::string& shown) { return "(" + shown + ")"; };
  SetText<std::string> text;
  EXPECT_EQ(text.text("", to_utf8), "");  // nothing set, nothing shown
  const std::string title = "Fuel \xE9 Planner";
  text.set(title, shown_as(title));
  EXPECT_EQ(text.shown(), "Fuel ? Planner");
  EXPECT_EQ(text.text("Fuel ? Planner", to_utf8), title);
  // The user changed it: what the box shows.
  EXPECT_EQ(text.text("Fuel ? Planners", to_utf8), "(Fuel ? Planners)");
  // Changed back to what was set, the bytes are the program's again.
  EXPECT_EQ(text.text("Fuel ? Planner", to_utf8), title);
}

}  // namespace
}  // namespace sembrix::toolkit
