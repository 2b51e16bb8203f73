// The folders outside the host's own `aircraft` and `SimObjects` below
// which the host finds aircraft: those its settings name (FSX's
// SimObjectPaths, Prepar3D's simobjects.cfg) and the SimObjects parts of
// Prepar3D's add-on packages (add-ons.cfg in the program data and the
// roaming and local application data folders, its discovery paths, and the
// packages in the user's Documents). Each rule and where it is documented:
// docs/hosts.md.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "panelcfg/host/host.h"
#include "platform/fs/file_system.h"
#include "platform/known_folders/known_folders.h"

namespace sembrix::panelcfg {

struct HostFolders {
  Host host;
  // The add-on roots in the order the host reads them, each once, none at
  // or below another or below the host's own scan roots: a full path of
  // this system, or a path relative to the host folder where the root lies
  // inside it. Each is taken for what it is, found by its identity, not by
  // its text: never the host folder or a folder above it, never one of the
  // system's own (/proc, /sys, /dev or below them), never a second name of
  // another root (a link to it).
  std::vector<std::string> add_on_roots;
  // What could not be read or is not searched, each naming its file or
  // package and why ("...\add-on.xml: not well-formed XML at line 3: ...");
  // the rest was read all the same.
  std::vector<std::string> reasons;
  // A settings file or an add-on.xml is there but could not be read at all
  // (no regular file, a link, too large, not readable): the add-on roots may
  // miss some, as a list misses a folder it cannot read.
  bool unreadable = false;
};

// The host in the current folder and its add-on roots. An FS9 host, a host
// of no known kind, and a host outside Windows and outside a Wine prefix
// (`known` has no folders) have none; for an FSX or Prepar3D host of that
// last kind, `reasons` says that its settings were not looked for.
HostFolders read_host_folders(platform::FileSystem& fs, const platform::KnownFolders& known);

// The roots a scan of the host searches: its own in the host folder
// (scan_roots), then its add-on roots.
std::vector<std::string> all_scan_roots(platform::FileSystem& fs, const HostFolders& folders);

struct FoundPath {
  std::string path;    // as this system opens it; empty where it cannot be
  std::string reason;  // why not
};

// A path as a host's settings write it ("C:\Add-ons\Cub",
// "SimObjects\Airplanes", bytes that are not UTF-8 read as Windows-1252), as this
// system opens it: a relative path is taken against `relative_to` (a path
// of this system); "." and ".." are resolved. Where Windows paths are not
// native, a drive letter leads to its folder in the prefix and each name
// is found in any letter case; a network path, or a drive the prefix does
// not have, cannot be found.
FoundPath path_from_windows(platform::FileSystem& fs, const platform::KnownFolders& known, std::string_view written,
                            const std::string& relative_to);

}  // namespace sembrix::panelcfg
