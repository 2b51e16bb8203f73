// A folder named by a user, checked before anything in it is rewritten: it
// must be one that a scan from the root could have listed.
#pragma once

#include <string>
#include <string_view>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

struct NamedFolder {
  // The folder lies below the root once "." and ".." are resolved, and
  // every folder on the way down from the root is a folder, not a link.
  bool below_root = false;
  // Why its panel file cannot be rewritten ("no such folder", "no panel
  // file", "panel.cfg: not a regular file"); empty when it can.
  std::string reason;
  // The folder as a scan from the root names it, when below the root.
  std::string folder;
  bool usable() const { return below_root && reason.empty(); }
};

// Checks a folder that a user named ("aircraft/trainer", either separator)
// against the scan root it must lie below ("aircraft", as named on disk):
// only what a scan could list is rewritten. Each name is found as written,
// else in another letter case (find_entry).
NamedFolder check_named_folder(platform::FileSystem& fs, std::string_view root, const std::string& folder);

}  // namespace sembrix::panelcfg
