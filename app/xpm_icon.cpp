#include "app/xpm_icon.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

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

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool transparent = false;
};

Colour parse_colour(const char* line) {
  // "<char> c <value>"
  const char* value = std::strstr(line + 1, " c ");
  if (!value) throw std::invalid_argument("XPM colour without a c value");
  value += 3;
  while (*value == ' ') ++value;
  Colour colour;
  if (std::strcmp(value, "None") == 0 || std::strcmp(value, "none") == 0) {
    colour.transparent = true;
    return colour;
  }
  unsigned r = 0, g = 0, b = 0;
  if (std::sscanf(value, "#%2x%2x%2x", &r, &g, &b) != 3) throw std::invalid_argument("XPM colour not #RRGGBB");
  colour.r = static_cast<std::uint8_t>(r);
  colour.g = static_cast<std::uint8_t>(g);
  colour.b = static_cast<std::uint8_t>(b);
  return colour;
}

}  // namespace

std::string ico_from_xpm(const char* const* xpm) {
  int width = 0, height = 0, colours = 0, per_pixel = 0;
  if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &per_pixel) != 4 || width != kSide ||
      height != kSide || colours < 1 || colours > 16 || per_pixel != 1)
    throw std::invalid_argument("The icon must be 32 x 32 pixels in at most 16 colours, one character each");

  std::vector<Colour> palette;
  std::map<char, int> index;
  for (int i = 0; i < colours; ++i) {
    const char* line = xpm[1 + i];
    index[line[0]] = i;
    palette.push_back(parse_colour(line));
  }
  palette.resize(16);

  const int row_bytes = kSide / 2;                // 4 bits a pixel
  const int mask_row_bytes = 4;                   // 1 bit a pixel, rows of whole 32-bit words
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
  for (const Colour& c : palette) {
    out += static_cast<char>(c.b);
    out += static_cast<char>(c.g);
    out += static_cast<char>(c.r);
    out += '\0';
  }
  auto pixel = [&](int x, int y) {
    const char* row = xpm[1 + colours + y];
    if (std::strlen(row) < static_cast<std::size_t>(kSide)) throw std::invalid_argument("XPM row too short");
    const auto found = index.find(row[x]);
    if (found == index.end()) throw std::invalid_argument("XPM pixel of no colour");
    return found->second;
  };
  for (int y = kSide - 1; y >= 0; --y) {
    for (int x = 0; x < kSide; x += 2) {
      auto nibble = [&](int px) { return palette[static_cast<std::size_t>(pixel(px, y))].transparent ? 0 : pixel(px, y); };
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
