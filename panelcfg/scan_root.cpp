#include "panelcfg/scan_root.h"

#include <string_view>

namespace sembrix::panelcfg {

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace

std::vector<std::string> scan_roots(platform::FileSystem& fs) {
  std::vector<platform::FolderEntry> entries;
  fs.list_folder(".", entries);
  std::vector<std::string> roots;
  for (const char* wanted : {"aircraft", "SimObjects"}) {
    // The name itself where it is stored so, else its first case variant.
    std::string found;
    for (const platform::FolderEntry& entry : entries) {
      if (entry.kind != platform::EntryKind::Folder || !same_ignoring_case(entry.name, wanted)) continue;
      if (found.empty() || entry.name == wanted) found = entry.name;
    }
    if (!found.empty()) roots.push_back(found);
  }
  return roots;
}

}  // namespace sembrix::panelcfg
