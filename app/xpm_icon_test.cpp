#include "app/xpm_icon.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <stdexcept>

#include "app/sembrix_icon.h"
#include "tests/support/temp_dir.h"

namespace sembrix::app {
namespace {

QImage argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

TEST(WindowsIcon, ShowsTheSamePictureAsTheLinuxIcon) {
  const std::string ico = ico_from_xpm(kMainIcon);
  const QImage read = argb(QImage::fromData(QByteArray(ico.data(), static_cast<int>(ico.size())), "ICO"));
  const QImage picture = argb(QPixmap(kMainIcon).toImage());
  ASSERT_EQ(read.size(), QSize(32, 32));
  int transparent = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb want = picture.pixel(x, y), got = read.pixel(x, y);
      ASSERT_EQ(qAlpha(got), qAlpha(want)) << x << "," << y;
      if (qAlpha(want) == 0) {
        ++transparent;
        continue;
      }
      ASSERT_EQ(qRgb(qRed(got), qGreen(got), qBlue(got)), qRgb(qRed(want), qGreen(want), qBlue(want))) << x << "," << y;
    }
  }
  EXPECT_GT(transparent, 0);
}

TEST(WindowsIcon, TheProgramsIconFileIsUpToDate) {
  // Written by sembrix-make-icon; the Windows build takes it as it is.
  EXPECT_EQ(sembrix::testing::read_file(SEMBRIX_ICON_FILE), ico_from_xpm(kMainIcon));
}

TEST(WindowsIcon, RefusesPicturesItCannotHold) {
  const char* const wrong_size[] = {"16 16 1 1", "  c None"};
  const char* const two_chars[] = {"32 32 1 2", "   c None"};
  const char* const no_rgb[] = {"32 32 1 1", "  c red"};
  for (const char* const* xpm : {wrong_size, two_chars, no_rgb})
    EXPECT_THROW(ico_from_xpm(xpm), std::invalid_argument) << xpm[0];
}

}  // namespace
}  // namespace sembrix::app
