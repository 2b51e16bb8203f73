/*
 * Follows the scan's walk with a stack of open aircraft folders and decides which variants fly
 * each panel. Entering an aircraft folder groups its variants by panel folder; each panel met then
 * marks its group as found. When the walk moves out of an aircraft folder, the groups never found
 * and the variants pointing outside are told as notices. This relies on the walk finishing one
 * folder's contents before it goes on to the next, and on a last call that closes what is still
 * open.
 */
#include "panelcfg/host/fleet.h"

#include "panelcfg/format/names.h"

namespace sembrix::panelcfg {

using platform::kPathSeparator;

namespace {

// `folder` is `above` or lies below it.
bool in_folder(const std::string& folder, const std::string& above) {
  if (folder.size() < above.size() || folder.compare(0, above.size(), above) != 0) return false;
  // The separator check keeps a sibling with a longer name out: "c172b" begins with "c172" but
  // does not lie below it.
  return folder.size() == above.size() || folder[above.size()] == kPathSeparator;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& part : texts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// How many units the character at `at` takes: two for a surrogate pair.
std::size_t character_at(const std::u16string& text, std::size_t at) {
  // `at` must be inside the text. A surrogate without its partner counts as one character.
  return is_high_surrogate(text[at]) && at + 1 < text.size() && is_low_surrogate(text[at + 1]) ? 2 : 1;
}

}  // namespace

void FleetReading::aircraft_folder(const std::string& folder, AircraftConfig config) {
  // Closes finished siblings first, so that the last open entry is the nearest aircraft folder
  // above whatever comes next.
  leave_all_but_those_above(folder);
  Aircraft& aircraft = open_.emplace_back();
  aircraft.folder = folder;
  for (const std::string& file : config.files)
    aircraft.configuration += (aircraft.configuration.empty() ? "" : " and ") + folder + kPathSeparator + file;
  aircraft.unread = !config.unread.empty();
  for (const std::string& name : config.subfolders) aircraft.subfolders.insert(name_order_key(name));
  for (AircraftVariant& variant : config.variants) {
    if (variant.panel_folder.empty()) {
      aircraft.outside.push_back(std::move(variant));
      continue;
    }
    // A new key gets the index its group is about to have; a known key keeps its old index, so the
    // group's name stays as its first variant wrote it.
    const auto [at, added] = aircraft.by_name.emplace(name_order_key(variant.panel_folder), aircraft.selected.size());
    if (added) aircraft.selected.emplace_back().name = variant.panel_folder;
    Selected& selected = aircraft.selected[at->second];
    std::string shown = variant.shown();
    // Variants shown alike are listed once, in the order they first appear.
    if (selected.named.insert(shown).second) selected.titles.push_back(std::move(shown));
  }
  if (aircraft.unread) {
    told_({FleetNoticeKind::NotRead, folder, config.unread + "; every panel of this aircraft counts as used", {}, {}});
  }
}

PanelAircraft FleetReading::panel(const std::string& folder) {
  leave_all_but_those_above(folder);
  PanelAircraft found;
  // Without an aircraft folder above it, the panel keeps the default and counts as used.
  if (open_.empty()) return found;
  Aircraft& aircraft = open_.back();
  found.configuration = aircraft.configuration;
  // This stands for a panel that no variant selects: unused, unless part of the configuration
  // could not be read.
  found.used = aircraft.unread;
  // Only a folder right inside the aircraft folder is a panel folder.
  if (folder.size() <= aircraft.folder.size() ||
      folder.find(kPathSeparator, aircraft.folder.size() + 1) != std::string::npos)
    return found;
  const auto at = aircraft.by_name.find(name_order_key(std::string_view(folder).substr(aircraft.folder.size() + 1)));
  if (at == aircraft.by_name.end()) return found;
  Selected& selected = aircraft.selected[at->second];
  // Keeps `leave` from telling this folder as missing.
  selected.found = true;
  found.aircraft = selected.titles;
  found.used = true;
  return found;
}

// Without this call, the notices of the folders still open at the end of the walk would be lost.
void FleetReading::finish() {
  while (!open_.empty()) {
    leave(open_.back());
    open_.pop_back();
  }
}

void FleetReading::leave_all_but_those_above(const std::string& folder) {
  while (!open_.empty() && !in_folder(folder, open_.back().folder)) {
    leave(open_.back());
    open_.pop_back();
  }
}

// Runs only once the walk is out of the folder, because until then a later panel could still mark
// a selection as found.
void FleetReading::leave(Aircraft& aircraft) {
  for (const Selected& selected : aircraft.selected) {
    if (selected.found) continue;
    const bool there = aircraft.subfolders.count(name_order_key(selected.name)) != 0;
    told_({FleetNoticeKind::MissingPanel, aircraft.folder,
           joined(selected.titles) + (there ? ": no panel file in " : ": no panel folder ") + selected.name,
           selected.name, selected.titles});
  }
  for (const AircraftVariant& variant : aircraft.outside) {
    told_({FleetNoticeKind::OutsidePanel,
           aircraft.folder,
           variant.shown() + ": panel=" + variant.panel + " leads out of the aircraft folder; not followed",
           variant.panel,
           {variant.shown()}});
  }
}

bool title_matches(std::string_view pattern, std::string_view title) {
  // The pattern with "*" before and after it, matched against the whole
  // title: one "*" at a time, going back to the last "*" met, one character
  // further, where the rest does not match.
  const std::u16string p = u"*" + name_order_key(pattern) + u"*";
  const std::u16string t = name_order_key(title);
  std::size_t pi = 0, ti = 0;
  std::size_t star = std::u16string::npos, resume = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == u'?') {
      ++pi;
      ti += character_at(t, ti);
    } else if (pi < p.size() && p[pi] == u'*') {
      // The star first takes nothing; `resume` remembers where its run ends, so that a later
      // mismatch can lengthen it.
      star = pi++;
      resume = ti;
    } else if (pi < p.size() && p[pi] == t[ti]) {
      ++pi;
      ++ti;
    } else if (star != std::u16string::npos) {
      pi = star + 1;
      // Moves by a whole character, so that a retry never starts in the middle of a surrogate
      // pair.
      resume += character_at(t, resume);
      ti = resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  // Pattern text left over after the title's end means no match, as with "abc" against "ab".
  return pi == p.size();
}

}  // namespace sembrix::panelcfg
