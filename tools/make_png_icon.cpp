// sembrix-make-png-icon FILE.png: writes the application icon as a PNG for
// the desktop's icon theme, from the same picture as the window's icon.
#include <cstdio>

#include <QImage>

#include "app/sembrix_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sembrix-make-png-icon FILE.png\n");
    return 2;
  }
  const QImage icon(sembrix::app::kMainIcon);
  if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "sembrix-make-png-icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
