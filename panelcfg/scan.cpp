// The folder scan, the window probe, and finding a panel file by name.
#include <algorithm>
#include <vector>

#include "panelcfg/names.h"
#include "panelcfg/panel_file.h"
#include "panelcfg/panel_ops.h"
#include "panelcfg/rules.h"

namespace sembrix::panelcfg {

using platform::EntryKind;
using platform::FolderEntry;
using platform::kPathSeparator;

namespace {

std::string join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += kPathSeparator;
  path += name;
  return path;
}

// Compared a byte at a time: the scan asks this of every name it meets.
bool is_panel_name(std::string_view name) {
  constexpr std::string_view kUpper = "PANEL.CFG";
  if (name.size() != kUpper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    if (c != kUpper[i]) return false;
  }
  return true;
}

// Only a regular file (or a link to one) is a panel file: a FIFO or a
// device of that name is passed over unopened.
bool is_panel_file(const FolderEntry& entry) {
  return entry.kind == EntryKind::File && is_panel_name(entry.name);
}

// The entries of a folder that the scan looks at, in the order Windows' own
// file system lists them, so that one tree lists the same on every system
// (a Linux folder lists in the order of its hash): the folders it enters
// and the panel files, whatever their case. Sorting only these keeps the
// cost away from the many other files of an aircraft.
void scanned_entries(FileSystem& fs, const std::string& folder, std::vector<FolderEntry>& entries) {
  fs.list_folder(folder, entries);
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const FolderEntry& entry) {
                                 // A folder whose name begins with "." is never entered.
                                 if (entry.kind == EntryKind::Folder) return entry.name[0] == '.';
                                 return !is_panel_name(entry.name);
                               }),
                entries.end());
  sort_entries(entries);
}

// Where in a folder's entries its list entry stands (the first panel file
// name in any case) and which of the names to read: "panel.cfg" itself when
// the folder holds it, else that first one.
struct PanelInFolder {
  std::size_t position = SIZE_MAX;
  std::string name;
};

PanelInFolder panel_in(const std::vector<FolderEntry>& entries) {
  PanelInFolder found;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!is_panel_file(entries[i])) continue;
    found.position = i;
    found.name = find_entry(entries, kPanelFileName, is_panel_file)->name;
    break;
  }
  return found;
}

}  // namespace

std::string panel_path(std::string_view folder) { return join(folder, kPanelFileName); }

std::string existing_panel_file(FileSystem& fs, const std::string& folder) {
  std::vector<FolderEntry> entries;
  scanned_entries(fs, folder, entries);
  const PanelInFolder panel = panel_in(entries);
  return panel.name.empty() ? panel_path(folder) : join(folder, panel.name);
}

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

std::string open_panel_file(LineReader& reader, FileSystem& fs, PendingError& error,
                            const std::string& path) {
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
      const std::string variant = folder.empty() ? entry.name : join(folder, entry.name);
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

ProbeResult check_panel(FileSystem& fs, const std::string& path, std::string_view title) {
  ProbeResult result;
  PendingError error;
  LineReader reader(fs, error);
  const std::string file = open_panel_file(reader, fs, error, path);
  // A file that claims to be UTF-16 LE and is not cannot be rewritten.
  const bool as_text = reader.encoding() == TextEncoding::Utf16Le;
  if (as_text && !is_utf16_text_file(fs, file)) {
    reader.close();
    error.take();
    return result;
  }

  std::string line;
  bool header = false;
  do {
    reader.read_line(line);
    header = is_titles_header(line_key(line, reader.on_first_line()));
  } while (!header && !reader.at_end());

  if (header && !reader.at_end()) {
    result.has_section = true;
    TitleRule rule(title);
    if (!rule.empty()) {
      // The title rule reads the key up to the title's end.
      reader.set_key_reach(rule.reach());
      for (;;) {
        reader.read_line(line);
        const std::string_view key = line_key(line);
        if (is_section_start(key)) break;
        if (rule.is_title_entry(key)) result.installed = true;
        if (reader.at_end()) break;
      }
    }
  }
  reader.close();
  error.take();
  return result;
}

void find_panels(FileSystem& fs, const std::string& folder, std::string_view title,
                 const std::function<void(std::string entry)>& append) {
  // Depth first with an explicit stack, so a deep tree cannot exhaust the
  // call stack; each level holds its folder's entries, read in one go, so no
  // folder stays open while the scan works below it.
  struct Level {
    std::string path;
    std::vector<FolderEntry> entries;
    PanelInFolder panel;
    std::size_t next = 0;
  };
  std::vector<Level> stack;
  auto enter = [&](std::string path) {
    Level level;
    level.path = std::move(path);
    scanned_entries(fs, level.path, level.entries);
    level.panel = panel_in(level.entries);
    stack.push_back(std::move(level));
  };

  enter(folder);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.entries.size()) {
      stack.pop_back();
      continue;
    }
    const std::size_t index = level.next++;
    const FolderEntry& entry = level.entries[index];
    if (entry.kind == EntryKind::Folder) {
      enter(join(level.path, entry.name));  // invalidates `level`
      continue;
    }
    if (index != level.panel.position) continue;
    const ProbeResult probe = check_panel(fs, join(level.path, level.panel.name), title);
    if (!probe.has_section) continue;
    std::string line_entry = probe.installed ? "# " : "  ";
    line_entry += level.path;
    append(std::move(line_entry));
  }
}

}  // namespace sembrix::panelcfg
