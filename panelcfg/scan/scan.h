// The folder scan and the window probe: which panel files below a folder
// have a window titles section, and which of them hold the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "panelcfg/host/aircraft_config.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/format/text_file.h"
#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

using platform::ErrorCode;
using platform::FileSystem;

// The panel file that the folder really holds: "panel.cfg" itself where it
// exists, else its first case variant (the file the scan lists); the
// folder's panel_path when there is neither.
std::string existing_panel_file(FileSystem& fs, const std::string& folder);
// The name of the panel file that the open folder holds, found as above;
// kPanelFileName when there is none.
std::string existing_panel_name(platform::Folder& folder);

struct ProbeResult {
  // The file has a window titles section that is not its last line.
  bool has_section = false;
  // A window entry of the title stands in that section.
  bool installed = false;
  // Only where the probe was asked to read the windows' sections: a window
  // of the title stands, and every one that does is one of the panel's own,
  // none installed from a window file (TitleRule).
  bool own = false;
  // Only from the list's probe (list_entry.h), where the file has no window
  // titles section: the alias= of its [fltsim] section as written
  // (alias.h); empty where it has none.
  std::string alias;
  // Why the file was not read at all: "panel.cfg is a link; not followed"
  // (a panel file is never read or written through a link); empty where it
  // was read, or could not be.
  std::string refused;
  // Only from the list's probe: the name of a staging file (file_names.h)
  // that stands beside the panel file, left by a run that was stopped.
  std::string staging_left;
};

// Reads the file up to the end of its first window titles section; with
// `read_sections`, on through the sections of the windows of the title
// (to tell the panel's own windows, with `window_file_title` as TitleRule
// takes it). The path names the panel file as the caller built it; where no
// file of exactly that name exists, a case variant in the same folder is
// read.
ProbeResult check_panel(FileSystem& fs, const std::string& path, std::string_view title,
                        std::string_view window_file_title = {}, bool read_sections = false);

// A window entry of the title: its place among the file's lines (from 0)
// and its number.
struct WindowAt {
  std::size_t line_index = 0;
  int number = 0;
};

// The windows of the title that a panel file's first window titles section
// names, as the probe, install and removal all see them.
struct TitleWindows {
  // The file has a window titles section that is not its last line.
  bool has_section = false;
  // The first entry of the title.
  std::optional<WindowAt> first;
  // With the sections read: the first entry of the title whose window was
  // installed from a window file: the first section of its number begins
  // with the install's mark (TitleRule::is_install_mark).
  std::optional<WindowAt> installed;
  // How many entries of the title the section holds, and how many window
  // numbers they carry.
  std::size_t entries = 0;
  std::size_t numbers = 0;
};
// Reads `reader`, open and with nothing read yet, to find them: up to the
// end of the first window titles section, and with `read_sections` on
// through the window sections that follow it, as far as the first section
// of each number of the title's entries.
TitleWindows find_title_windows(LineReader& reader, TitleRule& rule, bool read_sections);

// check_panel() for the panel file of `folder`, a folder below the current
// one, read through the folder's handle as a rewrite reads it
// (open_below_host): nothing is read through a link below the scan root. No
// section where the folder cannot be opened so. A folder below one of
// `add_on_roots` is opened from that root alike.
ProbeResult check_panel_below(FileSystem& fs, const std::string& folder, std::string_view title,
                              std::string_view window_file_title = {}, bool read_sections = false,
                              const std::vector<std::string>& add_on_roots = {});

// The folders that the scans of one list have entered, by their identity
// (Folder::identity): a folder reached under a second name (a bind mount, a
// root inside another root or linked into one, a folder mounted inside
// itself) is entered once, under the name the scans meet it by first. A
// folder that cannot tell its identity is always entered.
class SeenFolders {
 public:
  // True the first time a folder of this identity is met; always for a
  // folder whose file system gives no number (0, as some network and
  // virtual file systems do), which tells no two folders apart.
  bool first_time(const platform::FileIdentity& id) {
    return id.number == 0 || seen_.insert({id.device, id.number}).second;
  }

 private:
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;
};

// Searches the folder and every folder below it, depth first, each folder's
// entries in the order of Windows' own file system (names compared without
// regard to case, names.h) on every system, and hands each panel file to
// `found` as it is found: its folder path and what `probe` found in it,
// whether it has a window titles section or not (the list's entries are
// made of them, list_entry.h). The folder itself is opened as named (a scan
// root may be a link); every folder below it is entered through its
// parent's handle without following a link. Each panel file found is
// probed by `probe`, given the files of its folder (FolderFiles, through
// the folder's handle) and its name there. Each folder that cannot be
// opened or read is handed to `unreadable` with the reason, and the scan
// goes on. A folder met before (`seen`, shared by the scans of one list; a
// scan of its own where none is given) is passed over with all below it,
// so that no panel file is found twice under two names.
//
// With `aircraft`, each folder that holds a configuration file of those it
// names (aircraft_config.h) has it read as the folder is read, through the
// folder's handle, and handed to `aircraft->found` on the calling thread,
// in the walk's order: before every panel file below that folder (none of
// a folder passed over).
using PanelProbe = std::function<ProbeResult(FileSystem& folder, const std::string& name)>;
using UnreadableFolder = std::function<void(const std::string& folder, const std::string& reason)>;
using FoundPanel = std::function<void(const std::string& folder, const ProbeResult& found)>;
struct AircraftScan {
  ConfigFiles files = ConfigFiles::AircraftAndSim;
  std::function<void(const std::string& folder, AircraftConfig config)> found;
};
void find_panel_files(FileSystem& fs, const std::string& folder, const PanelProbe& probe, const FoundPanel& found,
                      const UnreadableFolder& unreadable = {}, SeenFolders* seen = nullptr,
                      const AircraftScan* aircraft = nullptr);
// The same for each of `roots` in turn, as one scan (one set of workers for
// them all): `found` is also told which root, by its place in `roots`.
using FoundBelowRoot = std::function<void(std::size_t root, const std::string& folder, const ProbeResult& found)>;
void find_panel_files_below(FileSystem& fs, const std::vector<std::string>& roots, const PanelProbe& probe,
                            const FoundBelowRoot& found, const UnreadableFolder& unreadable = {},
                            SeenFolders* seen = nullptr, const AircraftScan* aircraft = nullptr);
// The scan reads several folders at once, each through a worker thread, where
// `fs` takes calls from several threads (scan_workers); `probe` is then
// called from those threads, several at once, and must allow it.
// `found` and `unreadable` are called on the calling thread alone, in the
// order of a scan of one folder after the other.

// How many workers a scan on `fs` starts: as many as its calls may wait at
// once (FileSystem::calls_at_once); 1 is the calling thread alone.
unsigned scan_workers(const FileSystem& fs);

}  // namespace sembrix::panelcfg
