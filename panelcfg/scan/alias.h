// Aircraft that borrow another's panel: a panel file that holds an
// `[fltsim]` section with `alias=FOLDER\panel`. The host finds FOLDER\panel
// below the aircraft root folder first, below the host folder second, and
// never follows an alias that the target names in turn.
#pragma once

#include <string>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

struct PanelAlias {
  // The panel file names another panel.
  bool is_alias = false;
  // The alias as written, trimmed ("trainer\panel").
  std::string written;
  // The panel folder it uses, as this system opens it
  // ("aircraft\trainer\panel"); empty when it cannot be used.
  std::string target;
  // Why not ("no panel file at trainer\panel", "...names an alias in turn").
  std::string reason;
};

// The alias= of the panel file's first [fltsim] section (any case); empty
// when it has none. The file is read as the probe reads it (any case of
// its name, UTF-16 with its mark).
std::string alias_in_panel_file(platform::FileSystem& fs, const std::string& panel_path);

// The folder against which the aliases of panels below a scan root are
// taken first: the scan root itself, but for the host's own `SimObjects`,
// whose aircraft lie one folder deeper (`SimObjects\Airplanes`): there the
// first folder below it on the way to the panel folder.
std::string aircraft_root_of(const std::string& scan_root, const std::string& panel_folder);

// The alias of the panel file in `panel_folder` and the panel it uses:
// taken against `aircraft_root`, then against the host folder (the current
// folder), each name found in any case.
PanelAlias read_panel_alias(platform::FileSystem& fs, const std::string& panel_folder,
                            const std::string& aircraft_root);
// The same for an alias already read (`written`, as alias_in_panel_file
// gives it; not empty).
PanelAlias resolve_panel_alias(platform::FileSystem& fs, const std::string& written, const std::string& aircraft_root);

}  // namespace sembrix::panelcfg
