#include "panelcfg/named_folder.h"

#include <memory>
#include <vector>

#include "panelcfg/host/add_on_roots.h"
#include "panelcfg/format/names.h"
#include "panelcfg/files/panel_file.h"
#include "panelcfg/rewrite/rewrite.h"
#include "panelcfg/scan/scan.h"

namespace sembrix::panelcfg {
namespace {

using platform::ErrorCode;
using platform::FolderEntry;

// A path's names, "." and ".." taken away as they read. From the current
// folder (not `full`), a ".." that leaves it makes them empty; in a full
// path, a ".." at its start (its root, or its drive "C:", the first name)
// stays there.
std::vector<std::string> path_names(const std::string& path, bool full) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t cut = path.find_first_of(platform::kPathSeparators, start);
    if (cut == std::string::npos) cut = path.size();
    const std::string name = path.substr(start, cut - start);
    start = cut + 1;
    if (name.empty() || name == ".") continue;
    if (name != "..") {
      names.push_back(name);
    } else if (!full && names.empty()) {
      return {};
    } else if (!full || names.size() > 1 || (names.size() == 1 && names[0].back() != ':')) {
      names.pop_back();
    }
  }
  return names;
}

// For a root that is a full path (an add-on root): the folder, a full path
// too, as the root followed by the names below it; empty when it does not
// lie below the root.
std::vector<std::string> names_below_full_root(std::string_view root, const std::string& folder) {
  if (!platform::is_full_path(folder)) return {};
  const std::vector<std::string> root_names = path_names(std::string(root), true);
  const std::vector<std::string> names = path_names(folder, true);
  if (names.size() <= root_names.size()) return {};
  for (std::size_t i = 0; i < root_names.size(); ++i)
    if (!same_name_ignoring_case(names[i], root_names[i])) return {};
  std::vector<std::string> below{std::string(root)};
  below.insert(below.end(), names.begin() + static_cast<std::ptrdiff_t>(root_names.size()), names.end());
  return below;
}

// The names after the host folder where the full path `folder` leads
// through it, joined by the platform's separator; empty where it does not.
// Each folder on the way is opened as the system resolves it and compared
// with the host folder by identity, from the path's root down.
std::string below_host_folder(FileSystem& fs, const std::string& folder) {
  std::unique_ptr<platform::Folder> host;
  platform::FileIdentity host_id;
  if (fs.open_folder(".", host) != 0 || host->identity(host_id) != 0) return {};
  const std::vector<std::string> names = path_names(folder, true);
  // The separators before the first name: the root "/", or "\\" of a
  // network path; a drive ("C:") is the first name and takes its root.
  std::string prefix = folder.substr(0, folder.find_first_not_of(platform::kPathSeparators));
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    prefix += names[i];
    prefix += platform::kPathSeparator;
    std::unique_ptr<platform::Folder> at;
    platform::FileIdentity id;
    if (fs.open_folder(prefix, at) != 0 || at->identity(id) != 0 || !id.same_file(host_id)) continue;
    std::string below = names[i + 1];
    for (std::size_t j = i + 2; j < names.size(); ++j) below += platform::kPathSeparator + names[j];
    return below;
  }
  return {};
}

}  // namespace

std::string typed_folder(FileSystem& fs, const platform::KnownFolders& known, const std::string& folder) {
  std::string path = folder;
  if (!known.windows_paths_native && !known.drives.empty() && platform::begins_with_drive(folder)) {
    const FoundPath found = path_from_windows(fs, known, folder, known.host_folder);
    if (!found.path.empty()) path = found.path;
  }
  if (!platform::is_full_path(path)) return folder;
  const std::string below = below_host_folder(fs, path);
  return below.empty() ? path : below;
}

NamedFolder check_named_folder(platform::FileSystem& fs, std::string_view root, const std::string& folder) {
  NamedFolder result;
  const bool full_root = platform::is_full_path(std::string(root));
  const std::vector<std::string> names = full_root                        ? names_below_full_root(root, folder)
                                         : platform::is_full_path(folder) ? std::vector<std::string>()
                                                                          : path_names(folder, false);
  if (names.size() < 2 || (!full_root && !same_name_ignoring_case(names[0], root))) return result;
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
  // handle; only a regular file will do, never a link.
  const std::string name = existing_panel_name(*at);
  std::unique_ptr<platform::ReadFile> opened;
  if (ErrorCode code = at->open_read(name, platform::Links::NotFollowed, opened)) {
    result.reason = fs.is_not_found(code) ? "no panel file" : file_failure(fs, name, code);
    return result;
  }
  opened->close();
  return result;
}

}  // namespace sembrix::panelcfg
