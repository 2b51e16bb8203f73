// Which host application the host folder holds: told from its executable,
// and for Prepar3D its major version, on which the folders of its settings
// and add-ons depend.
#pragma once

#include <string>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

enum class HostKind { Unknown, Fs9, Fsx, Prepar3D };

struct Host {
  HostKind kind = HostKind::Unknown;
  // The executable as it is named in the host folder; empty for Unknown.
  std::string executable;
  // Prepar3D's major version (0 where it cannot be told); 0 for the others.
  int version = 0;
  // FSX: the Steam edition, which keeps its settings apart (FSX-SE).
  bool steam_edition = false;
};

// The host in the current folder: fs9.exe, fsx.exe or Prepar3D.exe in any
// letter case. Prepar3D's version comes from its executable's version
// resource, else from the host folder's name (`Prepar3D v5`), the last name
// of `host_folder`. FSX is the Steam edition where steam_api.dll stands
// beside fsx.exe.
Host identify_host(platform::FileSystem& fs, const std::string& host_folder);

// The version a folder name tells: the number after its last "v" that
// follows a blank or starts the name ("Prepar3D v5" is 5); 0 when none.
int version_in_name(const std::string& name);

}  // namespace sembrix::panelcfg
