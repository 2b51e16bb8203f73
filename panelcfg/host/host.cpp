/*
 * Tells which simulator the current folder holds and names the folders that depend on Prepar3D's
 * version. The first executable found decides, tried in the order Prepar3D, FSX, FS2004. Only
 * Prepar3D gets a version, and the digits in the folder's name count only when the executable
 * yields none.
 */
#include "panelcfg/host/host.h"

#include <cctype>
#include <vector>

#include "panelcfg/host/exe_version.h"
#include "panelcfg/format/host_names.h"
#include "panelcfg/format/names.h"

namespace sembrix::panelcfg {

std::string prepar3d_settings_folder(int version) { return "Lockheed Martin\\Prepar3D v" + std::to_string(version); }

std::string prepar3d_documents_folder(int version) {
  if (version == 3) return "Prepar3D v3 Files\\add-ons";
  return "Prepar3D v" + std::to_string(version) + " Add-ons";
}

int version_in_name(const std::string& name) {
  // Runs backwards so that the last fitting "v" wins; one without digits is passed over, so
  // "Prepar3D v5 vista" still gives 5. An empty name skips the loop.
  for (std::size_t at = name.size(); at-- > 0;) {
    if ((name[at] != 'v' && name[at] != 'V') || (at > 0 && name[at - 1] != ' ')) continue;
    std::size_t end = at + 1;
    int version = 0;
    // The bound keeps the number from overflowing: "v12345" stops at 1234.
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])) && version < 1000)
      version = version * 10 + (name[end++] - '0');
    if (end > at + 1) return version;
  }
  return 0;
}

Host identify_host(platform::FileSystem& fs, const std::string& host_folder) {
  std::vector<platform::FolderEntry> entries;
  fs.list_folder(".", entries);
  auto is_file = [](const platform::FolderEntry& entry) { return entry.kind == platform::EntryKind::File; };
  Host host;
  if (const platform::FolderEntry* exe = find_entry(entries, kPrepar3DExecutable, is_file)) {
    host.kind = HostKind::Prepar3D;
    host.executable = exe->name;
    // Without a separator, find_last_of gives npos and adding 1 wraps to 0, so the whole text is
    // the name.
    const std::string last = host_folder.substr(host_folder.find_last_of(platform::kPathSeparators) + 1);
    host.version = executable_major_version(fs, exe->name).value_or(0);
    if (host.version == 0) host.version = version_in_name(last);
  } else if (const platform::FolderEntry* exe = find_entry(entries, kFsxExecutable, is_file)) {
    host.kind = HostKind::Fsx;
    host.executable = exe->name;
    host.steam_edition = find_entry(entries, kSteamLibrary, is_file) != nullptr;
  } else if (const platform::FolderEntry* exe = find_entry(entries, kFs9Executable, is_file)) {
    host.kind = HostKind::Fs9;
    host.executable = exe->name;
  }
  return host;
}

}  // namespace sembrix::panelcfg
