#include "panelcfg/scan.h"

#include <algorithm>
#include <vector>

#include "panelcfg/file_names.h"
#include "panelcfg/folder_files.h"
#include "panelcfg/names.h"
#include "panelcfg/panel_file.h"
#include "panelcfg/rules.h"
#include "panelcfg/scan_root.h"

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
ErrorCode scanned_entries(platform::Folder& folder, std::vector<FolderEntry>& entries) {
  const ErrorCode code = folder.list(entries);
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const FolderEntry& entry) {
                                 // A folder whose name begins with "." is never entered.
                                 if (entry.kind == EntryKind::Folder) return entry.name[0] == '.';
                                 return !is_panel_name(entry.name);
                               }),
                entries.end());
  sort_entries(entries);
  return code;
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

std::string existing_panel_file(FileSystem& fs, const std::string& folder) {
  std::unique_ptr<platform::Folder> opened;
  if (fs.open_folder(folder, opened) != 0) return panel_path(folder);
  return join(folder, existing_panel_name(*opened));
}

std::string existing_panel_name(platform::Folder& folder) {
  std::vector<FolderEntry> entries;
  scanned_entries(folder, entries);
  const PanelInFolder panel = panel_in(entries);
  return panel.name.empty() ? std::string(kPanelFileName) : panel.name;
}

TitleWindows find_title_windows(LineReader& reader, TitleRule& rule, bool read_sections) {
  TitleWindows found;
  std::size_t index = 0;  // of the next line to read
  std::string_view line;
  auto next = [&] {
    line = reader.next_line();
    ++index;
    return line_key(line, reader.on_first_line());
  };

  // Up to the first window titles header, only a line holding "[" can be it.
  bool header = false;
  while (!header && !reader.at_end()) {
    if (const std::size_t skipped = reader.take_run({}, true).lines) {
      index += skipped;
      continue;
    }
    header = is_titles_header(next());
  }
  if (!header || reader.at_end()) return found;
  found.has_section = true;
  if (rule.empty()) return found;

  // The first entry of the title of each number.
  constexpr int kNumbers = 100;
  std::optional<std::size_t> entry_of[kNumbers];
  std::size_t numbers_left = 0;
  // The title rule reads the key up to the title's end.
  reader.set_key_reach(std::max(reader.key_reach(), rule.reach()));
  std::string_view key;
  bool section_ended = false;
  while (!reader.at_end()) {
    key = next();
    if (is_section_start(key)) {
      section_ended = true;
      break;
    }
    if (!rule.is_title_entry(key)) continue;
    const int number = *entry_number(key);
    if (!found.first) found.first = WindowAt{index - 1, number};
    if (!entry_of[number]) {
      entry_of[number] = index - 1;
      ++numbers_left;
    }
  }
  if (!read_sections || !found.first || !section_ended) return found;

  // The first section of each of those numbers, after the titles section:
  // does its first line carry the install's mark?
  for (;;) {
    const std::optional<int> number = section_number(key);
    key = {};
    if (number && entry_of[*number]) {
      const int n = *number;
      const std::size_t at = *entry_of[n];
      entry_of[n].reset();
      --numbers_left;
      if (reader.at_end()) break;
      key = next();
      if (!is_section_start(key)) {
        if (rule.is_install_mark(key) && (!found.installed || at < found.installed->line_index))
          found.installed = WindowAt{at, n};
        key = {};
      }
    }
    if (numbers_left == 0) break;
    // The line that ended the section just looked at, if it is one.
    if (is_section_start(key)) continue;
    bool section = false;
    while (!section && !reader.at_end()) {
      if (const std::size_t skipped = reader.take_run({}, true).lines) {
        index += skipped;
        continue;
      }
      key = next();
      section = is_section_start(key);
    }
    if (!section) break;
  }
  return found;
}

