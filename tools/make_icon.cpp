// sembrix-make-icon FILE.ico: writes the application icon for Windows,
// made from the same picture as the Linux icon.
#include <cstdio>
#include <fstream>

#include "app/sembrix_icon.h"
#include "app/xpm_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sembrix-make-icon FILE.ico\n");
    return 2;
  }
  const std::string bytes = sembrix::app::ico_from_xpm(sembrix::app::kMainIcon);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good() ? 0 : 1;
}
