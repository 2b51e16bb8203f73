#include "panelcfg/scan/scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "panelcfg/format/file_names.h"
#include "panelcfg/files/folder_files.h"
#include "panelcfg/format/names.h"
#include "panelcfg/files/panel_file.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/files/scan_root.h"

namespace sembrix::panelcfg {

using platform::EntryKind;
using platform::FolderEntry;
using platform::kPathSeparator;

namespace {

std::string join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += kPathSeparator;
  path += name;
  return path;
}

bool is_panel_name(std::string_view name) { return equals_ascii_upper(name, "PANEL.CFG"); }

// Only a regular file (or a link to one) is a panel file: a FIFO or a
// device of that name is passed over unopened.
bool is_panel_file(const FolderEntry& entry) { return entry.kind == EntryKind::File && is_panel_name(entry.name); }

// The entries of a folder that the scan looks at, in the order Windows' own
// file system lists them, so that one tree lists the same on every system
// (a Linux folder lists in the order of its hash): the folders it enters
// and the panel files, whatever their case, and where `configs` asks, an
// aircraft's configuration files. Sorting only these keeps the cost away
// from the many other files of an aircraft.
ErrorCode scanned_entries(platform::Folder& folder, std::vector<FolderEntry>& entries, bool configs = false) {
  const ErrorCode code = folder.list(entries);
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [configs](const FolderEntry& entry) {
                                 // A folder whose name begins with "." is never entered.
                                 if (entry.kind == EntryKind::Folder) return entry.name[0] == '.';
                                 return !is_panel_name(entry.name) && !(configs && is_config_name(entry.name));
                               }),
                entries.end());
  sort_entries(entries);
  return code;
}

// Where in a folder's entries its list entry stands (the first panel file
// name in any case) and which of the names to read: "panel.cfg" itself when
// the folder holds it, else that first one.
struct PanelInFolder {
  std::size_t position = SIZE_MAX;
  std::string name;
};

PanelInFolder panel_in(const std::vector<FolderEntry>& entries) {
  PanelInFolder found;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!is_panel_file(entries[i])) continue;
    found.position = i;
    found.name = find_entry(entries, kPanelFileName, is_panel_file)->name;
    break;
  }
  return found;
}

// The aircraft configuration of a folder whose entries hold one, read
// through the folder's handle without following a link.
std::optional<AircraftConfig> aircraft_config_in(FileSystem& fs, platform::Folder& folder,
                                                 const std::vector<FolderEntry>& entries,
                                                 const AircraftScan* aircraft) {
  if (aircraft == nullptr || !holds_config(entries, aircraft->files)) return std::nullopt;
  FolderFiles files(fs, folder, nullptr, {}, platform::Links::NotFollowed);
  return read_aircraft_config(files, entries, aircraft->files);
}

}  // namespace

std::string existing_panel_file(FileSystem& fs, const std::string& folder) {
  std::unique_ptr<platform::Folder> opened;
  if (fs.open_folder(folder, opened) != 0) return panel_path(folder);
  return join(folder, existing_panel_name(*opened));
}

std::string existing_panel_name(platform::Folder& folder) {
  std::vector<FolderEntry> entries;
  scanned_entries(folder, entries);
  const PanelInFolder panel = panel_in(entries);
  return panel.name.empty() ? std::string(kPanelFileName) : panel.name;
}

