// The folders of the current folder below which a host keeps its aircraft:
// where the scan starts.
#pragma once

#include <string>
#include <vector>

#include "panelcfg/format/file_names.h"
#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

// The host's scan roots in the current folder, named as they are on disk:
// its `aircraft` folder, its `SimObjects` folder (file_names.h), or both (`aircraft`
// first), each found whatever its letter case; empty when it has neither.
std::vector<std::string> scan_roots(platform::FileSystem& fs);

// Opens the folder `path` below the host folder `host` (opened from
// `host_path`): its first name below the host, the scan root, may be a link
// (as the scan starts at one), and every name below that is entered without
// following a link (kIsLink) and must be a folder (kNotFolder), so that the
// folder opened lies inside the scan root whatever stands on its path. A
// path that does not lie below `host_path` (an absolute path elsewhere) is
// opened as named; a ".." on the way is refused (kNotFolder).
// A path below one of `add_on_roots` (the host's add-on roots that are full
// paths, add_on_roots.h) is opened from that root in the same way: the root
// as named, every name below it without following a link.
platform::ErrorCode open_below_host(platform::FileSystem& fs, platform::Folder& host, const std::string& host_path,
                                    const std::string& path, std::unique_ptr<platform::Folder>& folder,
                                    const std::vector<std::string>& add_on_roots = {});

}  // namespace sembrix::panelcfg
