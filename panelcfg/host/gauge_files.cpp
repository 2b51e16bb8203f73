#include "panelcfg/host/gauge_files.h"

#include <memory>
#include <optional>

#include "panelcfg/format/host_names.h"
#include "panelcfg/format/names.h"
#include "panelcfg/format/rules.h"

namespace sembrix::panelcfg {

using platform::EntryKind;
using platform::FolderEntry;
using platform::Links;

namespace {

// The gauge a gauge line's value names: FILE before "!", NAME after it up
// to the first ","; without "!", FILE up to the first ",".
std::optional<GaugeRef> gauge_of(std::string_view value) {
  const std::string_view named = value.substr(0, value.find(','));
  const std::size_t bang = named.find('!');
  GaugeRef gauge{std::string(trim(named.substr(0, bang))),
                 bang == std::string_view::npos ? std::string() : std::string(trim(named.substr(bang + 1)))};
  // Never a name outside the folder looked in.
  if (gauge.file.empty() || gauge.file == "." || gauge.file == ".." ||
      gauge.file.find_first_of(platform::kPathSeparators) != std::string::npos) {
    return std::nullopt;
  }
  return gauge;
}

void note_gauge(std::vector<GaugeRef>& gauges, std::string_view key) {
  const std::optional<Setting> setting = setting_of(key);
  if (!setting || !(gauge_number(setting->name) || is_gauge_placeholder(setting->name))) return;
  std::optional<GaugeRef> gauge = gauge_of(setting->value);
  if (!gauge) return;
  for (const GaugeRef& known : gauges) {
    if (upper(known.text()) == upper(gauge->text())) return;
  }
  gauges.push_back(std::move(*gauge));
}

// The entry of that name (any case) that `accept` takes, opened to show it
// is one, not through a link.
bool holds_file(platform::Folder& folder, const std::vector<FolderEntry>& entries, const std::string& name) {
  const FolderEntry* entry = find_entry(entries, name, [](const FolderEntry& e) { return e.kind == EntryKind::File; });
  if (entry == nullptr) return false;
  std::unique_ptr<platform::ReadFile> file;
  if (folder.open_read(entry->name, Links::NotFollowed, file) != 0) return false;
  file->close();
  return true;
}

}  // namespace

std::vector<GaugeRef> gauges_named(const WindowBody& body) {
  std::vector<GaugeRef> gauges;
  body.each_line([&gauges, first = true](std::string_view line) mutable {
    note_gauge(gauges, line_key(line, first));
    first = false;
  });
  for (const WindowBlock& block : body.blocks) {
    for (const std::string& line : block.lines) note_gauge(gauges, line);
  }
  return gauges;
}

bool folder_holds_gauge(platform::Folder& folder, const std::vector<FolderEntry>& entries, const GaugeRef& gauge,
                        bool dll) {
  if (holds_file(folder, entries, gauge.file + ".gau")) return true;
  if (dll && holds_file(folder, entries, gauge.file + ".dll")) return true;
  if (holds_file(folder, entries, gauge.file + ".cab")) return true;
  // A listed folder is never a link (a link to a folder lists as Other).
  const FolderEntry* sub =
      find_entry(entries, gauge.file, [](const FolderEntry& e) { return e.kind == EntryKind::Folder; });
  if (sub == nullptr || gauge.name.empty()) return false;
  std::unique_ptr<platform::Folder> opened;
  std::vector<FolderEntry> inside;
  if (folder.open_folder(sub->name, Links::NotFollowed, opened) != 0 || opened->list(inside) != 0) return false;
  return holds_file(*opened, inside, gauge.name + ".xml");
}

GaugeFiles::GaugeFiles(std::vector<GaugeRef> gauges, platform::Folder* host) : missing_(std::move(gauges)) {
  if (host == nullptr || missing_.empty()) return;
  std::vector<FolderEntry> entries;
  if (host->list(entries) != 0) return;
  auto is_file = [](const FolderEntry& e) { return e.kind == EntryKind::File; };
  // FS2004 loads no .dll gauge; FSX and Prepar3D do, and so does a host not
  // told, so that no gauge there is called missing.
  dll_ = find_entry(entries, kFs9Executable, is_file) == nullptr ||
         find_entry(entries, kFsxExecutable, is_file) != nullptr ||
         find_entry(entries, kPrepar3DExecutable, is_file) != nullptr;
  const FolderEntry* gauges_folder =
      find_entry(entries, kGaugesFolder, [](const FolderEntry& e) { return e.kind == EntryKind::Folder; });
  std::unique_ptr<platform::Folder> opened;
  std::vector<FolderEntry> inside;
  if (gauges_folder == nullptr || host->open_folder(gauges_folder->name, Links::NotFollowed, opened) != 0 ||
      opened->list(inside) != 0) {
    return;
  }
  std::vector<GaugeRef> missing;
  for (GaugeRef& gauge : missing_) {
    if (!folder_holds_gauge(*opened, inside, gauge, dll_)) missing.push_back(std::move(gauge));
  }
  missing_ = std::move(missing);
}

std::vector<std::string> GaugeFiles::notices(platform::Folder& panel_folder) const {
  std::vector<std::string> notices;
  if (missing_.empty()) return notices;
  std::vector<FolderEntry> entries;
  panel_folder.list(entries);
  for (const GaugeRef& gauge : missing_) {
    if (folder_holds_gauge(panel_folder, entries, gauge, dll_)) continue;
    const std::string& f = gauge.file;
    notices.push_back("gauge " + gauge.text() + ": no " + f + ".gau, " + f + ".dll, " + f + ".cab or " + f +
                      " folder in the panel folder or in Gauges: the window shows empty");
  }
  return notices;
}

}  // namespace sembrix::panelcfg
