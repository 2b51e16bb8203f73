#include "panelcfg/host/add_on_roots.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "panelcfg/host/add_on_xml.h"
#include "panelcfg/format/file_names.h"
#include "panelcfg/format/host_names.h"
#include "panelcfg/host/host_settings.h"
#include "panelcfg/format/names.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/files/scan_root.h"
#include "panelcfg/format/text_encodings.h"

namespace sembrix::panelcfg {
namespace {

using platform::FileSystem;
using platform::KnownFolders;

// The kinds of SimObjects that are no aircraft: a folder of theirs holds no
// panel the user flies.
constexpr const char* kNotAircraft[] = {"Animals",        "Avatars", "Boats",  "Countermeasures",
                                        "GroundVehicles", "Misc",    "Weapons"};

// A path cut into its root ("/", "C:", "\\\\server", or "" for a relative
// path) and its names, "." and ".." resolved.
struct PathParts {
  std::string root;
  std::vector<std::string> names;
};

PathParts parts_of(std::string_view path) {
  PathParts parts;
  std::size_t at = 0;
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    parts.root = std::string(path.substr(0, 2));
    at = 2;
  } else if (path.size() >= 2 && platform::is_path_separator(path[0]) && platform::is_path_separator(path[1])) {
    parts.root = "\\\\";
    at = 2;
  } else if (!path.empty() && platform::is_path_separator(path[0])) {
    parts.root = "/";
  }
  while (at < path.size()) {
    const std::size_t end = std::min(path.find_first_of(platform::kPathSeparators, at), path.size());
    const std::string_view name = path.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == ".." && !parts.names.empty() && parts.names.back() != "..") {
      parts.names.pop_back();
    } else if (name != ".." || parts.root.empty()) {
      parts.names.emplace_back(name);
    }
  }
  return parts;
}

std::string joined(const PathParts& parts) {
  std::string path = parts.root == "/"      ? std::string(1, platform::kPathSeparator)
                     : parts.root == "\\\\" ? std::string(2, platform::kPathSeparator)
                                            : parts.root;
  if (parts.root.size() == 2 && parts.root[1] == ':') path += platform::kPathSeparator;
  for (std::size_t i = 0; i < parts.names.size(); ++i) {
    if (i > 0) path += platform::kPathSeparator;
    path += parts.names[i];
  }
  return path.empty() ? std::string(".") : path;
}

bool same_root(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// The first `parts` is `outer` or lies below it, names compared as Windows
// compares them.
bool at_or_below(const PathParts& inner, const PathParts& outer) {
  if (!same_root(inner.root, outer.root) || inner.names.size() < outer.names.size()) return false;
  for (std::size_t i = 0; i < outer.names.size(); ++i)
    if (!same_name_ignoring_case(inner.names[i], outer.names[i])) return false;
  return true;
}

// A path's names as Windows compares them, joined: one key for every way
// of writing the same folder ("C:\Addons\Cub", "c:/addons/CUB/").
std::u16string path_key(const PathParts& parts) {
  std::u16string key;
  for (const char c : upper(parts.root)) key += static_cast<char16_t>(static_cast<unsigned char>(c));
  for (const std::string& name : parts.names) {
    key += u'\x01';
    key += name_order_key(name);
  }
  return key;
}

// The listings of the folders that in_any_case_below() has looked into,
// kept for one reading of the host's settings, so that a folder of many
// packages is listed once and not once for each of them.
class Listings {
 public:
  // Something stands at the path (looked at, never opened), each path
  // looked at once.
  bool exists(FileSystem& fs, const std::string& path) {
    auto found = exists_.find(path);
    if (found == exists_.end()) {
      platform::NameKind kind;
      found = exists_.emplace(path, fs.look(path, kind) == 0).first;
    }
    return found->second;
  }
  const std::vector<platform::FolderEntry>& of(FileSystem& fs, const std::string& folder) {
    auto found = listed_.find(folder);
    if (found == listed_.end()) {
      std::vector<platform::FolderEntry> entries;
      fs.list_folder(folder, entries);
      found = listed_.emplace(folder, std::move(entries)).first;
    }
    return found->second;
  }

 private:
  std::unordered_map<std::string, std::vector<platform::FolderEntry>> listed_;
  std::unordered_map<std::string, bool> exists_;
};

// `base` (taken as it is) joined with the names, each found in any letter
// case where it does not exist as written.
std::string in_any_case_below(FileSystem& fs, const std::string& base, const std::vector<std::string>& names,
                              Listings& listings) {
  std::string path = base;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string candidate = path;
    if (!platform::is_path_separator(candidate.back())) candidate += platform::kPathSeparator;
    const std::size_t folder_end = candidate.size();
    candidate += names[i];
    if (!listings.exists(fs, candidate)) {
      if (const platform::FolderEntry* entry =
              find_entry(listings.of(fs, path), names[i], [](const platform::FolderEntry&) { return true; })) {
        candidate.replace(folder_end, candidate.npos, entry->name);
      }
    }
    path = std::move(candidate);
  }
  return path;
}

