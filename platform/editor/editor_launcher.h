// Starting a text editor as a separate process: on a file, or with an empty
// document. The program does not wait for the editor; it only learns
// whether one could be started.
#pragma once

#include <string>
#include <vector>

namespace sembrix::platform {

class EditorLauncher {
 public:
  virtual ~EditorLauncher() = default;
  // Starts the editor on `path`, relative to the current folder or absolute,
  // passed whole as the editor's one argument; an empty path starts it with
  // an empty document. False when no editor could be started.
  virtual bool start(const std::string& path) = 0;
};

// What the native launcher looks for, in this order: on Windows, Notepad
// alone; elsewhere the user's own editor ($VISUAL, then $EDITOR), the
// desktops' text editors, and the desktop's opener, xdg-open. A message
// that none could be started names them.
const std::vector<std::string>& known_editors();

// The launcher of the machine the program runs on.
EditorLauncher& native_editor_launcher();

}  // namespace sembrix::platform
