// What the window program is asked for on its command line: the window, on
// the host's main folder where one is given, or its help or its version,
// which it answers before any window is made.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sembrix::app {

struct StartRequest {
  enum class Kind { Window, Help, Version, Error };
  Kind kind = Kind::Window;
  std::optional<std::string> host_folder;  // for the window
  std::string error;                       // for an error: what is wrong
};

// `--help` (`-h`) and `--version` answer wherever they stand; `--` ends the
// options, so that a folder whose name begins with "-" can be given; one
// folder at most.
StartRequest parse_start(const std::vector<std::string>& args);

// The help, every line within 80 columns.
std::string help_text();
// "sembrix VERSION".
std::string version_text();

// The exit codes: done, and an argument that is wrong.
inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = 2;

}  // namespace sembrix::app
