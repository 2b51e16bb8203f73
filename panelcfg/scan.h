// The folder scan and the window probe: which panel files below a folder
// have a window titles section, and which of them hold the window.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

using platform::ErrorCode;
using platform::FileSystem;

// The panel file that the folder really holds: "panel.cfg" itself where it
// exists, else its first case variant (the file the scan lists); the
// folder's panel_path when there is neither.
std::string existing_panel_file(FileSystem& fs, const std::string& folder);
// The name of the panel file that the open folder holds, found as above;
// kPanelFileName when there is none.
std::string existing_panel_name(platform::Folder& folder);

struct ProbeResult {
  // The file has a window titles section that is not its last line.
  bool has_section = false;
  // A window entry of the title stands in that section.
  bool installed = false;
};

// Reads the file up to the end of its first window titles section. The path
// names the panel file as the caller built it; where no file of exactly that
// name exists, a case variant in the same folder is read.
ProbeResult check_panel(FileSystem& fs, const std::string& path, std::string_view title);
// The same for the panel file of `folder`, a folder below the current one,
// read through the folder's handle as a rewrite reads it (open_below_host):
// nothing is read through a link below the scan root. No section where the
// folder cannot be opened so.
ProbeResult check_panel_below(FileSystem& fs, const std::string& folder, std::string_view title);

// Searches the folder and every folder below it, depth first, each folder's
// entries in the order of Windows' own file system (names compared without
// regard to case, names.h) on every system, and hands each usable panel
// file's list entry to `append` as it is found: "# " or two blanks, then the
// folder path. The folder itself is opened as named (a scan root may be a
// link); every folder below it is entered through its parent's handle
// without following a link. Each panel file found is probed by `probe`,
// given the files of its folder (FolderFiles, through the folder's handle)
// and its name there. Each folder that cannot be opened or read is handed
// to `unreadable` with the reason, and the scan goes on.
using PanelProbe = std::function<ProbeResult(FileSystem& folder, const std::string& name)>;
using UnreadableFolder = std::function<void(const std::string& folder, const std::string& reason)>;
void find_panels(FileSystem& fs, const std::string& folder, const PanelProbe& probe,
                 const std::function<void(std::string entry)>& append, const UnreadableFolder& unreadable = {});
// The same, each file probed by check_panel() for `title`.
void find_panels(FileSystem& fs, const std::string& folder, std::string_view title,
                 const std::function<void(std::string entry)>& append, const UnreadableFolder& unreadable = {});

}  // namespace sembrix::panelcfg