TitleWindows find_title_windows(LineReader& reader, TitleRule& rule, bool read_sections) {
  TitleWindows found;
  std::size_t index = 0;  // of the next line to read
  // Where the lines stand: the windows of the title are those of the first
  // window titles section (SectionWalk says why).
  SectionWalk walk;
  std::string_view key;
  // Reads the next line; true when it starts a section.
  auto next = [&] {
    const std::string_view line = reader.next_line();
    key = line_key(line, reader.on_first_line());
    ++index;
    return walk.see(key);
  };
  // On to the next line that starts a section: only a line holding "[" can.
  auto next_section = [&] {
    while (!reader.at_end()) {
      if (const std::size_t skipped = reader.take_run({}, true).lines) {
        index += skipped;
        continue;
      }
      if (next()) return true;
    }
    return false;
  };

  while (!walk.found_titles() && next_section()) {
  }
  if (!walk.found_titles() || reader.at_end()) return found;
  found.has_section = true;
  if (rule.empty()) return found;

  // The first entry of the title of each number.
  std::optional<std::size_t> entry_of[kHighestWindowNumber + 1];
  std::size_t numbers_left = 0;
  // The title rule reads the key up to the title's end.
  reader.set_key_reach(std::max(reader.key_reach(), rule.reach()));
  bool section_ended = false;
  while (!reader.at_end()) {
    if (next()) {
      section_ended = true;
      break;
    }
    if (!rule.is_title_entry(key)) continue;
    const int number = *entry_number(key);
    ++found.entries;
    if (!found.first) found.first = WindowAt{index - 1, number};
    if (!entry_of[number]) {
      entry_of[number] = index - 1;
      ++numbers_left;
    }
  }
  found.numbers = numbers_left;
  if (!read_sections || !found.first || !section_ended) return found;

  // The first section of each of those numbers, after the titles section:
  // does its first line carry the install's mark? The walk stands at a
  // section's header here.
  for (;;) {
    bool at_header = false;  // the line after the header starts a section itself
    const std::optional<int> number = walk.window_section();
    if (number && entry_of[*number]) {
      const int n = *number;
      const std::size_t at = *entry_of[n];
      entry_of[n].reset();
      --numbers_left;
      if (reader.at_end()) break;
      at_header = next();
      if (!at_header && rule.is_install_mark(key) && (!found.installed || at < found.installed->line_index))
        found.installed = WindowAt{at, n};
    }
    if (numbers_left == 0) break;
    if (!at_header && !next_section()) break;
  }
  return found;
}

ProbeResult check_panel(FileSystem& fs, const std::string& path, std::string_view title,
                        std::string_view window_file_title, bool read_sections) {
  ProbeResult result;
  PendingError error;
  LineReader reader(fs, error);
  const std::string file = open_panel_file(reader, fs, error, path);
  // Never through a link: nothing of it is read.
  if (const ErrorCode opened = error.take(); opened == platform::kIsLink) {
    std::string folder, name;
    split_path(file, folder, name);
    result.refused = name + " " + platform::own_error_text(platform::kIsLink);
    reader.close();
    return result;
  } else {
    error.record(opened);
  }
  // A file that claims to be UTF-16 LE and is not cannot be rewritten.
  const bool as_text = reader.encoding() == TextEncoding::Utf16Le;
  if (as_text && !is_utf16_text_file(fs, file)) {
    reader.close();
    error.take();
    return result;
  }
  TitleRule rule(title, window_file_title);
  const TitleWindows windows = find_title_windows(reader, rule, read_sections);
  result.has_section = windows.has_section;
  result.installed = windows.first.has_value();
  result.own = read_sections && windows.first && !windows.installed;
  reader.close();
  error.take();
  return result;
}

ProbeResult check_panel_below(FileSystem& fs, const std::string& folder, std::string_view title,
                              std::string_view window_file_title, bool read_sections,
                              const std::vector<std::string>& add_on_roots) {
  std::unique_ptr<platform::Folder> host, opened;
  if (fs.open_folder(".", host) != 0 || open_below_host(fs, *host, ".", folder, opened, add_on_roots) != 0) return {};
  FolderFiles files(fs, *opened);
  return check_panel(files, existing_panel_name(*opened), title, window_file_title, read_sections);
}

