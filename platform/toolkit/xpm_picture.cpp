#include "platform/toolkit/xpm_picture.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

namespace sembrix::toolkit {

namespace {

XpmColour read_colour(const char* line) {
  // "<char> c <value>"
  const char* value = line ? std::strstr(line + 1, " c ") : nullptr;
  if (!value) throw std::invalid_argument("XPM colour without a c value");
  value += 3;
  while (*value == ' ') ++value;
  XpmColour colour;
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

XpmSize read_xpm_size(const char* const* xpm) {
  XpmSize size;
  int per_pixel = 0;
  if (!xpm || !xpm[0] ||
      std::sscanf(xpm[0], "%d %d %d %d", &size.width, &size.height, &size.colours, &per_pixel) != 4 ||
      size.width <= 0 || size.height <= 0 || size.colours <= 0 || per_pixel != 1)
    throw std::invalid_argument("XPM picture not of a positive size with one character a pixel");
  return size;
}

XpmPicture read_xpm(const char* const* xpm) {
  const XpmSize size = read_xpm_size(xpm);
  XpmPicture picture;
  picture.width = size.width;
  picture.height = size.height;
  const int colours = size.colours;
  std::map<char, int> index;
  for (int i = 0; i < colours; ++i) {
    const char* line = xpm[1 + i];
    picture.palette.push_back(read_colour(line));
    index[line[0]] = i;
  }
  picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const char* row = xpm[1 + colours + y];
    if (!row || std::strlen(row) < static_cast<std::size_t>(picture.width))
      throw std::invalid_argument("XPM row too short");
    for (int x = 0; x < picture.width; ++x) {
      const auto found = index.find(row[x]);
      if (found == index.end()) throw std::invalid_argument("XPM pixel of no colour");
      picture.pixels.push_back(found->second);
    }
  }
  return picture;
}

}  // namespace sembrix::toolkit
