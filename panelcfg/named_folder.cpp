#include "panelcfg/named_folder.h"

#include <memory>
#include <vector>

#include "panelcfg/names.h"
#include "panelcfg/panel_file.h"
#include "panelcfg/rewrite.h"
#include "panelcfg/scan.h"

namespace sembrix::panelcfg {
namespace {

using platform::ErrorCode;
using platform::FolderEntry;

bool is_absolute(const std::string& path) {
  if (!path.empty() && platform::is_path_separator(path[0])) return true;
#if defined(_WIN32)
  if (path.size() >= 2 && path[1] == ':') return true;  // a drive, with or without its root
#endif
  return false;
}

// The folder's names from the current folder on, "." and ".." taken away as
// they read; empty when a ".." leaves the current folder.
std::vector<std::string> resolved_names(const std::string& folder) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= folder.size()) {
    std::size_t cut = folder.find_first_of(platform::kPathSeparators, start);
    if (cut == std::string::npos) cut = folder.size();
    const std::string name = folder.substr(start, cut - start);
    start = cut + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (names.empty()) return {};
      names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  return names;
}

}  // namespace

NamedFolder check_named_folder(platform::FileSystem& fs, std::string_view root, const std::string& folder) {
  NamedFolder result;
  const std::vector<std::string> names = is_absolute(folder) ? std::vector<std::string>() : resolved_names(folder);
  if (names.size() < 2 || !same_name_ignoring_case(names[0], root)) return result;
  result.below_root = true;

  // Each folder below the root is entered through its parent's handle and
  // must be a folder of its own: a link (or a junction) is never followed,
  // as the scan never enters one, wherever it leads.
  std::string path(root);
  std::unique_ptr<platform::Folder> at;
  if (ErrorCode code = fs.open_folder(path, at)) {
    result.reason = fs.describe(code);
    return result;
  }
  for (std::size_t i = 1; i < names.size(); ++i) {
    std::vector<FolderEntry> entries;
    if (ErrorCode code = at->list(entries)) {
      result.reason = fs.describe(code);
      return result;
    }
    // Found as every name is found: as written, else in another letter case.
    const FolderEntry* found = find_entry(entries, names[i], [](const FolderEntry&) { return true; });
    if (found == nullptr) {
      result.reason = "no such folder";
      return result;
    }
    path += platform::kPathSeparator;
    path += found->name;
    std::unique_ptr<platform::Folder> next;
    if (ErrorCode code = at->open_folder(found->name, platform::Links::NotFollowed, next)) {
      result.failed_at = path;
      result.reason = fs.describe(code);
      result.link = code == platform::kIsLink;
      return result;
    }
    at = std::move(next);
  }
  result.folder = path;

  // The panel file, found as a rewrite finds it, through the folder's
  // handle; only a regular file will do.
  const std::string name = existing_panel_name(*at);
  std::unique_ptr<platform::ReadFile> opened;
  if (ErrorCode code = at->open_read(name, platform::Links::Followed, opened)) {
    result.reason = fs.is_not_found(code) ? "no panel file" : file_failure(fs, name, code);
    return result;
  }
  opened->close();
  return result;
}

}  // namespace sembrix::panelcfg
