// The Windows folders a host reads its settings and add-ons from: the
// user's roaming and local application data, the machine's program data and
// the user's documents, and how a path that a Windows program wrote
// ("D:\Add-ons\Cub") is found on this system. On Windows they are the
// system's own; on Linux they are those of the Wine prefix the host folder
// lies in (its drive_c beside its dosdevices), Windows paths mapped through
// the prefix's drive links; without a prefix there are none.
#pragma once

#include <string>
#include <vector>

namespace sembrix::platform {

// A drive letter of a Wine prefix and the folder it leads to.
struct DriveFolder {
  char letter = 0;     // lower case, 'a' to 'z'
  std::string folder;  // as this system names it, without a separator at its end
};

struct KnownFolders {
  // The host folder as a full path of this system.
  std::string host_folder;
  // Each empty when it is not there.
  std::string app_data;        // %APPDATA%: the user's roaming application data
  std::string local_app_data;  // %LOCALAPPDATA%: the user's local application data
  std::string program_data;    // %ProgramData%
  std::string documents;       // the user's Documents
  // True where Windows paths are this system's own (on Windows); false
  // where they are mapped through `drives` (a Wine prefix on Linux).
  bool windows_paths_native = false;
  // The drives of the prefix, where they are mapped.
  std::vector<DriveFolder> drives;

  // True when the host runs on Windows or in a Wine prefix, so that it has
  // settings of its own to read.
  bool any() const { return windows_paths_native || !drives.empty(); }
};

// The folders of the Windows that the host at `host_folder` (a path of
// this system, "." for the current folder) runs in.
KnownFolders known_folders(const std::string& host_folder);

}  // namespace sembrix::platform
