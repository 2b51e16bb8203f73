// The application icon: 32 x 32 pixels in 16 colours.
#pragma once

#include "app/sembrix.xpm"

namespace sembrix::app {

inline const char* const* const kMainIcon = sembrix_xpm;

}  // namespace sembrix::app