// A path of this system below a known folder, written with "\\".
std::string below(FileSystem& fs, const std::string& folder, std::string_view relative, Listings& listings) {
  return in_any_case_below(fs, folder, parts_of(relative).names, listings);
}

bool is_inactive(const std::string& value) {
  const std::string key = upper(value);
  return key == "FALSE" || key == "0" || key == "NO";
}

FoundPath path_found(FileSystem& fs, const KnownFolders& known, std::string_view written,
                     const std::string& relative_to, Listings& listings);

using Identity = std::pair<std::uint64_t, std::uint64_t>;
struct IdentityHash {
  std::size_t operator()(const Identity& id) const {
    return static_cast<std::size_t>(id.first * 0x9E3779B97F4A7C15ull ^ (id.second + (id.first >> 29)));
  }
};
Identity key_of(const platform::FileIdentity& id) { return {id.device, id.number}; }

class RootCollector {
 public:
  RootCollector(FileSystem& fs, const KnownFolders& known, HostFolders& out)
      : fs_(fs), known_(known), out_(out), host_(parts_of(known.host_folder)) {}

  // A folder that `source` names (a path as the host writes it), relative to
  // `relative_to`.
  void add(const std::string& source, std::string_view written, const std::string& relative_to) {
    const FoundPath found = path_found(fs_, known_, written, relative_to, listings_);
    if (found.path.empty()) {
      out_.reasons.push_back(source + ": " + text_of(trim(written)) + ": " + found.reason);
      return;
    }
    PathParts parts = parts_of(found.path);
    if (!parts.names.empty()) {
      for (const char* kind : kNotAircraft)
        if (same_name_ignoring_case(parts.names.back(), kind)) return;
    }
    // As the host, which passes over a folder that is not there.
    std::unique_ptr<platform::Folder> root;
    if (fs_.open_folder(found.path, root) != 0) return;
    if (!learned_) {
      learn_host_and_system();
      learned_ = true;
    }
    if (at_or_below(host_, parts)) return;  // the host folder or a folder above it, as written
    // What the folder is, whatever the text that led to it (a link, a drive
    // of the whole machine, /proc/self/root): never the host folder or one
    // above it, whose scan would reach every folder below them; never one of
    // the system's own; never a second name of a root kept already.
    platform::FileIdentity id;
    const bool known_id = root->identity(id) == 0 && id.number != 0;
    const std::string named = source + ": " + text_of(trim(written)) + ": ";
    if (known_id && host_and_above_.count(key_of(id)) != 0) {
      out_.reasons.push_back(named + "the host folder or a folder above it, which is not searched");
      return;
    }
    const Above above = known_id ? above_of(*root, id) : Above::Nothing;
    if (above == Above::System) {
      out_.reasons.push_back(named + "a folder of the system (/proc, /sys, /dev), which is not searched");
      return;
    }
    if (above == Above::OwnRoot) return;  // the host's own aircraft, which the scan covers already
    if (at_or_below(parts, host_)) {
      // Inside the host folder: relative to it, and passed over below its
      // own scan roots, which the scan covers already.
      parts.names.erase(parts.names.begin(), parts.names.begin() + static_cast<std::ptrdiff_t>(host_.names.size()));
      parts.root.clear();
      for (const char* own : {kAircraftRoot, kSimObjectsRoot})
        if (same_name_ignoring_case(parts.names.front(), own)) return;
    }
    if (known_id && !kept_ids_.insert(key_of(id)).second) return;
    // Inside a root kept already, as written: scanned with it (reached
    // through a link, the scan meets it once all the same: SeenFolders).
    PathParts prefix{parts.root, {}};
    for (std::size_t i = 0; i <= parts.names.size(); ++i) {
      if (i > 0) prefix.names.push_back(parts.names[i - 1]);
      if (kept_.count(path_key(prefix)) != 0) return;
    }
    // A root above roots kept already takes their place: its scan lists
    // their aircraft.
    const std::u16string key = path_key(parts), below_key = key + u'\x01';
    for (auto it = kept_.lower_bound(below_key);
         it != kept_.end() && it->first.compare(0, below_key.size(), below_key) == 0;) {
      roots_[it->second].clear();
      it = kept_.erase(it);
    }
    kept_.emplace(key, roots_.size());
    roots_.push_back(joined(parts));
  }