namespace {

// The folder's identity, where it can tell it.
std::optional<platform::FileIdentity> identity_of(platform::Folder& folder) {
  platform::FileIdentity id;
  if (folder.identity(id) != 0) return std::nullopt;
  return id;
}

// The scan on the calling thread alone, one folder after the other.
void scan_in_turn(FileSystem& fs, const std::string& folder, const PanelProbe& probe, const FoundPanel& found_panel,
                  const UnreadableFolder& unreadable, SeenFolders& seen, const AircraftScan* aircraft);

void scan_roots_in_turn(FileSystem& fs, const std::vector<std::string>& roots, const PanelProbe& probe,
                        const FoundBelowRoot& found_panel, const UnreadableFolder& unreadable, SeenFolders& seen,
                        const AircraftScan* aircraft) {
  for (std::size_t root = 0; root < roots.size(); ++root) {
    scan_in_turn(
        fs, roots[root], probe,
        [&](const std::string& folder, const ProbeResult& found) { found_panel(root, folder, found); }, unreadable,
        seen, aircraft);
  }
}

void scan_in_turn(FileSystem& fs, const std::string& folder, const PanelProbe& probe, const FoundPanel& found_panel,
                  const UnreadableFolder& unreadable, SeenFolders& seen, const AircraftScan* aircraft) {
  // Depth first with an explicit stack, so a deep tree cannot exhaust the
  // call stack. Each level holds its folder's entries, read in one go, and
  // the folder's handle only while an entry still needs it (a folder to
  // enter, the panel file to probe), so that a deep chain of folders holds
  // few handles.
  struct Level {
    std::string path;
    std::unique_ptr<platform::Folder> folder;
    std::vector<FolderEntry> entries;
    PanelInFolder panel;
    std::size_t next = 0;
    std::size_t last_use = 0;  // one past the last entry that needs the handle
  };
  auto report = [&](const std::string& path, ErrorCode code) {
    if (unreadable) unreadable(path, fs.describe(code));
  };
  std::vector<Level> stack;
  auto enter = [&](std::string path, std::unique_ptr<platform::Folder> opened) {
    // A folder met before, under this name or another, is passed over.
    if (const std::optional<platform::FileIdentity> id = identity_of(*opened); id && !seen.first_time(*id)) return;
    Level level;
    level.path = std::move(path);
    if (ErrorCode code = scanned_entries(*opened, level.entries, aircraft != nullptr)) {
      report(level.path, code);
      return;
    }
    if (std::optional<AircraftConfig> config = aircraft_config_in(fs, *opened, level.entries, aircraft))
      aircraft->found(level.path, std::move(*config));
    level.panel = panel_in(level.entries);
    for (std::size_t i = level.entries.size(); i > 0; --i) {
      if (level.entries[i - 1].kind == EntryKind::Folder || i - 1 == level.panel.position) {
        level.last_use = i;
        break;
      }
    }
    if (level.last_use > 0) level.folder = std::move(opened);
    stack.push_back(std::move(level));
  };

  {
    std::unique_ptr<platform::Folder> root;
    if (ErrorCode code = fs.open_folder(folder, root)) {
      report(folder, code);
      return;
    }
    enter(folder, std::move(root));
  }
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next >= level.last_use) {
      stack.pop_back();
      continue;
    }
    const std::size_t index = level.next++;
    const FolderEntry& entry = level.entries[index];
    // The handle goes once its last use is under way.
    std::unique_ptr<platform::Folder> folder_here =
        level.next == level.last_use ? std::move(level.folder) : std::unique_ptr<platform::Folder>();
    platform::Folder& here = folder_here ? *folder_here : *level.folder;
    if (entry.kind == EntryKind::Folder) {
      std::string path = join(level.path, entry.name);
      std::unique_ptr<platform::Folder> child;
      if (ErrorCode code = here.open_folder(entry.name, platform::Links::NotFollowed, child)) {
        report(path, code);
        continue;
      }
      enter(std::move(path), std::move(child));  // invalidates `level`
      continue;
    }
    if (index != level.panel.position) continue;
    FolderFiles files(fs, here);
    found_panel(level.path, probe(files, level.panel.name));
  }
}

