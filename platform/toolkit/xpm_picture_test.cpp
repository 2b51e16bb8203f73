#include "platform/toolkit/xpm_picture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sembrix::toolkit {
namespace {

TEST(ReadXpm, ReadsThePaletteAndEveryPixel) {
  const char* const xpm[] = {"3 2 3 1", "  c None", ". c #FF8000", "# c #00ff10", " .#", "## "};
  const XpmPicture picture = read_xpm(xpm);
  ASSERT_EQ(picture.width, 3);
  ASSERT_EQ(picture.height, 2);
  ASSERT_EQ(picture.palette.size(), 3u);
  EXPECT_TRUE(picture.palette[0].transparent);
  EXPECT_FALSE(picture.palette[1].transparent);
  EXPECT_EQ(picture.palette[1].r, 0xFF);
  EXPECT_EQ(picture.palette[1].g, 0x80);
  EXPECT_EQ(picture.palette[1].b, 0x00);
  EXPECT_EQ(picture.palette[2].g, 0xFF);
  EXPECT_EQ(picture.palette[2].b, 0x10);
  EXPECT_EQ(picture.pixels, (std::vector<int>{0, 1, 2, 2, 2, 0}));
  EXPECT_EQ(picture.at(1, 0).r, 0xFF);
  EXPECT_TRUE(picture.at(2, 1).transparent);
}

TEST(ReadXpm, RefusesLinesItCannotRead) {
  const char* const two_chars[] = {"2 1 1 2", "aa c #000000", "aaaa"};
  const char* const no_size[] = {"0 1 1 1", "a c #000000", ""};
  const char* const colour_by_name[] = {"2 1 1 1", "a c red", "aa"};
  const char* const no_c_value[] = {"2 1 1 1", "a #000000", "aa"};
  const char* const unknown_pixel[] = {"2 1 1 1", "a c #000000", "ab"};
  const char* const short_row[] = {"2 1 1 1", "a c #000000", "a"};
  const char* const no_header[] = {"a picture"};
  for (const char* const* xpm : {two_chars, no_size, colour_by_name, no_c_value, unknown_pixel, short_row, no_header})
    EXPECT_THROW(read_xpm(xpm), std::invalid_argument) << xpm[0];
  EXPECT_THROW(read_xpm(nullptr), std::invalid_argument);
}

TEST(ReadXpm, TheSizeAloneReadsOnlyTheFirstLine) {
  const char* const header_only[] = {"16 8 4 1"};
  const XpmSize size = read_xpm_size(header_only);
  EXPECT_EQ(size.width, 16);
  EXPECT_EQ(size.height, 8);
  EXPECT_EQ(size.colours, 4);
}

}  // namespace
}  // namespace sembrix::toolkit