  // Hands the roots kept to `out`, in the order they were found.
  void finish() {
    for (std::string& root : roots_)
      if (!root.empty()) out_.add_on_roots.push_back(std::move(root));
  }

  // The settings file at a known folder's relative path, with what cannot
  // be read of it told.
  std::optional<HostSettings> settings(const std::string& folder, const std::string& relative) {
    if (folder.empty()) return std::nullopt;
    const std::string path = below(fs_, folder, relative, listings_);
    SettingsRead read = read_host_settings(fs_, path);
    if (!read.reason.empty()) {
      out_.reasons.push_back(path + ": " + read.reason);
      out_.unreadable = true;
    }
    return std::move(read.settings);
  }

  Listings& listings() { return listings_; }

 private:
  // The identities of the host folder and of every folder above it, and of
  // the system's own folders.
  void learn_host_and_system() {
    std::unique_ptr<platform::Folder> at;
    if (fs_.open_folder(known_.host_folder, at) == 0) {
      // Up by handle where the folder can tell its parent, else by the host
      // folder's path.
      bool by_handle = false;
      for (int depth = 0; at && depth < 4096; ++depth) {
        platform::FileIdentity id;
        if (at->identity(id) != 0 || id.number == 0 || !host_and_above_.insert(key_of(id)).second) break;
        std::unique_ptr<platform::Folder> parent;
        if (at->open_parent(parent) != 0) break;
        by_handle = true;
        at = std::move(parent);
      }
      for (std::size_t names = host_.names.size(); !by_handle && names-- > 0;) {
        const PathParts above_parts{host_.root,
                                    {host_.names.begin(), host_.names.begin() + static_cast<std::ptrdiff_t>(names)}};
        std::unique_ptr<platform::Folder> above;
        platform::FileIdentity id;
        if (fs_.open_folder(joined(above_parts), above) == 0 && above->identity(id) == 0 && id.number != 0)
          host_and_above_.insert(key_of(id));
      }
    }
    // Each known by its identity and, where the folders tell them, by its
    // real path.
    real_paths_known_ = true;
    auto learn = [&](const std::string& path, Above verdict) {
      std::unique_ptr<platform::Folder> folder;
      platform::FileIdentity id;
      if (fs_.open_folder(path, folder) != 0 || folder->identity(id) != 0 || id.number == 0) return;
      above_[key_of(id)] = verdict;
      std::string real;
      if (folder->real_path(real) == 0) {
        above_real_.emplace_back(real, verdict);
      } else {
        real_paths_known_ = false;
      }
    };
    for (const std::string& own : scan_roots(fs_))
      learn(known_.host_folder + platform::kPathSeparator + own, Above::OwnRoot);
    if (platform::kPathSeparator != '/') return;  // no /proc, /sys, /dev there
    for (const char* system : {"/proc", "/sys", "/dev"}) learn(system, Above::System);
  }

  // Whether the folder is one of the system's own or one of the host's own
  // scan roots, or lies below one: found by its identity and those of the
  // folders above it, walked up by handle where the folder can tell its
  // parent (each verdict remembered, so that roots side by side walk up
  // once).
  enum class Above { Nothing, System, OwnRoot };
  Above above_of(platform::Folder& folder, const platform::FileIdentity& id) {
    // The real path, where the folder tells it, says it in one call.
    std::string real;
    if (real_paths_known_ && folder.real_path(real) == 0) {
      for (const auto& [path, verdict] : above_real_)
        if (real == path ||
            (real.size() > path.size() && real.compare(0, path.size(), path) == 0 &&
             (platform::is_path_separator(real[path.size()]) || platform::is_path_separator(path.back()))))
          return verdict;
      return Above::Nothing;
    }
    std::vector<Identity> walked;
    std::unique_ptr<platform::Folder> up;
    platform::Folder* at = &folder;
    platform::FileIdentity here = id;
    Above verdict = Above::Nothing;
    for (int depth = 0; depth < 4096; ++depth) {
      if (const auto found = above_.find(key_of(here)); found != above_.end()) {
        verdict = found->second;
        break;
      }
      walked.push_back(key_of(here));
      std::unique_ptr<platform::Folder> parent;
      platform::FileIdentity above;
      if (at->open_parent(parent) != 0 || parent->identity(above) != 0 || above.same_file(here)) break;
      up = std::move(parent);
      at = up.get();
      here = above;
    }
    for (const Identity& key : walked) above_[key] = verdict;
    return verdict;
  }