ProbeResult check_panel(FileSystem& fs, const std::string& path, std::string_view title,
                        std::string_view window_file_title, bool read_sections) {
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
  TitleRule rule(title, window_file_title);
  const TitleWindows windows = find_title_windows(reader, rule, read_sections);
  result.has_section = windows.has_section;
  result.installed = windows.first.has_value();
  result.own = read_sections && windows.first && !windows.installed;
  reader.close();
  error.take();
  return result;
}

ProbeResult check_panel_below(FileSystem& fs, const std::string& folder, std::string_view title,
                              std::string_view window_file_title, bool read_sections) {
  std::unique_ptr<platform::Folder> host, opened;
  if (fs.open_folder(".", host) != 0 || open_below_host(fs, *host, ".", folder, opened) != 0) return {};
  FolderFiles files(fs, *opened);
  return check_panel(files, existing_panel_name(*opened), title, window_file_title, read_sections);
}

void find_panels(FileSystem& fs, const std::string& folder, std::string_view title,
                 const std::function<void(std::string entry)>& append, const UnreadableFolder& unreadable) {
  find_panels(
      fs, folder, [title](FileSystem& in_folder, const std::string& name) { return check_panel(in_folder, name, title); },
      append, unreadable);
}

void find_panels(FileSystem& fs, const std::string& folder, const PanelProbe& probe,
                 const std::function<void(std::string entry)>& append, const UnreadableFolder& unreadable) {
  // Depth first with an explicit stack, so a deep tree cannot exhaust the
  // call stack. Each level holds its folder's entries, read in one go, and
  // the folder's handle only while an entry still needs it (a folder to
  // enter, the panel file to probe), so that a deep chain of folders holds
  // few handles.
  struct Level {
    std::string path;
    std::unique_ptr<platform::Folder> folder;
    std::vector<FolderEntry> entries;
    PanelInFolder panel;
    std::size_t next = 0;
    std::size_t last_use = 0;  // one past the last entry that needs the handle
  };
  auto report = [&](const std::string& path, ErrorCode code) {
    if (unreadable) unreadable(path, fs.describe(code));
  };
  std::vector<Level> stack;
  auto enter = [&](std::string path, std::unique_ptr<platform::Folder> opened) {
    Level level;
    level.path = std::move(path);
    if (ErrorCode code = scanned_entries(*opened, level.entries)) {
      report(level.path, code);
      return;
    }
    level.panel = panel_in(level.entries);
    for (std::size_t i = level.entries.size(); i > 0; --i) {
      if (level.entries[i - 1].kind == EntryKind::Folder || i - 1 == level.panel.position) {
        level.last_use = i;
        break;
      }
    }
    if (level.last_use > 0) level.folder = std::move(opened);
    stack.push_back(std::move(level));
  };

  {
    std::unique_ptr<platform::Folder> root;
    if (ErrorCode code = fs.open_folder(folder, root)) {
      report(folder, code);
      return;
    }
    enter(folder, std::move(root));
  }
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next >= level.last_use) {
      stack.pop_back();
      continue;
    }
    const std::size_t index = level.next++;
    const FolderEntry& entry = level.entries[index];
    // The handle goes once its last use is under way.
    std::unique_ptr<platform::Folder> folder_here =
        level.next == level.last_use ? std::move(level.folder) : std::unique_ptr<platform::Folder>();
    platform::Folder& here = folder_here ? *folder_here : *level.folder;
    if (entry.kind == EntryKind::Folder) {
      std::string path = join(level.path, entry.name);
      std::unique_ptr<platform::Folder> child;
      if (ErrorCode code = here.open_folder(entry.name, platform::Links::NotFollowed, child)) {
        report(path, code);
        continue;
      }
      enter(std::move(path), std::move(child));  // invalidates `level`
      continue;
    }
    if (index != level.panel.position) continue;
    FolderFiles files(fs, here);
    const ProbeResult found = probe(files, level.panel.name);
    if (!found.has_section) continue;
    std::string line_entry = found.installed ? "# " : "  ";
    line_entry += level.path;
    append(std::move(line_entry));
  }
}

}  // namespace sembrix::panelcfg
