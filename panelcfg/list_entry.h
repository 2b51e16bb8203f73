// The host's list of panels: one entry per usable panel file and per alias
// panel (an aircraft that uses another's panel, alias.h), its text as the
// list shows it, and the panel files that a change of some of its entries
// writes, each once.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panelcfg/host/fleet.h"
#include "panelcfg/scan/scan.h"
#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

struct ListEntry {
  // The folder of the panel file, as the scan names it.
  std::string folder;
  // The panel file in use holds a window of the title: for an alias panel,
  // the panel it uses.
  bool installed = false;
  // An alias panel: the folder of the panel it uses, as the scan of the
  // root it lies below names it; empty where it cannot be used, and then
  // `alias_reason` says why ("no panel file at trainer\panel").
  bool alias = false;
  std::string alias_target;
  std::string alias_reason;
  // Not an alias panel, and its panel file is never changed: why ("panel.cfg
  // is a link; not followed"); empty where it can be changed.
  std::string reason;
  // A staging file that a stopped run left beside the panel file, by its
  // name (file_names.h); empty where there is none. The next run that holds
  // the host removes it (RewriteList::staging_left).
  std::string staging_left;
  // Where the list was asked to tell them (list_panels' window_file_title):
  // the window of the title that marks the entry is one of the panel's own,
  // none of the title installed from a window file (ProbeResult::own).
  bool own = false;
  // Who flies it (fleet.h): the aircraft whose variant selects its folder,
  // as the variants are named, in their configuration's order; empty where
  // none does or none can be told.
  std::vector<std::string> aircraft;
  // Some aircraft flies it, or which ones cannot be told (no configuration
  // the host reads above it, or one that could not be read); false for a
  // panel that no aircraft flies.
  bool used = true;
  // The configuration files that decided, as paths ("aircraft\c172\aircraft.cfg");
  // empty where none did.
  std::string configuration;
  // For a panel that alias panels use: the aircraft that fly it through
  // them, each once (share_aircraft).
  std::vector<std::string> sharing;

  // The folder whose panel file a change of this entry writes: the folder
  // itself, or the alias's target; empty where there is none.
  const std::string& panel_folder() const { return alias ? alias_target : folder; }
  // Why a change of this entry writes nothing; empty where it writes.
  const std::string& refused() const { return alias ? alias_reason : reason; }
};

// The entry as the list shows it: "# " where the window is installed, two
// blanks where not, then the folder; for an alias panel, " -> " and the
// folder of the panel it uses, or "(" and why it has none ")"; for a panel
// that is never changed, " (" and why ")":
//   "# aircraft\trainer\panel", "  aircraft\cub\panel -> aircraft\trainer\panel",
//   "  aircraft\lost\panel -> (no panel file at gone\panel)",
//   "  aircraft\mine (panel.cfg is a link; not followed)".
// Every name and reason is shown as shown_name() prints it (the command
// line's output), or in the window as shown_in_window() shows it, and a
// " -> " that a folder's name holds as " -\076 ", so that no name reads as an
// alias. The text is built here alone and never read back: the callers keep
// the entries.
enum class ShownIn { Output, Window };
std::string list_entry_text(const ListEntry& entry, ShownIn in = ShownIn::Output);

// What the list says of a staging file left beside an entry's panel file:
// ".panel.cfg.new is left from a run that was stopped; the next install or
// remove removes it".
std::string staging_left_notice(const ListEntry& entry);

// Searches the folder as find_panel_files() does and hands each usable panel
// file's list entry text to `append` as it is found, probed by `probe`
// (panels with a window titles section alone; no alias is taken).
void find_panels(FileSystem& fs, const std::string& folder, const PanelProbe& probe,
                 const std::function<void(std::string entry)>& append, const UnreadableFolder& unreadable = {});
// The same, each file probed by check_panel() for `title`.
void find_panels(FileSystem& fs, const std::string& folder, std::string_view title,
                 const std::function<void(std::string entry)>& append, const UnreadableFolder& unreadable = {});

// What the list reads and tells of the aircraft that fly its panels.
struct FleetOptions {
  // The configuration files the host reads (config_files_of).
  ConfigFiles files = ConfigFiles::AircraftAndSim;
  // What is wrong with an aircraft folder (a variant's panel folder missing,
  // a configuration not read), once per aircraft folder and panel folder,
  // in the scan's order.
  FleetReading::Told notice;
  // Where given: each panel file the list does not show (no window titles
  // section, no alias), with who flies it, in the list's order.
  std::function<void(const std::string& folder, const PanelAircraft& flown)> unlisted;
};

