// The folders of the current folder below which a host keeps its aircraft:
// where the scan starts.
#pragma once

#include <string>
#include <vector>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

// The two names a scan root has, in the order they are scanned.
inline constexpr const char* kAircraftRoot = "aircraft";
inline constexpr const char* kSimObjectsRoot = "SimObjects";

// The host's scan roots in the current folder, named as they are on disk:
// its `aircraft` folder, its `SimObjects` folder, or both (`aircraft`
// first), each found whatever its letter case; empty when it has neither.
std::vector<std::string> scan_roots(platform::FileSystem& fs);

}  // namespace sembrix::panelcfg