// The scan with its folders read by workers, several at once, and put
// together by the calling thread in the order of scan_in_turn(), which alone
// calls `found_panel` and `unreadable`. Each folder is a node of the tree: a
// worker opens it through its parent's handle, lists and sorts its entries
// and probes its panel file; the calling thread walks the nodes depth first,
// waiting where the next one is not read yet. Workers always read the
// unread folder that comes first in the walk, so the reading runs just
// ahead of it, and never more than `ahead_limit_` folders that the walk has
// not reached yet, except the one that it waits for. A node is made only
// when a worker takes it, and goes once the walk has passed it, so the tree
// held is the walk's path and what is read ahead.
class OverlappedScan {
 public:
  // Starts up to `workers` threads: fewer where the system refuses more (a
  // limit on the process's memory or threads).
  OverlappedScan(FileSystem& fs, const PanelProbe& probe, unsigned workers, SeenFolders& seen,
                 const AircraftScan* aircraft)
      : fs_(fs), probe_(probe), aircraft_(aircraft), ahead_limit_(8 * static_cast<std::size_t>(workers)), seen_(seen) {
    threads_.reserve(workers);
    // A thread refused (std::system_error) or its state not allocated
    // (std::bad_alloc): the scan goes on with the workers started.
    try {
      for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::exception&) {
    }
  }
  unsigned workers() const { return static_cast<unsigned>(threads_.size()); }
  ~OverlappedScan() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  OverlappedScan(const OverlappedScan&) = delete;
  OverlappedScan& operator=(const OverlappedScan&) = delete;

