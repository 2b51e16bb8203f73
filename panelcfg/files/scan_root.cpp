#include "panelcfg/files/scan_root.h"

#include "panelcfg/format/names.h"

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

namespace {

bool is_absolute(const std::string& path) {
  if (!path.empty() && platform::is_path_separator(path[0])) return true;
  return platform::begins_with_drive(path);
}

// The part of `path` below `host_path`, or false when it does not lie below it.
bool below(const std::string& host_path, const std::string& path, std::string& rest) {
  if (host_path.empty() || host_path == ".") {
    if (is_absolute(path)) return false;
    rest = path;
    return true;
  }
  if (path.size() <= host_path.size() || path.compare(0, host_path.size(), host_path) != 0) return false;
  if (!platform::is_path_separator(path[host_path.size()]) && !platform::is_path_separator(host_path.back()))
    return false;
  rest = path.substr(host_path.size());
  return true;
}

// Opens the names of `rest` one below the other from `at`: the first as
// `first` says, every later one without following a link.
platform::ErrorCode open_names_below(platform::Folder& at_start, const std::string& rest, platform::Links first,
                                     std::unique_ptr<platform::Folder>& folder) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t cut = rest.find_first_of(platform::kPathSeparators, start);
    if (cut == std::string::npos) cut = rest.size();
    std::string name = rest.substr(start, cut - start);
    start = cut + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") return platform::kNotFolder;  // never made by a scan, resolved in a named folder
    names.push_back(std::move(name));
  }
  platform::Folder* at = &at_start;
  std::unique_ptr<platform::Folder> opened;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const platform::Links links = i == 0 ? first : platform::Links::NotFollowed;
    std::unique_ptr<platform::Folder> next;
    if (platform::ErrorCode code = at->open_folder(names[i], links, next)) return code;
    opened = std::move(next);
    at = opened.get();
  }
  folder = std::move(opened);
  return 0;
}

}  // namespace

platform::ErrorCode open_below_host(platform::FileSystem& fs, platform::Folder& host, const std::string& host_path,
                                    const std::string& path, std::unique_ptr<platform::Folder>& folder,
                                    const std::vector<std::string>& add_on_roots) {
  folder.reset();
  std::string rest;
  if (!below(host_path, path, rest)) {
    // Below an add-on root: the root as named (it may be a link, as a scan
    // root may), every name below it entered without following a link.
    for (const std::string& root : add_on_roots) {
      if (!is_absolute(root) || !below(root, path, rest)) continue;
      std::unique_ptr<platform::Folder> opened_root;
      if (platform::ErrorCode code = fs.open_folder(root, opened_root)) return code;
      if (platform::ErrorCode code = open_names_below(*opened_root, rest, platform::Links::NotFollowed, folder))
        return code;
      if (!folder) folder = std::move(opened_root);
      return 0;
    }
    return fs.open_folder(path, folder);
  }
  if (platform::ErrorCode code = open_names_below(host, rest, platform::Links::Followed, folder)) return code;
  if (!folder) return fs.open_folder(host_path, folder);
  return 0;
}

}  // namespace sembrix::panelcfg