// Lists the panels below each of `roots` (all_scan_roots, add_on_roots.h),
// in the scan's order (find_panels), the window of `title` probed in each.
// An alias panel (a panel file without a window titles section whose
// [fltsim] names another panel) is listed where it stands, with the panel
// it uses, taken as the host takes it (read_panel_alias). That panel is
// used only where it is one the list could show itself: below one of
// `roots`, no link below the root on the way (check_named_folder), with a
// window titles section; its mark is the entry's. Each folder that cannot
// be read is handed to `unreadable` with the reason. With
// `window_file_title` (the title of the window definition file in use,
// TitleRule), the sections of the marked panels' windows of the title are
// read too, to tell which are the panels' own (ListEntry::own), so that a
// change of the entries knows them without reading the files again. Each
// entry carries the aircraft that fly it and whether any does (fleet.h),
// from the aircraft configurations that `fleet.files` names; `sharing` is
// left to share_aircraft(), once the list is whole.
void list_panels(platform::FileSystem& fs, const std::vector<std::string>& roots,
                 const std::vector<std::string>& add_on_roots, std::string_view title,
                 const std::function<void(ListEntry entry)>& append,
                 const std::function<void(const std::string& folder, const std::string& reason)>& unreadable = {},
                 std::optional<std::string_view> window_file_title = std::nullopt, const FleetOptions& fleet = {});

// Once the list is whole: each panel that alias panels use gets their
// aircraft (ListEntry::sharing), and counts as used where one of them is.
// The entries whose `used` changed, in order.
std::vector<std::size_t> share_aircraft(std::vector<ListEntry>& entries);

// The list's line of the entry as the window shows it: its text
// (list_entry_text), and for a panel no aircraft flies, kUnusedMark after
// it, so that the mark and the folder stand where they always do.
std::string list_line(const ListEntry& entry, ShownIn in = ShownIn::Output);
inline constexpr const char* kUnusedMark = "   (unused)";

// Why no aircraft flies an entry that is not used: "no [fltsim] section of
// aircraft\airliner\aircraft.cfg selects this folder".
std::string unused_reason(const ListEntry& entry);
// What the window tells of who flies the entry: "Aircraft: Cessna 172,
// Cessna 172 Paint1", with "; through alias panels: " and the aircraft that
// share it; "Aircraft: none; " and unused_reason() for a panel no aircraft
// flies; empty where nothing is known.
std::string aircraft_notice(const ListEntry& entry);
// Why --all passes by a panel that no aircraft flies (ChangeOptions).
inline constexpr const char* kUnusedReason = "no aircraft flies it";

// The entry of one folder that a user named (checked by check_named_folder
// against `root`, one of `roots`), probed and, where it is an alias panel,
// taken to its panel as list_panels() does. A folder whose panel file has
// no window titles section and names no other panel gives a plain entry.
ListEntry folder_entry(platform::FileSystem& fs, const std::vector<std::string>& roots,
                       const std::vector<std::string>& add_on_roots, const std::string& root, const std::string& folder,
                       std::string_view title);

// A panel file that a change of some entries writes, once for them all, or
// a choice that gives none.
struct PanelChange {
  // Empty where there is no panel to change: an alias whose target cannot be
  // used, or a folder named that is no entry (Choice); `refused` then says
  // why.
  std::string panel_folder;
  std::string refused;
  // Refused as named: a folder the list could not show ("is not below
  // aircraft", "is a link; not followed"), told as the folder and what it
  // is; any other refusal is told as the folder and its reason.
  bool refused_as_named = false;
  // The folder the change is told of: the panel file's, or where there is
  // none, the entry's own or the folder as named.
  std::string folder;
  // The chosen entries it stands for, in their order.
  std::vector<std::size_t> chosen;
  // Every entry whose mark shows this panel file, chosen or not, in the
  // list's order: the entry of its folder and the alias panels that use it.
  std::vector<std::size_t> shown_by;
  // The alias panels of all the entries that use this panel, chosen or not,
  // in their order, each once: they show what it holds.
  std::vector<std::string> shared_with;
};

// One thing a user chose, in the order chosen: an entry of the list, or a
// folder named that gives no entry, refused before anything in it is read.
struct Choice {
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
  std::size_t entry = kNoEntry;
  // Where there is no entry: the folder told of, why, and whether it is
  // refused as named (PanelChange::refused_as_named).
  std::string folder;
  std::string reason;
  bool refused_as_named = false;
};

// The panel files that a change of the entries `chosen` (positions in
// `entries`, in order) writes, in the order of their first chosen entry;
// a choice without an entry stands as a change of its own in its place.
// Entries that share a panel (aliases of one target, and the target's own
// entry) give one change; two entries of one folder that is no alias's
// target stay two, as a user may name a folder twice. Linear in the number
// of entries and choices.
std::vector<PanelChange> panel_changes(const std::vector<ListEntry>& entries, const std::vector<Choice>& chosen);
std::vector<PanelChange> panel_changes(const std::vector<ListEntry>& entries, const std::vector<std::size_t>& chosen);

// "shared with aircraft\cub\panel, aircraft\j3\panel": what a change's
// message adds where other aircraft use the panel changed.
std::string shared_panel_notice(const std::vector<std::string>& shared_with);

}  // namespace sembrix::panelcfg