  FileSystem& fs_;
  const KnownFolders& known_;
  HostFolders& out_;
  PathParts host_;
  Listings listings_;
  std::unordered_set<Identity, IdentityHash> host_and_above_;
  std::unordered_map<Identity, Above, IdentityHash> above_;  // the verdicts known
  std::vector<std::pair<std::string, Above>> above_real_;    // the same folders by their real paths
  bool real_paths_known_ = false;
  bool learned_ = false;  // the folders above are known, from the first root on
  std::unordered_set<Identity, IdentityHash> kept_ids_;
  std::map<std::u16string, std::size_t> kept_;  // by path_key: the place in roots_
  std::vector<std::string> roots_;              // empty where a root above took its place
};

void read_fsx(FileSystem& fs, const KnownFolders& known, HostFolders& out, RootCollector& roots) {
  const bool steam = out.host.steam_edition;
  const std::string relative = std::string(steam ? kFsxSteamSettingsFolder : kFsxSettingsFolder) + "\\" +
                               (steam ? kFsxSteamSettingsFile : kFsxSettingsFile);
  const std::optional<HostSettings> settings = roots.settings(known.app_data, relative);
  if (!settings) return;
  const SettingsSection* main = settings->section(kFsxSettingsSection);
  if (main == nullptr) return;
  std::vector<std::pair<long, std::string>> paths;
  const std::string stem = upper(kFsxSimObjectPathKey);
  for (const auto& [key, value] : main->keys) {
    const std::string number = key.substr(std::min(key.size(), stem.size()));
    if (key.compare(0, stem.size(), stem) != 0 || number.empty() || number.size() > 6 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      continue;
    paths.emplace_back(std::stol(number), value);
  }
  std::stable_sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::string source = below(fs, known.app_data, relative, roots.listings());
  for (const auto& [number, path] : paths) roots.add(source, path, known.host_folder);
}

// The add-on.xml files, read on up to as many threads as the file system
// takes calls from at once; what reading one throws is thrown here, once
// the others are done.
std::vector<AddOnXml> read_add_on_xmls(FileSystem& fs, const std::vector<std::string>& paths) {
  std::vector<AddOnXml> read(paths.size());
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::exception_ptr thrown;
  auto work = [&] {
    try {
      for (std::size_t i; (i = next++) < paths.size();) read[i] = read_add_on_xml(fs, paths[i]);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!thrown) thrown = std::current_exception();
      next = paths.size();
    }
  };
  std::vector<std::thread> threads;
  const std::size_t workers = std::min<std::size_t>(std::max(1u, fs.calls_at_once()), paths.size() / 64 + 1);
  try {
    for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(work);
  } catch (const std::exception&) {
    // A thread refused: the ones started and this one read them all.
  }
  work();
  for (std::thread& thread : threads) thread.join();
  if (thrown) std::rethrow_exception(thrown);
  return read;
}

// Prepar3D's packages: the folders of the add-on.xml files that the
// add-ons.cfg files name, each once, in the order first named, in the state
// given last; then the packages found in the folders that the host
// searches for them (the Documents folder, the discovery paths).
class Packages {
 public:
  struct Package {
    std::string folder;  // as this system opens it
    bool active = true;
  };

  // A package that an add-ons.cfg names.
  void named(const std::string& folder, bool active) {
    const auto [at, added] = by_key_.emplace(path_key(parts_of(folder)), packages_.size());
    if (added) {
      packages_.push_back({folder, active});
    } else {
      packages_[at->second].active = active;
    }
  }
  // Each subfolder of `folder` that holds an add-on.xml, in the order of
  // Windows' folders, is a package, active unless an add-ons.cfg says
  // otherwise.
  void discovered_in(FileSystem& fs, const std::string& folder, Listings& listings) {
    std::vector<platform::FolderEntry> entries = listings.of(fs, folder);
    sort_entries(entries);
    for (const platform::FolderEntry& entry : entries) {
      if (entry.kind != platform::EntryKind::Folder) continue;
      const std::string package = folder + platform::kPathSeparator + entry.name;
      // Anything but a folder at the name makes a package, read as such,
      // so that what cannot be read is told.
      if (!find_entry(listings.of(fs, package), kAddOnXmlFile,
                      [](const platform::FolderEntry& e) { return e.kind != platform::EntryKind::Folder; }))
        continue;
      if (by_key_.emplace(path_key(parts_of(package)), packages_.size()).second) packages_.push_back({package, true});
    }
  }
  const std::vector<Package>& all() const { return packages_; }