  // Once only.
  void run(const std::vector<std::string>& roots, const FoundBelowRoot& found_panel,
           const UnreadableFolder& unreadable) {
    // The roots are the subfolders of a node that stands for no folder, in
    // their order.
    if (roots.empty()) return;
    for (std::size_t i = 0; i < roots.size(); ++i) {
      top_.subfolders.push_back(i);
      top_.entries.push_back({roots[i], EntryKind::Folder});
    }
    top_.children = std::vector<std::atomic<Node*>>(roots.size());
    top_.owned.resize(roots.size());
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.insert(&top_);
    }
    changed_.notify_one();
    // The walk: each level is a node read, and how far its entries are
    // taken. A folder met before is walked too, for its nodes to go, but
    // nothing of it or below it is told (`silent`).
    struct Level {
      Node* node;
      std::size_t next = 0, child = 0;
      bool silent = false;
    };
    std::vector<Level> stack;
    auto enter = [&](Node& parent, std::size_t child) {
      const bool below_silent = !stack.empty() && stack.back().silent;
      Node& node = wait_for(parent, child);
      if (node.thrown) std::rethrow_exception(node.thrown);
      if (!node.failure.empty()) {
        if (unreadable && !below_silent) unreadable(node.path, node.failure);
        return;
      }
      const bool silent = below_silent || (node.identity && !seen_.first_time(*node.identity));
      if (node.config && !silent) aircraft_->found(node.path, std::move(*node.config));
      stack.push_back({&node, 0, 0, silent});
    };
    for (std::size_t root = 0; root < roots.size(); ++root) {
      enter(top_, root);
      walk(stack, enter, root, found_panel);
    }
  }

 private:
  // Walks one root's nodes (the walk of run()), depth first.
  template <typename Stack, typename Enter>
  void walk(Stack& stack, const Enter& enter, std::size_t root, const FoundBelowRoot& found_panel) {
    while (!stack.empty()) {
      auto& level = stack.back();
      Node& node = *level.node;
      if (level.next == node.entries.size()) {
        // Walked, and no worker will come to it again: it goes.
        Node& parent = *node.parent;
        const std::size_t child = node.child;
        stack.pop_back();
        parent.owned[child].reset();
        continue;
      }
      const std::size_t index = level.next++;
      if (node.entries[index].kind == EntryKind::Folder) {
        enter(node, level.child++);  // invalidates `level`
        continue;
      }
      if (index != node.panel.position || level.silent) continue;
      if (node.probe_thrown) std::rethrow_exception(node.probe_thrown);
      found_panel(root, node.path, node.found);
    }
  }

  struct Node {
    std::string path;
    // Its place in the walk: its position among its parent's subfolders at
    // each level, from the root down.
    std::vector<std::uint32_t> place;
    Node* parent = nullptr;
    std::size_t child = 0;  // its position among its parent's subfolders
    // Set by the worker that reads it, before it is published.
    std::string failure;                             // why it could not be opened or listed
    std::optional<platform::FileIdentity> identity;  // where the folder tells it
    // What reading it threw, and what its probe threw: thrown again on the
    // calling thread where the walk reaches the folder and its panel file.
    std::exception_ptr thrown, probe_thrown;
    std::unique_ptr<platform::Folder> folder;  // held while a subfolder is still to be opened
    std::vector<FolderEntry> entries;
    std::vector<std::size_t> subfolders;  // the positions of the folders among the entries
    PanelInFolder panel;
    ProbeResult found;
    std::optional<AircraftConfig> config;  // where the folder holds one and it is asked for
    // Each subfolder's node: made when a worker takes it (`owned`, with the
    // lock held), published once read (`children`, for the walk), and
    // dropped by the walk once walked.
    std::vector<std::unique_ptr<Node>> owned;
    std::vector<std::atomic<Node*>> children;
    std::size_t next_child = 0;  // the first subfolder not yet taken by a worker
    std::size_t unopened = 0;    // the subfolders taken but not yet opened, and those not taken
  };

  // The nodes that have subfolders not yet taken, in the order of the walk
  // of their next one.
  struct NextChildFirst {
    bool operator()(const Node* a, const Node* b) const {
      const std::size_t common = std::min(a->place.size(), b->place.size());
      for (std::size_t i = 0; i < common; ++i) {
        if (a->place[i] != b->place[i]) return a->place[i] < b->place[i];
      }
      if (a->place.size() == b->place.size()) return a->next_child < b->next_child;
      // One is an ancestor of the other.
      if (a->place.size() < b->place.size()) return a->next_child <= b->place[common];
      return a->place[common] < b->next_child;
    }
  };

  // Waits until the subfolder `child` of `parent` is read, letting the
  // workers know that the walk needs it.
  Node& wait_for(Node& parent, std::size_t child) {
    Node* node = parent.children[child].load(std::memory_order_acquire);
    if (node == nullptr) {
      std::unique_lock<std::mutex> lock(mutex_);
      awaited_parent_ = &parent;
      awaited_child_ = child;
      // A worker may be waiting for the walk to come nearer; it may take
      // this one.
      const std::size_t woken = wake(1);
      lock.unlock();
      notify(woken);
      lock.lock();
      done_.wait(lock, [&] {
        return (node = parent.children[child].load(std::memory_order_relaxed)) != nullptr || failed_ != nullptr;
      });
      awaited_parent_ = nullptr;
      if (node == nullptr) std::rethrow_exception(failed_);
    }
    // Workers that stopped at the limit are woken only once the walk has
    // taken half of what was read ahead, and then a few at once, each with
    // folders enough to read before it stops again: a wake-up per folder
    // passed cost the walk more than its own work.
    if (ahead_.fetch_sub(1) == resume_at() + 1) {
      std::unique_lock<std::mutex> lock(mutex_);
      const std::size_t woken = wake(std::max<std::size_t>(1, (ahead_limit_ - resume_at()) / kFoldersPerWake));
      lock.unlock();
      notify(woken);
    }
    return *node;
  }

  // How many folders ahead of the walk workers stopped at the limit are
  // woken again, and how many folders each of them is woken for.
  std::size_t resume_at() const { return ahead_limit_ / 2; }
  static constexpr std::size_t kFoldersPerWake = 8;

  // Whether a worker may take a folder now; with the lock held.
  bool can_take() const {
    if (pending_.empty()) return false;
    if (ahead_.load() < ahead_limit_) return true;
    const Node* next = *pending_.begin();
    return next == awaited_parent_ && next->next_child == awaited_child_;
  }

  // How many of the waiting workers to wake for `count` new folders, with
  // the lock held; notify() wakes them once it is let go, so that they do
  // not wake only to wait for it.
  std::size_t wake(std::size_t count) const { return std::min(count, idle_); }
  // How many of the waiting workers to wake for `count` new folders that
  // may be taken now, with the lock held: no more than the limit lets take.
  std::size_t wake_for(std::size_t count) const {
    if (!can_take()) return 0;
    const std::size_t ahead = ahead_.load();
    return wake(std::min(count, ahead < ahead_limit_ ? ahead_limit_ - ahead : 1));
  }
  void notify(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) changed_.notify_one();
  }

  using Pending = std::set<Node*, NextChildFirst>;

  // A worker's own: what it allocates outside the lock for its next hold of
  // it, so that the lock is held for the bookkeeping alone.
  struct Spare {
    std::unique_ptr<Node> node;  // the node of the next folder it takes
    Pending::node_type entry;    // an entry of `pending_`, to be given a node again
  };

  // The next folder in the walk's order, made a node of `spare`; with the
  // lock held. Its place is set by fill_place(), once the lock is let go.
  Node* take(Spare& spare) {
    Pending::node_type entry = pending_.extract(pending_.begin());
    Node* parent = entry.value();
    const std::size_t child = parent->next_child++;
    Node* taken = spare.node.get();
    taken->parent = parent;
    taken->child = child;
    parent->owned[child] = std::move(spare.node);
    if (parent->next_child < parent->subfolders.size()) {
      pending_.insert(std::move(entry));
    } else if (spare.entry.empty()) {
      spare.entry = std::move(entry);
    }
    ++ahead_;
    return taken;
  }
  // Where `node` stands in the walk: its parent's place and its own position.
  static void fill_place(Node& node) {
    node.place.reserve(node.parent->place.size() + 1);
    node.place = node.parent->place;
    node.place.push_back(static_cast<std::uint32_t>(node.child));
  }
  // Puts `node` among the pending ones, in an entry of `spare` where it has one.
  void add_pending(Node* node, Spare& spare) {
    if (spare.entry.empty()) {
      pending_.insert(node);
      return;
    }
    spare.entry.value() = node;
    pending_.insert(std::move(spare.entry));
  }

  // A worker's own bookkeeping may fail too (memory, with a limit on it):
  // the first such failure stops every worker, and the walk throws it where
  // it waits, so that it ends the scan as a failure of the calling thread
  // would, never the process.
  void work() {
    try {
      take_and_read();
    } catch (...) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failed_) failed_ = std::current_exception();
        stop_ = true;
      }
      changed_.notify_all();
      done_.notify_all();
    }
  }

  void take_and_read() {
    Node* node = nullptr;
    Spare spare;
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    for (;;) {
      std::unique_ptr<platform::Folder> parent_done;
      bool walk_waits = false;
      std::size_t woken = 0;
      if (!spare.node) spare.node = std::make_unique<Node>();
      lock.lock();
      if (node != nullptr) {
        Node* parent = node->parent;
        const std::size_t child = node->child;
        if (--parent->unopened == 0) parent_done = std::move(parent->folder);
        if (!node->subfolders.empty()) add_pending(node, spare);
        walk_waits = parent == awaited_parent_ && child == awaited_child_;
        parent->children[child].store(node, std::memory_order_release);
      }
      const std::size_t added = node != nullptr ? node->subfolders.size() : 0;
      node = !stop_ && can_take() ? take(spare) : nullptr;
      // Others are woken for what is left to take once this one took its next.
      if (added > 0 && !stop_) woken = wake_for(node != nullptr ? added - 1 : added);
      lock.unlock();
      if (walk_waits) done_.notify_one();
      notify(woken);
      // The parent's handle is closed outside the lock.
      parent_done.reset();
      if (node == nullptr) {
        lock.lock();
        while (!stop_ && !can_take()) {
          ++idle_;
          changed_.wait(lock);
          --idle_;
        }
        if (stop_) return;
        node = take(spare);
        lock.unlock();
      }
      try {
        fill_place(*node);
        read(*node);
      } catch (...) {
        node->thrown = std::current_exception();
        node->subfolders.clear();
      }
    }
  }

  // Opens, lists and probes the node's folder. The parent's handle is not
  // closed before this returns.
  void read(Node& node) {
    Node& parent = *node.parent;
    const std::string& name = parent.entries[parent.subfolders[node.child]].name;
    node.path = &parent == &top_ ? name : join(parent.path, name);
    std::unique_ptr<platform::Folder> opened;
    const ErrorCode open_failed = &parent == &top_
                                      ? fs_.open_folder(node.path, opened)
                                      : parent.folder->open_folder(name, platform::Links::NotFollowed, opened);
    if (open_failed != 0) {
      node.failure = fs_.describe(open_failed);
      return;
    }
    // A folder that is one of its own parents (a folder mounted inside
    // itself) is not read again: the walk would never end.
    node.identity = identity_of(*opened);
    if (node.identity) {
      for (const Node* above = node.parent; above != &top_; above = above->parent)
        if (above->identity && above->identity->same_file(*node.identity)) return;
    }
    if (ErrorCode code = scanned_entries(*opened, node.entries, aircraft_ != nullptr)) {
      node.failure = fs_.describe(code);
      node.entries.clear();
      return;
    }
    node.config = aircraft_config_in(fs_, *opened, node.entries, aircraft_);
    node.panel = panel_in(node.entries);
    if (node.panel.position != SIZE_MAX) {
      FolderFiles files(fs_, *opened);
      try {
        node.found = probe_(files, node.panel.name);
      } catch (...) {
        node.probe_thrown = std::current_exception();
      }
    }
    for (std::size_t i = 0; i < node.entries.size(); ++i) {
      if (node.entries[i].kind == EntryKind::Folder) node.subfolders.push_back(i);
    }
    if (node.subfolders.empty()) return;
    node.owned.resize(node.subfolders.size());
    node.children = std::vector<std::atomic<Node*>>(node.subfolders.size());
    node.unopened = node.subfolders.size();
    node.folder = std::move(opened);
  }

  FileSystem& fs_;
  const PanelProbe& probe_;
  const AircraftScan* aircraft_;
  const std::size_t ahead_limit_;
  SeenFolders& seen_;  // the walk's alone
  std::mutex mutex_;
  std::condition_variable changed_;  // for the workers: a folder to take, or the end
  std::condition_variable done_;     // for the walk: the folder it waits for read
  Pending pending_;
  const Node* awaited_parent_ = nullptr;
  std::size_t awaited_child_ = 0;
  std::atomic<std::size_t> ahead_{0};  // folders taken by a worker that the walk has not reached
  std::size_t idle_ = 0;               // workers waiting for a folder they may take
  bool stop_ = false;
  std::exception_ptr failed_;  // what a worker's bookkeeping threw
  // Stands for no folder; its one subfolder is the root. The destructor
  // stops the workers before the tree goes.
  Node top_;
  std::vector<std::thread> threads_;
};

}  // namespace

