// Text a window program answers with before it makes any window (its help,
// its version): where the user started it from a terminal or a console, or
// sent its output to a file or a pipe, it goes there; a Windows program
// started from the desktop, which has neither, shows it in a message box.
#pragma once

#include <string>

namespace sembrix::platform {

// Shows the UTF-8 text as said above; `title` heads the message box.
void show_program_text(const std::string& title, const std::string& text);

}  // namespace sembrix::platform
