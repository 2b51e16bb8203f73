#include "panelcfg/files/panel_file.h"

#include <vector>

#include "panelcfg/format/names.h"

namespace sembrix::panelcfg {

using platform::EntryKind;
using platform::FolderEntry;

void split_path(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t cut = path.find_last_of(platform::kPathSeparators);
  if (cut == std::string::npos) {
    folder.clear();
    name = path;
  } else {
    folder = path.substr(0, cut);
    name = path.substr(cut + 1);
  }
}

std::string open_panel_file(LineReader& reader, FileSystem& fs, PendingError& error, const std::string& path) {
  const ErrorCode before = error.take();
  reader.open(path);
  const ErrorCode opened = error.take();
  std::string actual = path;
  if (opened != 0 && fs.is_not_found(opened)) {
    std::string folder, name;
    split_path(path, folder, name);
    std::vector<FolderEntry> entries;
    fs.list_folder(folder.empty() ? "." : folder, entries);
    sort_entries(entries);
    for (const FolderEntry& entry : entries) {
      if (entry.kind == EntryKind::Folder || !same_name_ignoring_case(entry.name, name)) continue;
      const std::string variant = folder.empty() ? entry.name : folder + platform::kPathSeparator + entry.name;
      reader.open(variant);
      if (error.take() == 0) {
        actual = variant;
        error.record(before);
        return actual;
      }
    }
  }
  error.record(before);
  error.record(opened);
  return actual;
}

}  // namespace sembrix::panelcfg