unsigned scan_workers(const FileSystem& fs) { return std::max(1u, fs.calls_at_once()); }

void find_panel_files(FileSystem& fs, const std::string& folder, const PanelProbe& probe, const FoundPanel& found,
                      const UnreadableFolder& unreadable, SeenFolders* seen, const AircraftScan* aircraft) {
  find_panel_files_below(
      fs, {folder}, probe,
      [&](std::size_t, const std::string& path, const ProbeResult& result) { found(path, result); }, unreadable, seen,
      aircraft);
}

void find_panel_files_below(FileSystem& fs, const std::vector<std::string>& roots, const PanelProbe& probe,
                            const FoundBelowRoot& found, const UnreadableFolder& unreadable, SeenFolders* seen,
                            const AircraftScan* aircraft) {
  SeenFolders own;
  SeenFolders& met = seen != nullptr ? *seen : own;
  const unsigned workers = scan_workers(fs);
  if (workers <= 1) {
    scan_roots_in_turn(fs, roots, probe, found, unreadable, met, aircraft);
    return;
  }
  OverlappedScan scan(fs, probe, workers, met, aircraft);
  if (scan.workers() == 0) {
    scan_roots_in_turn(fs, roots, probe, found, unreadable, met, aircraft);
    return;
  }
  scan.run(roots, found, unreadable);
}

}  // namespace sembrix::panelcfg
