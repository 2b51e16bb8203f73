// A machine with a host on it, for the tests of hosts that read their
// add-on folders from the Windows folders.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/fs/file_system.h"
#include "platform/known_folders/known_folders.h"
#include "tests/support/temp_dir.h"

namespace sembrix::testing {

inline const bool kWindows = platform::kPathSeparator == '\\';

// A machine with a host on it and two drives, C: and D:. On Windows they
// are folders under a temporary folder, named by their real paths; on Linux
// a Wine prefix (drive_c beside dosdevices, whose c: and d: lead to the
// drives), named in the settings by Windows paths that the prefix maps.
// Paths are given as "C:/Program Files/...".
class Machine {
 public:
  Machine() : root_(std::filesystem::canonical(std::filesystem::u8path(dir_.path())).u8string()) {
    if (kWindows) {
      c_ = root_ + "\\c";
      d_ = root_ + "\\d";
    } else {
      c_ = root_ + "/prefix/drive_c";
      d_ = root_ + "/second-drive";
      std::filesystem::create_directories(std::filesystem::u8path(root_ + "/prefix/dosdevices"));
      std::filesystem::create_directory_symlink("../drive_c", std::filesystem::u8path(root_ + "/prefix/dosdevices/c:"));
      std::filesystem::create_directory_symlink(std::filesystem::u8path(d_),
                                                std::filesystem::u8path(root_ + "/prefix/dosdevices/d:"));
    }
    std::filesystem::create_directories(std::filesystem::u8path(c_ + "/ProgramData"));
    std::filesystem::create_directories(std::filesystem::u8path(c_ + "/users/pilot/AppData/Roaming"));
    std::filesystem::create_directories(std::filesystem::u8path(c_ + "/users/pilot/AppData/Local"));
    std::filesystem::create_directories(std::filesystem::u8path(c_ + "/users/pilot/Documents"));
    std::filesystem::create_directories(std::filesystem::u8path(d_));
  }

  // The folder that holds the machine's drives (and, on Linux, its prefix).
  const std::string& root() const { return root_; }
  // The path as this system names it.
  std::string native(std::string_view path) const {
    std::string rest(path.substr(2));
    return platform::with_native_separators((path[0] == 'C' ? c_ : d_) + rest);
  }
  // The path as the host's settings write it.
  std::string windows(std::string_view path) const {
    if (kWindows) return native(path);
    std::string written(path);
    for (char& c : written)
      if (c == '/') c = '\\';
    return written;
  }
  void write(std::string_view path, std::string_view bytes) const { write_file(make(path), bytes); }
  void folder(std::string_view path) const {
    std::filesystem::create_directories(std::filesystem::u8path(native(path)));
  }

  // The folders the host at `host` reads: on Linux as the prefix shows
  // them, on Windows made here (the system's own lie elsewhere).
  platform::KnownFolders known(std::string_view host) const {
    if (!kWindows) return platform::known_folders(native(host));
    platform::KnownFolders known;
    known.host_folder = native(host);
    known.program_data = native("C:/ProgramData");
    known.app_data = native("C:/users/pilot/AppData/Roaming");
    known.local_app_data = native("C:/users/pilot/AppData/Local");
    known.documents = native("C:/users/pilot/Documents");
    known.windows_paths_native = true;
    return known;
  }

 private:
  std::string make(std::string_view path) const {
    const std::string at = native(path);
    std::filesystem::create_directories(std::filesystem::u8path(at).parent_path());
    return at;
  }

  TempDir dir_;
  std::string root_, c_, d_;
};

}  // namespace sembrix::testing
