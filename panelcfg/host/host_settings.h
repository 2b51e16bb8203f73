// A host's settings file (FSX's fsx.cfg, Prepar3D's simobjects.cfg and
// add-ons.cfg): its sections and keys as the host reads them, read from a
// file taken for what it is and bounded in size, in time linear in its
// size.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

// The largest settings file read; a larger one is refused. A host's files
// hold a line or a few per folder: 16 MiB is some 300,000 packages.
inline constexpr std::size_t kMostSettingsBytes = 16u << 20;

// One section: its name as written between the brackets, trimmed, and its
// keys (upper-cased, trimmed) with their values (trimmed, as the file's
// bytes), in the file's order. Sections of one name, in any case, are one.
struct SettingsSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;
};

class HostSettings {
 public:
  // The value of the first `key` of the section `section` (both in any
  // case); empty where there is none.
  std::string value(std::string_view section, std::string_view key) const;
  // The section, in any case; nullptr where there is none.
  const SettingsSection* section(std::string_view name) const;
  // The sections named `stem` and a number of up to six digits
  // ("Package.3"), by their number.
  std::vector<const SettingsSection*> numbered(std::string_view stem) const;
  const std::vector<SettingsSection>& sections() const { return sections_; }

  // The file's lines (CR LF, CR or LF; a UTF-8 mark first is no part of
  // it, a byte 26 ends it): "[NAME]" starts a section, "KEY=VALUE" in a section is a key,
  // lines that begin with ";" or "//" and anything else are passed over.
  // Text in UTF-16 (FF FE or FE FF first) is read as its UTF-8; bytes that
  // are no UTF-16 text give no sections.
  static HostSettings parse(std::string_view bytes);

 private:
  std::vector<SettingsSection> sections_;
  std::unordered_map<std::string, std::size_t> by_name_;  // upper-cased name: its place
};

struct SettingsRead {
  // nullopt where there is no file, or it could not be read.
  std::optional<HostSettings> settings;
  // Why a file that is there could not be read ("not a regular file", "is a
  // link; not followed", "more than 16 MiB, the most a settings file of the
  // host may hold", the system's reason); empty where it was read or is not
  // there.
  std::string reason;
};

// The settings file at `path`, opened as one that another user may have put
// there (FileSystem::open_settings: never through a link, nothing but a
// regular file opened) and read up to kMostSettingsBytes.
SettingsRead read_host_settings(platform::FileSystem& fs, const std::string& path);

}  // namespace sembrix::panelcfg
