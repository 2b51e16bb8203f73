// An aircraft folder's configuration as the hosts read it to choose a
// panel: each `[fltsim.N]` section of its `aircraft.cfg` (FSX and Prepar3D
// also read `sim.cfg`) is one aircraft, a variant, with its `title=`, and
// its `panel=X` selects the folder `panel.X` beside the configuration (an
// empty or missing `panel=` the folder `panel`). The rules, each with where
// the hosts document it, are in docs/hosts.md.
//
// A configuration file is read through the aircraft folder's handle (the
// scan's), never through a link, only where the folder lists it as a file
// (a FIFO or a device of that name is never opened), its size checked on
// the open handle before a byte is read and bounded while it is read, in
// the encodings the panel files are read in (UTF-8, Windows-1252, UTF-16 LE
// with its mark) and with any line ends, in one pass. It is never written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panelcfg/host/host.h"
#include "panelcfg/format/text_file.h"
#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

// Which configuration files a host reads: FS2004 aircraft.cfg alone; FSX
// and Prepar3D (and a host of no known kind) aircraft.cfg and sim.cfg.
enum class ConfigFiles { AircraftOnly, AircraftAndSim };
ConfigFiles config_files_of(HostKind host);

// A configuration file larger than this is not read: no host's is (the
// largest published ones hold some hundred variants in some hundred KB).
inline constexpr std::uint64_t kMostConfigBytes = 4u << 20;

struct AircraftVariant {
  // The section's header as written, without its brackets ("FLTSIM.3").
  std::string section;
  // The title as text (UTF-8; a byte file's title read as Windows-1252
  // where it is not UTF-8), without its quotes and the comment after it;
  // empty where the section has none.
  std::string title;
  // The value of panel= as text, without its quotes and comment ("ifr",
  // "" where the section has none).
  std::string panel;
  // The panel folder it selects: "panel" or "panel." and the value; empty
  // where the value holds a separator or a drive's colon, and so would lead
  // out of the aircraft folder (never followed).
  std::string panel_folder;
  // The title, or for a section without one, its header and why
  // ("[FLTSIM.3] (no title)"): how the lists name the variant.
  std::string shown() const;
};

struct AircraftConfig {
  // The configuration files read, as the folder lists them, in the order
  // read (aircraft.cfg, then sim.cfg).
  std::vector<std::string> files;
  // Every variant of them, in their order.
  std::vector<AircraftVariant> variants;
  // Why a configuration file of the folder was not read ("aircraft.cfg is a
  // link; not followed"); empty where every one was. The variants of an
  // unread file cannot be told, so every panel of such a folder counts as
  // used.
  std::string unread;
  // The names of the folder's subfolders, as it lists them: to tell a
  // variant whose panel folder is missing from one whose folder holds no
  // usable panel file.
  std::vector<std::string> subfolders;
};

// The name is one of a configuration file's (aircraft.cfg, sim.cfg), in any
// letter case: the names the scan keeps of an aircraft folder's entries.
bool is_config_name(std::string_view name);
// The folder's entries hold a configuration file that `files` reads (a file
// or a link, or anything else but a folder, of such a name).
bool holds_config(const std::vector<platform::FolderEntry>& entries, ConfigFiles files);

// Reads the configuration files `files` that the folder's entries `entries`
// hold, through `folder`: the files of that one open folder, which opens no
// link (FolderFiles with Links::NotFollowed). Each name is found in any
// case (aircraft.cfg itself first); one that is no regular file, a link, a
// file larger than kMostConfigBytes, or one that cannot be read (UTF-16 LE
// that is not such text) leaves `unread` saying why.
AircraftConfig read_aircraft_config(platform::FileSystem& folder, const std::vector<platform::FolderEntry>& entries,
                                    ConfigFiles files);

// The variants of one configuration file, open in `reader` with nothing
// read yet, appended to `variants`; reads no more than `most_bytes` of its
// text, and returns false where there was more.
bool read_variants(LineReader& reader, std::vector<AircraftVariant>& variants,
                   std::uint64_t most_bytes = kMostConfigBytes);

// A value as the hosts take it from `key = value`, given what follows the
// "=": trimmed; where it begins with a double quote, the text up to the
// next one; else the text before a comment (";" or "//"), trimmed.
std::string_view config_value(std::string_view after_equals);

}  // namespace sembrix::panelcfg
