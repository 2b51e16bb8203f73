// sembrix-screen-picture FILE.png [WINDOW-CLASS]: saves what the screen
// shows as a PNG file, once a window of that class (if one is named) has
// been shown for a moment; it waits for it up to 60 seconds. Run beside
// Sembrix.exe under Wine on a virtual X display, it shows what a Windows
// user sees of the window.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/png_file.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: sembrix-screen-picture FILE.png [WINDOW-CLASS]\n");
    return 2;
  }
  if (argc == 3) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, nullptr, 0);
    std::wstring window_class(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, window_class.data(), length);
    HWND window = nullptr;
    for (int tries = 0; tries < 600; ++tries) {
      window = FindWindowW(window_class.c_str(), nullptr);
      if (window && IsWindowVisible(window)) break;
      Sleep(100);
    }
    if (!window) {
      std::fprintf(stderr, "sembrix-screen-picture: no window of class %s came up\n", argv[2]);
      return 1;
    }
    Sleep(1500);  // its first painting
  }
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  GdiFlush();
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  const auto* pixels = static_cast<const unsigned char*>(bits);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    rgb[3 * i] = pixels[4 * i + 2];
    rgb[3 * i + 1] = pixels[4 * i + 1];
    rgb[3 * i + 2] = pixels[4 * i];
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  const std::string bytes = sembrix::tools::png_from_rgb(width, height, rgb);
  FILE* file = std::fopen(argv[1], "wb");
  if (!file) return 1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written ? 0 : 1;
}