 private:
  std::vector<Package> packages_;
  std::unordered_map<std::u16string, std::size_t> by_key_;
};

// The packages and the discovery paths that one add-ons.cfg lists, in the
// order of their numbers.
void read_packages(FileSystem& fs, const KnownFolders& known, HostFolders& out, RootCollector& roots,
                   const std::string& folder, const std::string& relative, Packages& packages,
                   std::vector<std::string>& discovery) {
  const std::optional<HostSettings> settings = roots.settings(folder, relative);
  if (!settings) return;
  const std::string source = below(fs, folder, relative, roots.listings());
  for (const char* stem : {kPrepar3DAddOnsSection, kPrepar3DDiscoverySection}) {
    for (const SettingsSection* section : settings->numbered(stem)) {
      const std::string written = settings->value(section->name, kPathKey);
      const FoundPath found = path_found(fs, known, written, known.host_folder, roots.listings());
      if (found.path.empty()) {
        out.reasons.push_back(source + ": " + text_of(written) + ": " + found.reason);
        continue;
      }
      const bool active = !is_inactive(settings->value(section->name, kActiveKey));
      if (stem == kPrepar3DAddOnsSection) {
        packages.named(found.path, active);
      } else if (active) {
        discovery.push_back(found.path);
      }
    }
  }
}

void read_prepar3d(FileSystem& fs, const KnownFolders& known, HostFolders& out, RootCollector& roots) {
  const int version = out.host.version;
  if (version == 0) {
    out.reasons.push_back(out.host.executable +
                          ": the version of Prepar3D is told neither by its version resource nor by the folder's "
                          "name (\"Prepar3D v5\"); its add-on folders are not read");
    return;
  }
  const std::string settings_folder = prepar3d_settings_folder(version);
  const std::string simobjects = settings_folder + "\\" + kPrepar3DSimObjectsFile;
  if (std::optional<HostSettings> settings = roots.settings(known.program_data, simobjects)) {
    const std::string source = below(fs, known.program_data, simobjects, roots.listings());
    for (const SettingsSection* section : settings->numbered(kPrepar3DSimObjectsSection)) {
      if (is_inactive(settings->value(section->name, kActiveKey))) continue;
      roots.add(source, settings->value(section->name, kPathKey), known.host_folder);
    }
  }

  // The add-ons.cfg files, the one of least weight first, so that the state
  // a package is given last is the one of most: the machine's, then the
  // user's roaming one, then the user's local one. The Documents folder is
  // the first folder searched for packages, then each discovery path.
  Packages packages;
  std::vector<std::string> discovery;
  if (!known.documents.empty())
    discovery.push_back(below(fs, known.documents, prepar3d_documents_folder(version), roots.listings()));
  const std::string add_ons = settings_folder + "\\" + kPrepar3DAddOnsFile;
  for (const std::string* folder : {&known.program_data, &known.app_data, &known.local_app_data})
    read_packages(fs, known, out, roots, *folder, add_ons, packages, discovery);
  std::unordered_set<std::u16string> searched;
  for (const std::string& folder : discovery)
    if (searched.insert(path_key(parts_of(folder))).second) packages.discovered_in(fs, folder, roots.listings());

  // Each package's add-on.xml by its name as written, read several at once
  // where the file system takes calls from several threads; one not found so
  // is looked for in any case.
  std::vector<const Packages::Package*> active;
  std::vector<std::string> paths;
  for (const Packages::Package& package : packages.all()) {
    if (!package.active) continue;
    active.push_back(&package);
    paths.push_back(package.folder + platform::kPathSeparator + kAddOnXmlFile);
  }
  std::vector<AddOnXml> descriptions = read_add_on_xmls(fs, paths);
  for (std::size_t i = 0; i < active.size(); ++i) {
    const Packages::Package& package = *active[i];
    std::string xml = paths[i];
    AddOnXml& description = descriptions[i];
    if (description.missing) {
      const std::string found = in_any_case_below(fs, package.folder, {kAddOnXmlFile}, roots.listings());
      if (found != xml) description = read_add_on_xml(fs, xml = found);
    }
    if (description.missing) continue;  // a package that is not there, as the host passes it over
    if (!description.reason.empty()) {
      out.reasons.push_back(xml + ": " + description.reason);
      if (description.unreadable) out.unreadable = true;
      continue;
    }
    for (const AddOnComponent& component : description.components) {
      if (upper(component.category) != "SIMOBJECTS") continue;
      roots.add(xml, component.path, package.folder);
    }
  }
}

}  // namespace

