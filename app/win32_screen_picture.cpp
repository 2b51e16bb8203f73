// sembrix-screen-picture FILE.png [WINDOW-CLASS]: saves what the screen
// shows as a PNG file, once a window of that class (if one is named) has
// been shown for a moment; it waits for it up to 60 seconds. Run beside
// Sembrix.exe under Wine on a virtual X display, it shows what a Windows
// user sees of the window.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Waits for a window if a class is named, copies the whole screen through GDI into memory, and
// writes it out as an uncompressed PNG. Pixels go from a 32-bit bitmap to packed RGB rows, then
// into a zlib stream of stored blocks, wrapped in length-prefixed chunks with checksums. The image
// must be complete in memory before encoding, since each length is written ahead of its data. Exit
// codes are 2 for wrong usage and 1 for failure.
std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Most significant byte first, as PNG wants: 800 is 0x320 and comes out as 00 00 03 20.
void put32(std::string& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so both are joined before crc32
  // runs.
  const std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

// RGB rows as a PNG with stored (uncompressed) deflate blocks: no library needed.
std::string png(int width, int height, const std::vector<unsigned char>& rgb) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    // Every row starts with its filter byte; 0 means the bytes are stored as they are.
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(&rgb[static_cast<std::size_t>(y) * width * 3]),
               static_cast<std::size_t>(width) * 3);
  }
  std::string z = "\x78\x01";
  // A stored block holds at most 65535 bytes. For 800 by 600, raw is 600 * 2401 = 1440600 bytes:
  // 21 full blocks and a last one of 64365. Testing for at == 0 still gives empty data its one
  // final block.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n >= raw.size();
    z += static_cast<char>(last ? 1 : 0);
    // Length, then its complement, both low byte first, unlike put32: 65535 gives FF FF 00 00.
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, at, n);
    at += n;
    if (last) break;
  }
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    // Adler-32 of the unpacked bytes, not of the blocks. Reducing at each step keeps both sums far
    // from overflow.
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, (b << 16) | a);
  std::string header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  // The length is passed because the zero bytes would otherwise end the string. 8 bits per
  // channel, colour type 2 (RGB), no interlacing.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string out = "\x89PNG\r\n\x1a\n";
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", "");
  return out;
}

}  // namespace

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
  // A negative height puts the top row first, the order png() expects.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  // With 4 bytes a pixel the rows need no padding, so one running index reaches every pixel.
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  // GDI may batch drawing calls; the copy must be finished before bits is read directly.
  GdiFlush();
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  const auto* pixels = static_cast<const unsigned char*>(bits);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    // The bitmap stores blue, green, red and an unused byte; PNG wants red first.
    rgb[3 * i] = pixels[4 * i + 2];
    rgb[3 * i + 1] = pixels[4 * i + 1];
    rgb[3 * i + 2] = pixels[4 * i];
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  const std::string bytes = png(width, height, rgb);
  FILE* file = std::fopen(argv[1], "wb");
  if (!file) return 1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose runs first, so the file is closed even after a short write, and a failed final flush
  // also counts as failure.
  return std::fclose(file) == 0 && written ? 0 : 1;
}
