// How the POSIX launcher finds an editor and starts it.
#pragma once

#include <string>
#include <vector>

#include "platform/editor/editor_launcher.h"

namespace sembrix::platform {

// The command that opens `path`: the user's own editor where one of
// `chosen` (the values of $VISUAL and $EDITOR, in that order; empty ones
// passed over) names a program that can run, a path or a name in the
// folders of `search_path` (a PATH value), followed by its words (split at
// blanks, no shell) and the path; else the first known editor found there,
// with the path as its only argument or with none; where no editor is
// found, the desktop's opener on the path, and nothing for an empty
// document. The first element is the program's full path; empty when there
// is nothing to start.
std::vector<std::string> editor_command(const std::string& search_path, const std::string& path,
                                        const std::vector<std::string>& chosen = {});

// Starts the command as a process of its own session, without a shell,
// and returns once the program runs or has failed to; true when it runs.
// An empty command starts nothing and gives false.
bool start_detached(const std::vector<std::string>& command);

}  // namespace sembrix::platform
