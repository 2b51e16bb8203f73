#include "panelcfg/scan/alias.h"

#include <algorithm>
#include <vector>

#include "panelcfg/format/file_names.h"
#include "panelcfg/files/folder_files.h"
#include "panelcfg/format/names.h"
#include "panelcfg/files/panel_file.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/scan/scan.h"
#include "panelcfg/format/text_file.h"

namespace sembrix::panelcfg {
namespace {

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

// The panel file of `folder`, read through the folder's handle and never
// through a link: whether there is one (a link there counts, so that the
// list says why it is not used), and the alias it names in turn.
struct PanelInFolder {
  bool found = false;
  std::string alias;
};

PanelInFolder panel_in_folder(platform::FileSystem& fs, const std::string& folder) {
  PanelInFolder panel;
  std::unique_ptr<platform::Folder> opened;
  if (fs.open_folder(folder, opened) != 0) return panel;
  FolderFiles files(fs, *opened);
  const std::string name = existing_panel_name(*opened);
  std::unique_ptr<platform::ReadFile> file;
  const platform::ErrorCode code = files.open_read(name, file);
  panel.found = code == 0 || code == platform::kIsLink;
  if (code == 0) {
    file.reset();
    panel.alias = alias_in_panel_file(files, name);
  }
  return panel;
}

// The folder `relative` below `base` ("" for the current folder), each name
// as its folder lists it (found in any case, as Windows finds it); empty
// when a name is in no case there.
std::string folder_as_listed(platform::FileSystem& fs, const std::string& base, std::string_view relative) {
  std::string path = base;
  std::size_t at = 0;
  while (at < relative.size()) {
    const std::size_t end = std::min(relative.find_first_of(platform::kPathSeparators, at), relative.size());
    const std::string name(relative.substr(at, end - at));
    at = end + 1;
    if (name.empty() || name == ".") continue;
    std::vector<platform::FolderEntry> entries;
    if (fs.list_folder(path.empty() ? "." : path, entries) != 0) return {};
    const platform::FolderEntry* entry =
        find_entry(entries, name, [](const platform::FolderEntry& e) { return e.kind == platform::EntryKind::Folder; });
    if (entry == nullptr) return {};
    path = path.empty() ? entry->name : path + platform::kPathSeparator + entry->name;
  }
  return path;
}

}  // namespace

std::string alias_in_panel_file(platform::FileSystem& fs, const std::string& panel_path) {
  PendingError error;
  LineReader reader(fs, error);
  open_panel_file(reader, fs, error, panel_path);
  bool in_fltsim = false, first = true;
  std::string alias;
  while (!reader.at_end()) {
    const std::string_view key = line_key(reader.next_line(), first);
    first = false;
    if (is_section_start(key)) {
      if (in_fltsim) break;
      const std::size_t end = key.find(']');
      in_fltsim = end != std::string_view::npos && same_ignoring_ascii_case(trim(key.substr(1, end - 1)), "FLTSIM");
      continue;
    }
    const std::size_t equals = key.find('=');
    if (in_fltsim && equals != std::string_view::npos &&
        same_ignoring_ascii_case(trim(key.substr(0, equals)), "ALIAS")) {
      alias = std::string(trim(key.substr(equals + 1)));
      break;
    }
  }
  reader.close();
  error.take();
  return alias;
}

std::string aircraft_root_of(const std::string& scan_root, const std::string& panel_folder) {
  if (!same_name_ignoring_case(scan_root, kSimObjectsRoot)) return scan_root;
  // SimObjects\KIND\aircraft\panel: the kind's folder.
  const std::size_t start = scan_root.size() + 1;
  if (panel_folder.size() <= start) return scan_root;
  const std::size_t end = panel_folder.find_first_of(platform::kPathSeparators, start);
  if (end == std::string::npos) return scan_root;
  return panel_folder.substr(0, end);
}

PanelAlias read_panel_alias(platform::FileSystem& fs, const std::string& panel_folder,
                            const std::string& aircraft_root) {
  const std::string written = panel_in_folder(fs, panel_folder).alias;
  if (written.empty()) return {};
  return resolve_panel_alias(fs, written, aircraft_root);
}

PanelAlias resolve_panel_alias(platform::FileSystem& fs, const std::string& written, const std::string& aircraft_root) {
  PanelAlias alias;
  alias.written = written;
  alias.is_alias = true;
  for (const std::string& base : {aircraft_root, std::string()}) {
    const std::string candidate = folder_as_listed(fs, base, alias.written);
    if (candidate.empty()) continue;
    const PanelInFolder panel = panel_in_folder(fs, candidate);
    if (!panel.found) continue;
    if (!panel.alias.empty()) {
      alias.reason = candidate + " is an alias in turn, which the host does not follow";
      return alias;
    }
    alias.target = candidate;
    return alias;
  }
  alias.reason = "no panel file at " + alias.written;
  return alias;
}

}  // namespace sembrix::panelcfg
