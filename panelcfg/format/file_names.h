// Every name the engine gives to or looks for on disk, in one place: the
// folders a host keeps its aircraft in, the panel file, the window
// definition file, an aircraft's configuration files, the two files of a
// rewrite, and the journal's folder. The scan, the rewrite,
// the command line and the window all take them from here.
#pragma once

#include <string>
#include <string_view>

namespace sembrix::panelcfg {

// The folders of the host's main folder below which it keeps its aircraft,
// in the order they are scanned (scan_root.h finds them in any case).
inline constexpr const char* kAircraftRoot = "aircraft";
inline constexpr const char* kSimObjectsRoot = "SimObjects";

// The name a panel configuration file has, and the one a rewritten panel
// file gets (the scan finds it in any case).
inline constexpr const char* kPanelFileName = "panel.cfg";
// An aircraft folder's configuration files, which name its variants and the
// panel folder each flies with (aircraft_config.h; found in any case).
inline constexpr const char* kAircraftConfigName = "aircraft.cfg";
inline constexpr const char* kSimConfigName = "sim.cfg";
// The default window definition file, in the current folder.
inline constexpr const char* kDefaultWindowFile = "tivak.cfg";

// The run's hold, in the current folder: holding it keeps other processes'
// runs out (rewrite.h). No rewrite writes to it.
inline constexpr const char* kTempFileName = "tivak.tmp";
// The new content of a panel file, written beside it, that takes the panel
// file's place by a rename within one folder; the leading dot keeps it out
// of every scan.
inline constexpr const char* kStagingName = ".panel.cfg.new";
// The journal of the host's runs and their undo (journal.h), in the current
// folder beside the run's hold: outside every scan root, so never listed.
// Its staging name in a panel folder, where an undo puts old content back,
// is the rewrite's own (kStagingName).
inline constexpr const char* kJournalFolderName = "tivak.journal";
// Every name a run writes beside a panel file for a while, the staging name
// first: what a stopped run may leave there. While a run holds the host no
// other run's file can stand at one of them, so the run removes what it
// finds (RewriteList::staging_left); the list tells of them.
inline constexpr const char* kStagingNames[] = {kStagingName};

// The folder path joined with the panel file name.
std::string panel_path(std::string_view folder);
// The folder path ("" for the current folder) joined with the staging name.
std::string staging_path(std::string_view folder);

}  // namespace sembrix::panelcfg
