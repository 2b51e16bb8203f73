// The stored layout of the main window: its settings and every control
// with its place, size, text, font, settings, tab order and events.
#pragma once

#include "platform/toolkit/toolkit.h"

namespace sembrix::app {

const toolkit::FormSpec& main_form_layout();

}  // namespace sembrix::app
