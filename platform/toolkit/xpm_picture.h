// Reading a picture in the XPM format as C source gives it: a line of
// "width height colours 1", a line for each colour ("<char> c #RRGGBB" or
// "<char> c None", transparent), then a line of one character a pixel for
// each row. The application icon is kept in this form.
#pragma once

#include <cstdint>
#include <vector>

namespace sembrix::toolkit {

struct XpmColour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool transparent = false;
};

struct XpmPicture {
  int width = 0, height = 0;
  std::vector<XpmColour> palette;  // in the order of the picture's colour lines
  std::vector<int> pixels;         // an index into the palette for each pixel, row by row from the top

  int index(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const XpmColour& at(int x, int y) const { return palette[static_cast<std::size_t>(index(x, y))]; }
};

// The size and the number of colours that the first line gives; throws
// std::invalid_argument for a first line read_xpm refuses. Reads no other
// line, so a picture can be refused for its size before the rest is read.
struct XpmSize {
  int width = 0, height = 0, colours = 0;
};
XpmSize read_xpm_size(const char* const* xpm);

// Throws std::invalid_argument for lines it cannot read: a size that is not
// positive, more than one character a pixel, a colour not given as #RRGGBB
// or None, a row too short or a pixel of no colour.
XpmPicture read_xpm(const char* const* xpm);

}  // namespace sembrix::toolkit
