// The application icon for Windows: an XPM picture of 32 x 32 pixels in at
// most 16 colours (one of them may be "None", transparent) as the bytes of
// an .ico file with one 4-bit image.
#pragma once

#include <string>

namespace sembrix::app {

// Throws std::invalid_argument for a picture of another size, with more
// than 16 colours or with more than one character per pixel.
std::string ico_from_xpm(const char* const* xpm);

}  // namespace sembrix::app
