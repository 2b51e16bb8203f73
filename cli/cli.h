// sembrix-cli: the panel list, installing and removing the window, from the
// command line. It runs from a host's main folder, like the window: the
// aircraft folder and the window definition file are taken relative to the
// current folder.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/known_folders/known_folders.h"
#include "platform/process/elevation.h"

namespace sembrix::cli {

// Exit codes.
inline constexpr int kExitDone = 0;    // every folder changed or skipped
inline constexpr int kExitFailed = 1;  // some folder could not be changed
inline constexpr int kExitUsage = 2;   // the command line was not usable

// Runs one command. `args` are the arguments after the program name. Results
// go to `out`, one line per folder; failures and usage errors to `err`.
// `elevation` tells a refusal for lack of rights, which is said plainly.
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, platform::FileSystem& fs,
            const platform::Elevation& elevation = platform::native_elevation());
// The same for a host that reads its settings from the folders `known`
// (the system's own, platform::known_folders, in the form above).
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, platform::FileSystem& fs,
            const platform::KnownFolders& known, const platform::Elevation& elevation = platform::native_elevation());

// Whether the command prints a patch (a dry run): its bytes, line ends
// included, must reach standard output as written.
bool prints_patch(const std::vector<std::string>& args);

}  // namespace sembrix::cli
