// The plain Win32 backend of the window toolkit. The program reaches it
// through toolkit::create_application alone; only the backend, the Win32
// window tests and their driver (app/testing/) see this header, and the
// window itself sees platform/toolkit/toolkit.h alone.
#pragma once

#include "platform/win32/windows_api.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/scaling.h"
#include "platform/toolkit/toolkit.h"
#include "platform/win32/wide_text.h"  // widen and narrow, for the backend and its tests

namespace sembrix::win32 {

using Options = toolkit::ScreenOptions;

// The application object of this process.
std::unique_ptr<toolkit::Application> make_application(const Options& options = {});

// The window behind a form or a control of this backend; nullptr for one
// that has none (the file-open dialog).
HWND window_of(toolkit::Control& control);

// Gives one message to the window the way the backend's event loop does:
// the keyboard of the main form's dialog navigation (Tab, Enter, Space)
// first, then the window procedure. Tests deliver user input through here.
void deliver(const MSG& message);

// An icon of the picture of an XPM image (one character a pixel, colours as
// #RRGGBB or None); nullptr for lines it cannot read.
HICON icon_from_xpm(const char* const* xpm);

}  // namespace sembrix::win32