namespace {

FoundPath path_found(FileSystem& fs, const KnownFolders& known, std::string_view written,
                     const std::string& relative_to, Listings& listings) {
  std::string text = text_of(trim(written));
  // In quotes, or with one of them: a quote is no part of a Windows name.
  if (!text.empty() && text.front() == '"') text.erase(0, 1);
  if (!text.empty() && text.back() == '"') text.pop_back();
  text = std::string(trim(text));
  if (text.empty()) return {{}, "no path"};
  PathParts parts = parts_of(text);
  if (known.windows_paths_native) {
    if (parts.root.empty()) {
      PathParts base = parts_of(relative_to);
      base.names.insert(base.names.end(), parts.names.begin(), parts.names.end());
      parts = parts_of(joined(base));
    }
    return {joined(parts), {}};
  }
  if (parts.root == "\\\\") return {{}, "a network path, which a Wine prefix does not lead to"};
  if (parts.root == "/") return {{}, "a path without its drive"};
  std::string base = relative_to;
  if (!parts.root.empty()) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(parts.root[0])));
    const auto drive = std::find_if(known.drives.begin(), known.drives.end(),
                                    [&](const platform::DriveFolder& d) { return d.letter == letter; });
    if (drive == known.drives.end())
      return {{},
              std::string("drive ") + static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) +
                  ": is not in the Wine prefix"};
    base = drive->folder;
  } else {
    // A relative path: "." and ".." taken against the base's own names, the
    // base taken as it is where the path stays below it.
    const PathParts from = parts_of(relative_to);
    PathParts whole = from;
    whole.names.insert(whole.names.end(), parts.names.begin(), parts.names.end());
    whole = parts_of(joined(whole));
    if (at_or_below(whole, from))
      return {in_any_case_below(
                  fs, relative_to,
                  {whole.names.begin() + static_cast<std::ptrdiff_t>(from.names.size()), whole.names.end()}, listings),
              {}};
    return {in_any_case_below(fs, joined(PathParts{whole.root, {}}), whole.names, listings), {}};
  }
  return {in_any_case_below(fs, base, parts.names, listings), {}};
}

}  // namespace

FoundPath path_from_windows(FileSystem& fs, const KnownFolders& known, std::string_view written,
                            const std::string& relative_to) {
  Listings listings;
  return path_found(fs, known, written, relative_to, listings);
}

std::vector<std::string> all_scan_roots(FileSystem& fs, const HostFolders& folders) {
  std::vector<std::string> roots = scan_roots(fs);
  roots.insert(roots.end(), folders.add_on_roots.begin(), folders.add_on_roots.end());
  return roots;
}

HostFolders read_host_folders(FileSystem& fs, const KnownFolders& known) {
  HostFolders out;
  out.host = identify_host(fs, known.host_folder);
  // FSX and Prepar3D name their add-on folders in settings of the Windows
  // they run in; a host outside Windows and outside a Wine prefix has none
  // to read, and the user is told that they were not looked for.
  const bool has_settings = out.host.kind == HostKind::Fsx || out.host.kind == HostKind::Prepar3D;
  if (has_settings && !known.any())
    out.reasons.push_back(out.host.executable +
                          ": not inside a Wine prefix (a drive_c beside a dosdevices folder), so the host's add-on "
                          "settings were not looked for; its own folders are listed");
  if (!known.any() || known.host_folder.empty()) return out;
  RootCollector roots(fs, known, out);
  if (out.host.kind == HostKind::Fsx) read_fsx(fs, known, out, roots);
  if (out.host.kind == HostKind::Prepar3D) read_prepar3d(fs, known, out, roots);
  roots.finish();
  return out;
}

}  // namespace sembrix::panelcfg
