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

namespace {

bool is_absolute(const std::string& path) {
  if (!path.empty() && platform::is_path_separator(path[0])) return true;
  return path.size() >= 2 && path[1] == ':';  // a drive on Windows; no POSIX folder path has one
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

}  // namespace

platform::ErrorCode open_below_host(platform::FileSystem& fs, platform::Folder& host, const std::string& host_path,
                                    const std::string& path, std::unique_ptr<platform::Folder>& folder) {
  folder.reset();
  std::string rest;
  if (!below(host_path, path, rest)) return fs.open_folder(path, folder);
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
  platform::Folder* at = &host;
  std::unique_ptr<platform::Folder> opened;
  if (names.empty()) return fs.open_folder(host_path, folder);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const platform::Links links = i == 0 ? platform::Links::Followed : platform::Links::NotFollowed;
    std::unique_ptr<platform::Folder> next;
    if (platform::ErrorCode code = at->open_folder(names[i], links, next)) return code;
    opened = std::move(next);
    at = opened.get();
  }
  folder = std::move(opened);
  return 0;
}

}  // namespace sembrix::panelcfg
