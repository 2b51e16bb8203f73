// The fleet as the user knows it: which aircraft fly each listed panel,
// the panels no aircraft flies, and the aircraft whose panel folder is
// missing. An aircraft folder's configuration (aircraft_config.h) names its
// variants; each flies the panel folder its panel= selects, beside the
// configuration. A panel file in a folder that no variant of its aircraft
// selects (panel\old, panel.bak, a copy an installer left) is flown by no
// aircraft: the host never reads it. Below a folder without a configuration
// the host reads, or one whose configuration could not be read, every panel
// counts as used, as before the fleet was known.
//
// The list (list_entry.h) feeds the scan's aircraft folders and panels to a
// FleetReading in the walk's order: each aircraft folder before the panels
// below it. A panel's aircraft folder is the nearest folder above it that
// holds a configuration.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "panelcfg/host/aircraft_config.h"

namespace sembrix::panelcfg {

// What the fleet tells of one listed panel.
struct PanelAircraft {
  // The variants that select the panel's folder, as they are named
  // (AircraftVariant::shown), in their configuration's order, each once.
  std::vector<std::string> aircraft;
  // Some aircraft flies the panel, or which ones cannot be told.
  bool used = true;
  // The configuration files of its aircraft folder as paths
  // ("aircraft\c172\aircraft.cfg"), joined by " and "; empty where no
  // configuration decided.
  std::string configuration;
};

enum class FleetNoticeKind {
  // Variants whose panel= names a folder that is not there, or holds no
  // panel file: they fly without a panel.
  MissingPanel,
  // A variant whose panel= would lead out of the aircraft folder.
  OutsidePanel,
  // A configuration file that was not read (a link, no regular file, too
  // large, not text).
  NotRead,
};

// Told once per aircraft folder and panel folder (or file): `folder` is the
// aircraft folder, `text` what is wrong there ("Cessna 172 IFR: no panel
// folder panel.ifr").
struct FleetNotice {
  FleetNoticeKind kind = FleetNoticeKind::MissingPanel;
  std::string folder;
  std::string text;
  // MissingPanel and OutsidePanel: the panel folder the variants name
  // ("panel.ifr"; for OutsidePanel the value of panel=), and the variants.
  std::string panel_folder;
  std::vector<std::string> aircraft;
};

class FleetReading {
 public:
  using Told = std::function<void(const FleetNotice& notice)>;
  explicit FleetReading(Told told) : told_(std::move(told)) {}
  FleetReading(const FleetReading&) = delete;
  FleetReading& operator=(const FleetReading&) = delete;

  // An aircraft folder that the scan met, with its configuration: before
  // every panel below it.
  void aircraft_folder(const std::string& folder, AircraftConfig config);
  // A panel file the scan found (whether the list shows it or not), in the
  // scan's order: who flies it.
  PanelAircraft panel(const std::string& folder);
  // The list is over: what is left to tell of the aircraft folders met.
  void finish();

 private:
  struct Selected {
    std::string name;  // the panel folder as the variants write it: "panel.ifr"
    std::vector<std::string> titles;
    std::unordered_set<std::string> named;
    bool found = false;  // a panel file stands in the folder
  };
  struct Aircraft {
    std::string folder;
    std::string configuration;
    bool unread = false;
    std::vector<Selected> selected;  // in the order of their first variant
    std::unordered_map<std::u16string, std::size_t> by_name;
    std::unordered_set<std::u16string> subfolders;
    std::vector<AircraftVariant> outside;
  };
  // Tells what is left of the aircraft folders that `folder` is not in.
  void leave_all_but_those_above(const std::string& folder);
  void leave(Aircraft& aircraft);

  Told told_;
  std::vector<Aircraft> open_;  // the aircraft folders the walk is in, outermost first
};

// An aircraft's title matches PATTERN where the title holds it, in any
// letter case (as Windows compares names, names.h); "*" in PATTERN stands
// for any run of characters, "?" for any one character.
bool title_matches(std::string_view pattern, std::string_view title);

}  // namespace sembrix::panelcfg
