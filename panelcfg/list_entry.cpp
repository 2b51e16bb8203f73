#include "panelcfg/list_entry.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "panelcfg/scan/alias.h"
#include "panelcfg/format/file_names.h"
#include "panelcfg/files/folder_files.h"
#include "panelcfg/named_folder.h"
#include "panelcfg/scan/scan.h"
#include "panelcfg/files/scan_root.h"
#include "panelcfg/format/shown_text.h"

namespace sembrix::panelcfg {
namespace {

constexpr std::string_view kAliasArrow = " -> ";

// What the list asks of each panel: the window of the title, and with the
// window file's title, whether the panel's own windows are what marks it.
struct ListProbe {
  std::string_view title;
  std::optional<std::string_view> window_file_title;
  ProbeResult operator()(FileSystem& folder, const std::string& name) const {
    return check_panel(folder, name, title, window_file_title.value_or(std::string_view()),
                       window_file_title.has_value());
  }
};

// The probe of the list: the window probe, and where the file has no
// window titles section, the panel it names instead; and whether a staging
// file stands beside it, looked at by name (never opened) unless the
// folder's listing, made just before, showed none.
ProbeResult listed_probe(FileSystem& folder, const std::string& name, const ListProbe& probe) {
  ProbeResult found = probe(folder, name);
  if (!found.has_section && found.refused.empty()) found.alias = alias_in_panel_file(folder, name);
  for (const char* staging : kStagingNames) {
    if (folder.listed_absent(staging)) continue;
    platform::NameKind kind = platform::NameKind::Other;
    if (folder.look(staging, kind) == 0 && kind != platform::NameKind::Folder) {
      found.staging_left = staging;
      break;
    }
  }
  return found;
}

// A name or a reason as the list shows it.
std::string shown(const std::string& text, ShownIn in) {
  return in == ShownIn::Window ? shown_in_window(text) : shown_name(text);
}

// A folder's name as the list shows it: shown(), and a " -> " in it with its
// ">" escaped, so that it cannot read as an alias's arrow.
std::string shown_folder(const std::string& folder, ShownIn in) {
  std::string text = shown(folder, in);
  for (std::size_t at = text.find(kAliasArrow); at != std::string::npos; at = text.find(kAliasArrow, at + 1))
    text.replace(at + 2, 1, "\\076");
  return text;
}

std::string backslash_reason(const std::string& name) {
  return "the name " + name + " holds a backslash, which no Windows name can; not changed";
}

// Where names may hold a backslash (not on Windows), the first name below
// `root` on the way to `folder` that holds one, else empty: no Windows name
// can, so the host cannot see the folder, and a path that names it is taken
// apart at it (either separator separates folders in a path given), so no
// run could reach it.
std::string name_with_backslash(const std::string& root, const std::string& folder) {
  if (platform::kPathSeparator == '\\' || folder.size() <= root.size()) return {};
  std::size_t start = root.size() + 1;
  while (start < folder.size()) {
    const std::size_t end = std::min(folder.find(platform::kPathSeparator, start), folder.size());
    const std::string name = folder.substr(start, end - start);
    if (name.find('\\') != std::string::npos) return name;
    start = end + 1;
  }
  return {};
}

std::string roots_text(const std::vector<std::string>& roots) {
  std::string text;
  // {"aircraft", "SimObjects"} gives "aircraft or SimObjects".
  for (const std::string& root : roots) text += (text.empty() ? "" : " or ") + root;
  return text;
}

// Makes `entry`, whose panel file names `written` and which lies below
// `root`, an alias entry: the panel it uses where the list could show that
// panel itself, else why not.
void take_alias(FileSystem& fs, const std::vector<std::string>& roots, const std::vector<std::string>& add_on_roots,
                const std::string& root, const std::string& written, const ListProbe& probe, ListEntry& entry) {
  entry.alias = true;
  const PanelAlias found = resolve_panel_alias(fs, written, aircraft_root_of(root, entry.folder));
  if (found.target.empty()) {
    entry.alias_reason = found.reason;
    return;
  }
  for (const std::string& scan_root : roots) {
    const NamedFolder checked = check_named_folder(fs, scan_root, found.target);
    if (!checked.below_root) continue;
    if (checked.link) {
      entry.alias_reason = checked.failed_at + " is a link; not followed";
    } else if (!checked.failed_at.empty()) {
      entry.alias_reason = checked.failed_at + ": " + checked.reason;
    } else if (!checked.usable()) {
      entry.alias_reason = found.target + ": " + checked.reason;
    } else if (const std::string name = name_with_backslash(scan_root, checked.folder); !name.empty()) {
      entry.alias_reason = checked.folder + ": " + backslash_reason(name);
    } else {
      const ProbeResult found =
          check_panel_below(fs, checked.folder, probe.title, probe.window_file_title.value_or(std::string_view()),
                            probe.window_file_title.has_value(), add_on_roots);
      if (found.has_section) {
        entry.alias_target = checked.folder;
        entry.alias_target = checked.folder;
        entry.installed = found.installed;
        entry.own = found.own;
      } else if (!found.refused.empty()) {
        entry.alias_reason = checked.folder + ": " + found.refused;
      } else {
        entry.alias_reason = checked.folder + " has no window titles section";
      }
    }
    return;
  }
  entry.alias_reason = found.target + " is not below " + roots_text(roots);
}

}  // namespace

std::string list_entry_text(const ListEntry& entry, ShownIn in) {
  std::string text = entry.installed ? "# " : "  ";
  text += shown_folder(entry.folder, in);
  if (!entry.alias) return entry.reason.empty() ? text : text + " (" + shown(entry.reason, in) + ")";
  text += kAliasArrow;
  text += entry.alias_target.empty() ? "(" + shown(entry.alias_reason, in) + ")" : shown_folder(entry.alias_target, in);
  return text;
}

std::string staging_left_notice(const ListEntry& entry) {
  return entry.staging_left + " is left from a run that was stopped; the next install or remove removes it";
}

void find_panels(FileSystem& fs, const std::string& folder, const PanelProbe& probe,
                 const std::function<void(std::string entry)>& append, const UnreadableFolder& unreadable) {
  find_panel_files(
      fs, folder, probe,
      [&append](const std::string& path, const ProbeResult& found) {
        // Without this test a file that has no titles section would be shown as an ordinary panel
        // without the window.
        if (!found.has_section) return;
        ListEntry entry;
        entry.folder = path;
        entry.installed = found.installed;
        append(list_entry_text(entry));
      },
      unreadable);
}

void find_panels(FileSystem& fs, const std::string& folder, std::string_view title,
                 const std::function<void(std::string entry)>& append, const UnreadableFolder& unreadable) {
  find_panels(
      fs, folder,
      [title](FileSystem& in_folder, const std::string& name) { return check_panel(in_folder, name, title); }, append,
      unreadable);
}

void list_panels(FileSystem& fs, const std::vector<std::string>& roots, const std::vector<std::string>& add_on_roots,
                 std::string_view title, const std::function<void(ListEntry entry)>& append,
                 const std::function<void(const std::string& folder, const std::string& reason)>& unreadable,
                 std::optional<std::string_view> window_file_title, const FleetOptions& fleet) {
  const ListProbe probe{title, window_file_title};
  FleetReading aircraft_of([&fleet](const FleetNotice& notice) {
    if (fleet.notice) fleet.notice(notice);
  });
  AircraftScan aircraft;
  aircraft.files = fleet.files;
  aircraft.found = [&aircraft_of](const std::string& folder, AircraftConfig config) {
    aircraft_of.aircraft_folder(folder, std::move(config));
  };
  // One folder is listed once, under the first name the scans meet it by,
  // whichever root they came from.
  SeenFolders seen;
  find_panel_files_below(
      fs, roots, [&probe](FileSystem& folder, const std::string& name) { return listed_probe(folder, name, probe); },
      [&](std::size_t at, const std::string& folder, const ProbeResult& found) {
        // Every panel file counts for the fleet, the ones the list does not
        // show too: the host flies a panel without a window titles section
        // (a virtual cockpit alone) as any other.
        PanelAircraft flown = aircraft_of.panel(folder);
        const std::string& root = roots[at];
        ListEntry entry;
        entry.folder = folder;
        entry.staging_left = found.staging_left;
        if (const std::string name = name_with_backslash(root, folder); !name.empty()) {
          entry.reason = backslash_reason(name);
        } else if (!found.refused.empty()) {
          entry.reason = found.refused;
        } else if (found.has_section) {
          entry.installed = found.installed;
          entry.own = found.own;
        } else if (!found.alias.empty()) {
          take_alias(fs, roots, add_on_roots, root, found.alias, probe, entry);
        } else {
          if (fleet.unlisted) fleet.unlisted(folder, flown);
          return;
        }
        entry.aircraft = std::move(flown.aircraft);
        entry.used = flown.used;
        entry.configuration = std::move(flown.configuration);
        append(std::move(entry));
      },
      unreadable, &seen, &aircraft);
  aircraft_of.finish();
}

std::vector<std::size_t> share_aircraft(std::vector<ListEntry>& entries) {
  // The entry of each panel that aliases use, found by its folder.
  std::unordered_map<std::string, std::size_t> entry_of;
  for (std::size_t at = 0; at < entries.size(); ++at) {
    if (!entries[at].alias) entry_of.emplace(entries[at].folder, at);
  }
  std::vector<std::size_t> changed;
  std::unordered_map<std::size_t, std::unordered_set<std::string>> named;
  for (const ListEntry& alias : entries) {
    if (!alias.alias || alias.alias_target.empty()) continue;
    const auto target = entry_of.find(alias.alias_target);
    if (target == entry_of.end()) continue;
    ListEntry& used = entries[target->second];
    std::unordered_set<std::string>& titles = named[target->second];
    for (const std::string& title : alias.aircraft) {
      if (titles.insert(title).second) used.sharing.push_back(title);
    }
    if (alias.used && !used.used) {
      used.used = true;
      changed.push_back(target->second);
    }
  }
  std::sort(changed.begin(), changed.end());
  return changed;
}

std::string list_line(const ListEntry& entry, ShownIn in) {
  return entry.used ? list_entry_text(entry, in) : list_entry_text(entry, in) + kUnusedMark;
}

std::string unused_reason(const ListEntry& entry) {
  return "no [fltsim] section of " + entry.configuration + " selects this folder";
}

std::string aircraft_notice(const ListEntry& entry) {
  if (!entry.used) return "Aircraft: none; " + unused_reason(entry);
  std::string text;
  for (const std::string& title : entry.aircraft) text += (text.empty() ? "" : ", ") + title;
  if (!entry.sharing.empty()) {
    text += text.empty() ? "through alias panels: " : "; through alias panels: ";
    for (std::size_t i = 0; i < entry.sharing.size(); ++i) text += (i == 0 ? "" : ", ") + entry.sharing[i];
  }
  return text.empty() ? text : "Aircraft: " + text;
}

ListEntry folder_entry(FileSystem& fs, const std::vector<std::string>& roots,
                       const std::vector<std::string>& add_on_roots, const std::string& root, const std::string& folder,
                       std::string_view title) {
  ListEntry entry;
  entry.folder = folder;
  const ListProbe probe{title, std::nullopt};
  ProbeResult found;
  std::unique_ptr<platform::Folder> host, opened;
  if (fs.open_folder(".", host) == 0 && open_below_host(fs, *host, ".", folder, opened, add_on_roots) == 0) {
    FolderFiles files(fs, *opened);
    found = listed_probe(files, existing_panel_name(*opened), probe);
  }
  entry.staging_left = found.staging_left;
  if (const std::string name = name_with_backslash(root, folder); !name.empty()) {
    entry.reason = backslash_reason(name);
    return entry;
  }
  if (!found.refused.empty()) {
    entry.reason = found.refused;
    return entry;
  }
  if (found.has_section || found.alias.empty()) {
    entry.installed = found.installed;
    return entry;
  }
  take_alias(fs, roots, add_on_roots, root, found.alias, probe, entry);
  return entry;
}

std::vector<PanelChange> panel_changes(const std::vector<ListEntry>& entries, const std::vector<Choice>& chosen) {
  // The panels that aliases use: the entries that show each (its own and
  // its aliases'), and its aliases' folders, each once.
  struct Shared {
    std::vector<std::size_t> shown_by;
    std::vector<std::string> aliases;
    std::unordered_set<std::string> named;
  };
  std::unordered_map<std::string, Shared> shared;
  for (const ListEntry& entry : entries) {
    if (!entry.alias || entry.alias_target.empty()) continue;
    Shared& panel = shared[entry.alias_target];
    if (panel.named.insert(entry.folder).second) panel.aliases.push_back(entry.folder);
  }
  for (std::size_t at = 0; at < entries.size(); ++at) {
    const ListEntry& entry = entries[at];
    if (entry.alias && entry.alias_target.empty()) continue;
    const auto found = shared.find(entry.panel_folder());
    if (found != shared.end()) found->second.shown_by.push_back(at);
  }

  std::vector<PanelChange> changes;
  std::unordered_map<std::string, std::size_t> change_of;  // a shared panel's change
  for (const Choice& choice : chosen) {
    if (choice.entry == Choice::kNoEntry) {
      PanelChange refused;
      refused.refused = choice.reason;
      refused.refused_as_named = choice.refused_as_named;
      refused.folder = choice.folder;
      changes.push_back(std::move(refused));
      continue;
    }
    const std::size_t at = choice.entry;
    const ListEntry& entry = entries[at];
    if (!entry.refused().empty()) {
      PanelChange refused;
      refused.refused = entry.refused();
      refused.folder = entry.folder;
      refused.chosen = {at};
      refused.shown_by = {at};
      changes.push_back(std::move(refused));
      continue;
    }
    const std::string& folder = entry.panel_folder();
    const auto panel = shared.find(folder);
    if (panel != shared.end()) {
      const auto [joined, first] = change_of.emplace(folder, changes.size());
      if (!first) {
        changes[joined->second].chosen.push_back(at);
        continue;
      }
    }
    PanelChange change;
    change.panel_folder = folder;
    change.folder = folder;
    change.chosen = {at};
    if (panel != shared.end()) {
      change.shown_by = panel->second.shown_by;
      change.shared_with = panel->second.aliases;
    } else {
      change.shown_by = {at};
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

std::vector<PanelChange> panel_changes(const std::vector<ListEntry>& entries, const std::vector<std::size_t>& chosen) {
  std::vector<Choice> choices(chosen.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) choices[i].entry = chosen[i];
  return panel_changes(entries, choices);
}

std::string shared_panel_notice(const std::vector<std::string>& shared_with) {
  std::string text = "shared with ";
  for (std::size_t i = 0; i < shared_with.size(); ++i) text += (i == 0 ? "" : ", ") + shared_with[i];
  return text;
}

}  // namespace sembrix::panelcfg
