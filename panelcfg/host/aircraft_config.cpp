/*
 * Finds an aircraft folder's configuration files among its listed entries and reads from them the
 * variants, each with a title and a panel folder. read_aircraft_config opens each file through a
 * wrapper that refuses large ones, and read_variants walks its lines, keeping the keys of variant
 * sections. A file that fails adds no variants, only a text to unread, and the other file is still
 * read. Which file names count depends on the host, through config_files_of.
 */
#include "panelcfg/host/aircraft_config.h"

#include <algorithm>
#include <cerrno>

#include "panelcfg/format/file_names.h"
#include "panelcfg/format/names.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/format/text_encodings.h"

namespace sembrix::panelcfg {

using platform::EntryKind;
using platform::ErrorCode;
using platform::FolderEntry;

namespace {

bool is_aircraft_cfg(std::string_view name) { return equals_ascii_upper(name, "AIRCRAFT.CFG"); }
bool is_sim_cfg(std::string_view name) { return equals_ascii_upper(name, "SIM.CFG"); }

// "FLTSIM." and one digit or more, in any case.
bool is_variant_section(std::string_view name) {
  constexpr std::string_view kStart = "FLTSIM.";
  // The length test refuses a bare "FLTSIM.", for which all_of would be true over no characters.
  // "fltsim.12" passes, "FLTSIM.1a" does not.
  if (name.size() <= kStart.size() || !equals_ascii_upper(name.substr(0, kStart.size()), kStart)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kStart.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// No value gives "panel" and "2d" gives "panel.2d". A value with a separator or a colon gives an
// empty string, so the result is never more than one folder name.
std::string panel_folder_of(const std::string& value) {
  if (value.empty()) return "panel";
  if (value.find_first_of("/\\:") != std::string::npos) return {};
  return "panel." + value;
}

// The files of one folder, a file larger than `most` refused: its size is
// taken on the handle just opened, before a byte of it is read.
class BoundedFiles final : public platform::FileSystemWrapper {
 public:
  BoundedFiles(platform::FileSystem& files, std::uint64_t most) : FileSystemWrapper(files), most_(most) {}
  ErrorCode open_read(const std::string& path, std::unique_ptr<platform::ReadFile>& file) override {
    if (const ErrorCode code = target().open_read(path, file)) return code;
    std::uint64_t size = 0;
    // A file whose size cannot be taken is let through here; read_variants still counts the bytes
    // against its own limit.
    if (file->size_when_opened(size) == 0 && size > most_) {
      file->close();
      file.reset();
      // Remembered apart from the error code, so that read_aircraft_config can tell this refusal
      // from other failures.
      too_large_ = true;
      return EFBIG;
    }
    return 0;
  }
  bool too_large() const { return too_large_; }

 private:
  std::uint64_t most_;
  bool too_large_ = false;
};

std::string too_large_reason(const std::string& name) {
  // The shift by 20 bits turns bytes into whole MiB.
  return name + ": larger than " + std::to_string(kMostConfigBytes >> 20) + " MiB; not read";
}

}  // namespace

ConfigFiles config_files_of(HostKind host) {
  return host == HostKind::Fs9 ? ConfigFiles::AircraftOnly : ConfigFiles::AircraftAndSim;
}

std::string AircraftVariant::shown() const { return title.empty() ? "[" + section + "] (no title)" : title; }

bool is_config_name(std::string_view name) { return is_aircraft_cfg(name) || is_sim_cfg(name); }

bool holds_config(const std::vector<FolderEntry>& entries, ConfigFiles files) {
  return std::any_of(entries.begin(), entries.end(), [files](const FolderEntry& entry) {
    // Anything but a folder counts, a link or a device too; read_aircraft_config then tells why
    // such an entry was not read.
    return entry.kind != EntryKind::Folder &&
           (is_aircraft_cfg(entry.name) || (files == ConfigFiles::AircraftAndSim && is_sim_cfg(entry.name)));
  });
}

// Within closed quotes, comment marks belong to the value: "Cub; red" in quotes stays whole, while
// Cub; red without them gives Cub. If the closing quote is missing, the opening one is dropped and
// the rest is treated as unquoted.
std::string_view config_value(std::string_view after_equals) {
  std::string_view value = trim(after_equals);
  if (!value.empty() && value[0] == '"') {
    value.remove_prefix(1);
    const std::size_t close = value.find('"');
    if (close != std::string_view::npos) return value.substr(0, close);
  }
  // A mark that is not found gives npos, the largest value, so min picks the earlier mark, or the
  // whole text when there is none.
  return trim(value.substr(0, std::min(value.find(';'), value.find("//"))));
}

// Appends to variants and leaves those already there alone. On false, the variants found so far
// stay in the vector without their panel_folder, so the caller has to discard them.
bool read_variants(LineReader& reader, std::vector<AircraftVariant>& variants, std::uint64_t most_bytes) {
  // The variant whose section the lines stand in, if any, and which of its
  // keys it has had: the first of each counts, as the Windows profile
  // functions read a key given twice.
  const std::size_t first = variants.size();
  std::size_t current = first;
  bool in_variant = false, has_title = false, has_panel = false;
  while (!reader.at_end()) {
    const std::string_view line = reader.next_line();
    if (reader.line_start() + reader.line_size() > most_bytes) return false;
    const std::string_view key = line_key(line, reader.on_first_line());
    if (key.empty()) continue;
    if (is_section_start(key)) {
      const std::size_t end = key.find(']');
      // For "[FLTSIM.0]" the bracket is at 9 and the name is the 8 characters from 1. Without a
      // closing bracket the line still ends the section before it but starts no variant.
      const std::string_view name = trim(key.substr(1, end == std::string_view::npos ? 0 : end - 1));
      in_variant = end != std::string_view::npos && is_variant_section(name);
      if (in_variant) {
        // Kept as an index, since a later emplace_back may move the elements. A section name given
        // twice makes two variants.
        current = variants.size();
        variants.emplace_back().section = std::string(name);
        has_title = has_panel = false;
      }
      continue;
    }
    if (!in_variant || key[0] == ';' || key.substr(0, 2) == "//") continue;
    const std::size_t equals = key.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = trim(key.substr(0, equals));
    AircraftVariant& variant = variants[current];
    // The flag decides, not whether the title is empty: after "title=" a later "title=Cub" is
    // ignored.
    if (!has_title && equals_ascii_upper(name, "TITLE")) {
      variant.title = text_of(config_value(key.substr(equals + 1)));
      has_title = true;
    } else if (!has_panel && equals_ascii_upper(name, "PANEL")) {
      variant.panel = text_of(config_value(key.substr(equals + 1)));
      has_panel = true;
    }
  }
  // Done after the loop, so that a variant without a panel key gets the default folder as well.
  for (std::size_t at = first; at < variants.size(); ++at)
    variants[at].panel_folder = panel_folder_of(variants[at].panel);
  return true;
}

AircraftConfig read_aircraft_config(platform::FileSystem& folder, const std::vector<FolderEntry>& entries,
                                    ConfigFiles files) {
  AircraftConfig config;
  for (const FolderEntry& entry : entries) {
    if (entry.kind == EntryKind::Folder) config.subfolders.push_back(entry.name);
  }
  auto not_read = [&config](const std::string& reason) {
    config.unread += (config.unread.empty() ? "" : "; ") + reason;
  };
  // The order here is the order of the variants in the result; a count of 1 leaves out the second
  // name.
  const char* const names[] = {kAircraftConfigName, kSimConfigName};
  const std::size_t count = files == ConfigFiles::AircraftOnly ? 1 : 2;
  for (std::size_t i = 0; i < count; ++i) {
    // The filter passes over a folder that bears the name of a configuration file.
    const FolderEntry* entry =
        find_entry(entries, names[i], [](const FolderEntry& e) { return e.kind != EntryKind::Folder; });
    if (entry == nullptr) continue;
    // Only a file is opened: nothing blocks on a FIFO or a device.
    if (entry->kind != EntryKind::File) {
      not_read(entry->name + ": " + platform::own_error_text(platform::kNotRegularFile) + "; not read");
      continue;
    }
    // Made anew for each file, so that too_large() speaks of this one only.
    BoundedFiles bounded(folder, kMostConfigBytes);
    PendingError error;
    LineReader reader(bounded, error);
    // The file is bounded, so a line of it may be held whole: a title is
    // never cut to a long line's stand-in.
    reader.hold_lines_up_to(kMostConfigBytes);
    reader.open(entry->name);
    // Collected apart from config, so that a file failing halfway leaves none of its variants
    // behind.
    std::vector<AircraftVariant> read;
    const bool whole = read_variants(reader, read);
    reader.close();
    const ErrorCode code = error.take();
    // Asked before the error code, so that a file refused for its size is told with the limit and
    // not with the system's words for the error.
    if (bounded.too_large() || !whole) {
      not_read(too_large_reason(entry->name));
    } else if (code == platform::kIsLink) {
      not_read(entry->name + " " + platform::own_error_text(platform::kIsLink));
    } else if (code != 0) {
      not_read(entry->name + ": " + folder.describe(code) + "; not read");
    } else {
      config.files.push_back(entry->name);
      for (AircraftVariant& variant : read) config.variants.push_back(std::move(variant));
    }
  }
  return config;
}

}  // namespace sembrix::panelcfg
