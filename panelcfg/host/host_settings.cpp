/*
 * Turns the bytes of a settings file into sections and keys and answers lookups on them.
 * read_host_settings gathers the bytes up to the limit, checks that marked UTF-16 decodes and
 * hands them to parse, which fills sections_ in file order and by_name_ with each name's index
 * there. The lookups return pointers into sections_, so the HostSettings must outlive them.
 */
#include "panelcfg/host/host_settings.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "panelcfg/format/names.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/format/text_encodings.h"

namespace sembrix::panelcfg {
namespace {

bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string HostSettings::value(std::string_view section_name, std::string_view key) const {
  const SettingsSection* found = section(section_name);
  if (found == nullptr) return {};
  // parse stores keys upper-cased, so only the asked key still needs folding. The walk in file
  // order lets the first of duplicate keys win.
  for (const auto& [name, value] : found->keys)
    if (equals_ascii_upper(key, name)) return value;
  return {};
}

const SettingsSection* HostSettings::section(std::string_view name) const {
  const auto found = by_name_.find(upper(name));
  return found == by_name_.end() ? nullptr : &sections_[found->second];
}

std::vector<const SettingsSection*> HostSettings::numbered(std::string_view stem) const {
  std::vector<std::pair<long, const SettingsSection*>> found;
  const std::string prefix = upper(stem);
  for (const SettingsSection& section : sections_) {
    const std::string name = upper(section.name);
    // A name equal to the stem has no number and is passed over. With the stem "Package.",
    // "package.12" leaves "12".
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string number = name.substr(prefix.size());
    // Six digits fit any long, so std::stol cannot throw; is_digits also turns away the signs and
    // blanks that std::stol would accept.
    if (number.size() > 6 || !is_digits(number)) continue;
    found.emplace_back(std::stol(number), &section);
  }
  // "Package.3" and "Package.03" are two sections with one number; the stable sort keeps them in
  // file order.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const SettingsSection*> sections;
  sections.reserve(found.size());
  for (const auto& entry : found) sections.push_back(entry.second);
  return sections;
}

HostSettings HostSettings::parse(std::string_view bytes) {
  HostSettings settings;
  std::optional<std::string> decoded;
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    decoded = utf8_of_utf16(bytes.substr(2), bytes[0] == '\xFE');
    if (!decoded) return settings;
    // The view now points into `decoded`, which is declared outside this branch so that it
    // outlives the loop below.
    bytes = *decoded;
  }
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) bytes.remove_prefix(kUtf8Mark.size());
  // A byte 26 (Ctrl-Z) ends the text, as it ends every text file read.
  bytes = bytes.substr(0, bytes.find('\x1a'));
  SettingsSection* section = nullptr;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
    std::string_view line = trim(bytes.substr(at, end - at));
    // In "a=1\r\nb=2" the first line ends at 3 and the next starts at 5. On the last line this
    // steps past the end, which ends the loop.
    at = end + (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n' ? 2 : 1);
    if (line.empty() || line[0] == ';' || line.substr(0, 2) == "//") continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      const std::string name(trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)));
      // emplace leaves an existing entry alone, so a repeated header finds the earlier section and
      // its keys are appended there. The index given is the place push_back fills next.
      const auto [found, added] = settings.by_name_.emplace(upper(name), settings.sections_.size());
      if (added) settings.sections_.push_back({name, {}});
      // Taken anew after push_back, which may move the sections in memory.
      section = &settings.sections_[found->second];
      continue;
    }
    // Only the first "=" splits: "a=b=c" is the key A with the value "b=c".
    const std::size_t equals = line.find('=');
    if (section == nullptr || equals == std::string_view::npos) continue;
    section->keys.emplace_back(upper(trim(line.substr(0, equals))), std::string(trim(line.substr(equals + 1))));
  }
  return settings;
}

SettingsRead read_host_settings(platform::FileSystem& fs, const std::string& path) {
  SettingsRead read;
  std::unique_ptr<platform::ReadFile> file;
  if (platform::ErrorCode code = fs.open_settings(path, file)) {
    // A file that is not there leaves both settings and reason empty, which is how a caller tells
    // it from one that failed.
    if (!fs.is_not_found(code)) read.reason = fs.describe(code);
    return read;
  }
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    std::size_t got = 0;
    if (platform::ErrorCode code = file->read(buffer, sizeof buffer, got)) {
      read.reason = fs.describe(code);
      return read;
    }
    if (got == 0) break;
    // Checked before the append, so `bytes` never grows past the limit.
    if (bytes.size() + got > kMostSettingsBytes) {
      read.reason = "more than " + std::to_string(kMostSettingsBytes >> 20) +
                    " MiB, the most a settings file of the host may hold";
      return read;
    }
    bytes.append(buffer, got);
  }
  const bool utf16 =
      bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
  // parse answers undecodable UTF-16 with empty settings, which would look like an empty file;
  // decoding here first gives the caller a reason instead.
  if (utf16 && !utf8_of_utf16(std::string_view(bytes).substr(2), bytes[0] == '\xFE')) {
    read.reason = "begins with a UTF-16 byte order mark but is not UTF-16 text";
    return read;
  }
  read.settings = HostSettings::parse(bytes);
  return read;
}

}  // namespace sembrix::panelcfg
