#include "panelcfg/scan_root.h"

#include "panelcfg/names.h"

namespace sembrix::panelcfg {

std::vector<std::string> scan_roots(platform::FileSystem& fs) {
  std::vector<platform::FolderEntry> entries;
  fs.list_folder(".", entries);
  // A folder, or a link that leads to one (the scan starts there all the
  // same, as it would at a root named by its path).
  auto is_folder = [&fs](const platform::FolderEntry& entry) {
    if (entry.kind == platform::EntryKind::Folder) return true;
    std::vector<platform::FolderEntry> inside;
    return entry.kind == platform::EntryKind::Other && fs.list_folder(entry.name, inside) == 0;
  };
  std::vector<std::string> roots;
  for (const char* name : {kAircraftRoot, kSimObjectsRoot}) {
    if (const platform::FolderEntry* root = find_entry(entries, name, is_folder)) roots.push_back(root->name);
  }
  return roots;
}

}  // namespace sembrix::panelcfg
