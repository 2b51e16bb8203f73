// The PNG writer read back by Qt's own PNG reader, an implementation of the
// format that shares no code with it.
#include "tools/png_file.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

namespace sembrix::tools {
namespace {

TEST(Crc32, GivesTheFormatsCheckValues) {
  const std::string check = "123456789";
  const auto* bytes = reinterpret_cast<const unsigned char*>(check.data());
  EXPECT_EQ(crc32(bytes, check.size()), 0xCBF43926u);
  EXPECT_EQ(crc32(nullptr, 0), 0u);
  // Carried on from a first part, the same as over the whole.
  EXPECT_EQ(crc32(bytes + 4, check.size() - 4, crc32(bytes, 4)), 0xCBF43926u);
}

TEST(PngFromRgb, ReadsBackPixelForPixel) {
  struct Case {
    const char* what;
    int width, height;
  };
  const Case cases[] = {
      {"one pixel", 1, 1},
      {"a few rows in one stored block", 7, 5},
      // 1 + 3 * 300 bytes a row, 80 rows: more than the 65535 bytes a stored block holds.
      {"rows over two stored blocks", 300, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> rgb;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        rgb.push_back(static_cast<unsigned char>(x * 7 + y));
        rgb.push_back(static_cast<unsigned char>(y * 13));
        rgb.push_back(static_cast<unsigned char>(255 - x));
      }
    const std::string bytes = png_from_rgb(c.width, c.height, rgb);
    QImage image;
    ASSERT_TRUE(
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG"));
    ASSERT_EQ(image.width(), c.width);
    ASSERT_EQ(image.height(), c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const std::size_t at = 3 * (static_cast<std::size_t>(y) * c.width + x);
        ASSERT_EQ(image.pixel(x, y), qRgb(rgb[at], rgb[at + 1], rgb[at + 2])) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace sembrix::tools
