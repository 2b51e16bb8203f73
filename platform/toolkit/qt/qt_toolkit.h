// The Qt 6 Widgets backend of the window toolkit. The program reaches it
// through toolkit::create_application alone; only the backend, the render
// tool, the Qt window tests and their driver (app/testing/) see this
// header, and the window itself sees platform/toolkit/toolkit.h alone.
#pragma once

#include <memory>
#include <optional>

#include "platform/toolkit/scaling.h"
#include "platform/toolkit/toolkit.h"

class QWidget;

namespace sembrix::qt {

using Options = toolkit::ScreenOptions;

// An application object over the QApplication that exists already.
std::unique_ptr<toolkit::Application> make_application(const Options& options = {});

// The widget behind a form or a control of this backend.
QWidget* widget_of(toolkit::Control& control);

}  // namespace sembrix::qt
