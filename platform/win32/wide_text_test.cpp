/*
 * Checks that UTF-8 strings come back unchanged from widen followed by narrow.
 */
#include "platform/win32/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sembrix::win32 {
namespace {

TEST(Win32Text, WidenAndNarrowRoundTrip) {
  // Empty, ASCII, one two-byte and two three-byte sequences.
  for (const std::string text : {"", "tivak.cfg", "Fuel \xC3\xA9 Planner", "\xE6\x97\xA5\xE6\x9C\xAC"})
    EXPECT_EQ(narrow(widen(text)), text);
}

}  // namespace
}  // namespace sembrix::win32
