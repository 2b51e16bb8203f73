#include "app/xpm_icon.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/toolkit/xpm_picture.h"

namespace sembrix::app {

namespace {

constexpr int kSide = 32;

void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string ico_from_xpm(const char* const* xpm) {
  const toolkit::XpmSize size = toolkit::read_xpm_size(xpm);
  if (size.width != kSide || size.height != kSide || size.colours > 16)
    throw std::invalid_argument("The icon must be 32 x 32 pixels in at most 16 colours, one character each");
  const toolkit::XpmPicture picture = toolkit::read_xpm(xpm);
  std::vector<toolkit::XpmColour> palette = picture.palette;
  palette.resize(16);

  const int row_bytes = kSide / 2;  // 4 bits a pixel
  const int mask_row_bytes = 4;     // 1 bit a pixel, rows of whole 32-bit words
  const std::uint32_t image_bytes = 40 + 16 * 4 + kSide * row_bytes + kSide * mask_row_bytes;

  std::string out;
  // The directory: one icon image.
  put16(out, 0);
  put16(out, 1);  // an icon
  put16(out, 1);  // one image
  out += static_cast<char>(kSide);
  out += static_cast<char>(kSide);
  out += static_cast<char>(16);  // colours
  out += '\0';
  put16(out, 1);  // planes
  put16(out, 4);  // bits a pixel
  put32(out, image_bytes);
  put32(out, 6 + 16);  // where the image starts

  // The image: a bitmap header (twice the height: colours, then the mask),
  // the palette, the colour rows and the mask rows, bottom row first.
  put32(out, 40);
  put32(out, kSide);
  put32(out, 2 * kSide);
  put16(out, 1);
  put16(out, 4);
  put32(out, 0);  // no compression
  put32(out, kSide * row_bytes + kSide * mask_row_bytes);
  put32(out, 0);
  put32(out, 0);
  put32(out, 16);
  put32(out, 0);
  for (const toolkit::XpmColour& c : palette) {
    out += static_cast<char>(c.b);
    out += static_cast<char>(c.g);
    out += static_cast<char>(c.r);
    out += '\0';
  }
  auto pixel = [&](int x, int y) { return picture.index(x, y); };
  for (int y = kSide - 1; y >= 0; --y) {
    for (int x = 0; x < kSide; x += 2) {
      auto nibble = [&](int px) {
        return palette[static_cast<std::size_t>(pixel(px, y))].transparent ? 0 : pixel(px, y);
      };
      out += static_cast<char>((nibble(x) << 4) | nibble(x + 1));
    }
  }
  for (int y = kSide - 1; y >= 0; --y) {
    for (int byte = 0; byte < mask_row_bytes; ++byte) {
      unsigned bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = byte * 8 + bit;
        if (palette[static_cast<std::size_t>(pixel(x, y))].transparent) bits |= 0x80u >> bit;
      }
      out += static_cast<char>(bits);
    }
  }
  return out;
}

}  // namespace sembrix::app
