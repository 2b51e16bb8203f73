// sembrix-make-png-icon FILE.png [SIZE]: writes the application icon as a
// PNG for the desktop's icon theme, from the same picture as the window's
// icon: as drawn (32 x 32), or SIZE x SIZE, each pixel of the picture a
// square of pixels where SIZE is a multiple of its size, smoothed where not.
#include <cstdio>
#include <cstdlib>

#include <QImage>

#include "app/sembrix_icon.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: sembrix-make-png-icon FILE.png [SIZE]\n");
    return 2;
  }
  QImage icon(sembrix::app::kMainIcon);
  if (argc == 3) {
    const int size = std::atoi(argv[2]);
    if (size < 1 || size > 1024) {
      std::fprintf(stderr, "sembrix-make-png-icon: no size %s\n", argv[2]);
      return 2;
    }
    const bool whole = size % icon.width() == 0;
    icon = icon.convertToFormat(QImage::Format_ARGB32)
               .scaled(size, size, Qt::IgnoreAspectRatio, whole ? Qt::FastTransformation : Qt::SmoothTransformation);
  }
  if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "sembrix-make-png-icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
