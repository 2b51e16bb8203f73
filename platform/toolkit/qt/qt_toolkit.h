// The Qt 6 Widgets backend of the window toolkit. Only the program entry,
// the render tool and the tests see this header; the window itself sees
// platform/toolkit/toolkit.h alone.
#pragma once

#include <memory>
#include <optional>

#include "platform/toolkit/scaling.h"
#include "platform/toolkit/toolkit.h"

class QWidget;

namespace sembrix::qt {

struct Options {
  // Stands in for the primary screen's width, so that tests and the render
  // tool can lay the window out for any screen.
  std::optional<int> screen_width;
  // Stands in for the work area of the screen the window opens on.
  std::optional<toolkit::Bounds> work_area;
};

// An application object over the QApplication that exists already.
std::unique_ptr<toolkit::Application> make_application(const Options& options = {});

// The widget behind a form or a control of this backend.
QWidget* widget_of(toolkit::Control& control);

}  // namespace sembrix::qt
