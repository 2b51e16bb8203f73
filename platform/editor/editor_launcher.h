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

// The editors looked for on the program search path, in this order.
const std::vector<std::string>& known_editors();

// The command that opens `path`: the first known editor found in the
// folders of `search_path` (a PATH value), with the path as its only
// argument or with none; where no editor is found, the desktop's opener on
// the path, and nothing for an empty document. The first element is the
// program's full path; empty when there is nothing to start.
std::vector<std::string> editor_command(const std::string& search_path, const std::string& path);

// Starts the command as a process of its own session, without a shell,
// and returns once the program runs or has failed to; true when it runs.
// An empty command starts nothing and gives false.
bool start_detached(const std::vector<std::string>& command);

// The launcher of the machine the program runs on.
EditorLauncher& native_editor_launcher();

}  // namespace sembrix::platform
