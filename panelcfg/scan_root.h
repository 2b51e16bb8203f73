// The folders of the current folder below which a host keeps its aircraft:
// where the scan starts.
#pragma once

#include <string>
#include <vector>

#include "panelcfg/file_names.h"
#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

// The host's scan roots in the current folder, named as they are on disk:
// its `aircraft` folder, its `SimObjects` folder (file_names.h), or both (`aircraft`
// first), each found whatever its letter case; empty when it has neither.
std::vector<std::string> scan_roots(platform::FileSystem& fs);

}  // namespace sembrix::panelcfg
