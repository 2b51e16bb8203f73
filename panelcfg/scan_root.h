// Where a host keeps its aircraft: the folders of the current folder that
// the scan starts from.
#pragma once

#include <string>
#include <vector>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

// The host's folder "aircraft" where it has one, and its folder
// "SimObjects" where it has one, in that order, each found whatever its
// letter case and named as the folder is stored; empty when the current
// folder holds neither.
std::vector<std::string> scan_roots(platform::FileSystem& fs);

}  // namespace sembrix::panelcfg
