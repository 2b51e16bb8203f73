#include "panelcfg/rewrite/journal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "panelcfg/format/encoded_file.h"
#include "panelcfg/format/file_names.h"
#include "panelcfg/files/folder_files.h"
#include "panelcfg/format/names.h"
#include "panelcfg/files/panel_file.h"
#include "panelcfg/rewrite/preview.h"
#include "panelcfg/files/scan_root.h"

namespace sembrix::panelcfg {
namespace {

using platform::FileIdentity;
using platform::Folder;
using platform::Links;

constexpr const char* kRunFile = "run";
constexpr const char* kKeptFile = "kept";
constexpr const char* kUndoneFile = "undone";
constexpr const char* kOldSuffix = ".old";
// A run on its way out: renamed in one step, so that no reader ever takes a
// run half removed, then removed file by file.
constexpr const char* kGonePrefix = "gone-";
constexpr const char* kEntrySuffix = ".entry";
// A journal's own text files are small; a kept panel file is read whole to
// be put back, up to this size.
constexpr std::uint64_t kRecordBound = 64 * 1024;
constexpr std::uint64_t kKeptBound = 256ull << 20;
// The threads that remove an old run beside the run's rewrites.
constexpr unsigned kRemovalThreads = 4;

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool all_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Appends what is left of `file` to `bytes`, refusing more than `bound`
// bytes in all; each byte also into `sum` where one is given.
ErrorCode read_to_end(platform::ReadFile& file, std::uint64_t bound, std::string& bytes,
                      platform::ContentChecksum* sum) {
  char buffer[64 * 1024];
  for (;;) {
    std::size_t got = 0;
    if (ErrorCode code = file.read(buffer, sizeof buffer, got)) return code;
    if (got == 0) return 0;
    if (bytes.size() + got > bound) return platform::kTooLarge;
    bytes.append(buffer, got);
    if (sum != nullptr) sum->add(buffer, got);
  }
}

// Reads the file `name` of `folder` whole, no link followed, at most
// `bound` bytes; its identity with the checksum of every byte read.
ErrorCode read_whole(Folder& folder, const std::string& name, std::uint64_t bound, std::string& bytes,
                     FileIdentity& id) {
  bytes.clear();
  std::unique_ptr<platform::ReadFile> file;
  if (ErrorCode code = folder.open_read(name, Links::NotFollowed, file)) return code;
  if (ErrorCode code = file->identity(id)) return code;
  if (id.size > bound) return platform::kTooLarge;
  platform::ContentChecksum sum;
  if (ErrorCode code = read_to_end(*file, bound, bytes, &sum)) return code;
  id.checksum = sum.value();
  id.checksummed = sum.bytes();
  return file->close();
}

// Makes the file `name` in `folder` anew with `bytes`; on the disk once it
// returns 0.
ErrorCode write_new(Folder& folder, const std::string& name, const std::string& bytes,
                    const FileIdentity* like = nullptr, FileIdentity* made = nullptr) {
  std::unique_ptr<platform::WriteFile> file;
  if (ErrorCode code = folder.create_new(name, like, file)) return code;
  ErrorCode code = file->write(bytes.data(), bytes.size());
  if (code == 0 && made != nullptr) code = file->identity(*made);
  const ErrorCode closed = file->close();
  return code != 0 ? code : closed;
}

// A path in a record: bytes below 0x21, "%" and 0x7F as %XX, so that it
// stays on one line whatever a folder's name holds.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == '%' || byte == 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

bool unescaped(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    char* end = nullptr;
    const std::string hex = text.substr(i + 1, 2);
    const long byte = std::strtol(hex.c_str(), &end, 16);
    if (end != hex.c_str() + 2) return false;
    out += static_cast<char>(byte);
    i += 2;
  }
  return true;
}

std::string number_text(std::uint64_t value) { return std::to_string(value); }

bool parse_number(const std::string& text, std::uint64_t& value, int base = 10) {
  if (text.empty() || text.size() > 20) return false;
  char* end = nullptr;
  value = std::strtoull(text.c_str(), &end, base);
  return end == text.c_str() + text.size();
}

// The lines of a record as "key value" pairs; false where a line has no
// value or the first line is not `heading`.
bool record_fields(const std::string& bytes, const std::string& heading,
                   std::vector<std::pair<std::string, std::string>>& fields) {
  std::size_t at = 0;
  bool first = true;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) return false;  // cut short
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    if (first) {
      if (line != heading) return false;
      first = false;
      continue;
    }
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) return false;
    fields.emplace_back(line.substr(0, space), line.substr(space + 1));
  }
  return !first;
}

const std::string kEntryHeading = "sembrix journal entry 1";
const std::string kRunHeading = "sembrix journal run 1";
const std::string kKeptHeading = "sembrix journal kept 1";

std::string entry_record(const JournalEntry& entry) {
  char sums[80];
  std::string text = kEntryHeading + "\n";
  text += "path " + escaped(entry.path) + "\n";
  if (!entry.found.empty()) text += "found " + escaped(entry.found) + "\n";
  text += "kept " + entry.kept + "\n";
  std::snprintf(sums, sizeof sums, "%016llx", static_cast<unsigned long long>(entry.old_checksum));
  text += "old " + number_text(entry.old_size) + " " + sums + "\n";
  std::snprintf(sums, sizeof sums, "%016llx", static_cast<unsigned long long>(entry.new_checksum));
  text += "new " + number_text(entry.new_size) + " " + sums + "\n";
  return text;
}

// A size and a checksum: "SIZE CHECKSUM".
bool parse_sum(const std::string& text, std::uint64_t& size, std::uint64_t& checksum) {
  const std::size_t space = text.find(' ');
  return space != std::string::npos && parse_number(text.substr(0, space), size) &&
         parse_number(text.substr(space + 1), checksum, 16);
}

bool parse_entry(const std::string& bytes, JournalEntry& entry) {
  std::vector<std::pair<std::string, std::string>> fields;
  if (!record_fields(bytes, kEntryHeading, fields)) return false;
  bool path = false, kept = false, old_sum = false, new_sum = false;
  for (const auto& [key, value] : fields) {
    if (key == "path") path = unescaped(value, entry.path) && !entry.path.empty();
    if (key == "found" && (!unescaped(value, entry.found) || entry.found.find_first_of("/\\") != std::string::npos ||
                           entry.found == "." || entry.found == ".."))
      return false;
    if (key == "kept") {
      entry.kept = value;
      kept = ends_with(value, kOldSuffix) && all_digits(value.substr(0, value.size() - 4));
    }
    if (key == "old") old_sum = parse_sum(value, entry.old_size, entry.old_checksum);
    if (key == "new") new_sum = parse_sum(value, entry.new_size, entry.new_checksum);
  }
  return path && kept && old_sum && new_sum;
}

// A journal folder that only the user running and the owner of the host
// folder may change: another user who could write in it could make an
// undo write what they chose into the panel files. Where the file system
// tells no user (Windows), folders are not told apart by their owner.
ErrorCode check_owner(FileSystem& fs, Folder& host, Folder& journal) {
  const std::optional<std::uint32_t> user = fs.user();
  if (!user) return 0;
  FileIdentity host_id, journal_id;
  if (ErrorCode code = host.identity(host_id)) return code;
  if (ErrorCode code = journal.identity(journal_id)) return code;
  const bool ours = journal_id.owner == *user || journal_id.owner == host_id.owner;
  return ours && (journal_id.mode & 022) == 0 ? 0 : platform::kOtherOwner;
}

// The journal folder of `host`, never through a link, nor one of another
// user; `make` makes it where it is missing.
ErrorCode open_journal_folder(FileSystem& fs, Folder& host, bool make, std::unique_ptr<Folder>& folder) {
  ErrorCode code = host.open_folder(kJournalFolderName, Links::NotFollowed, folder);
  if (code != 0 && make && code != platform::kIsLink && code != platform::kNotFolder) {
    if (ErrorCode made = host.create_folder(kJournalFolderName)) return made;
    if (ErrorCode flushed = host.flush()) return flushed;
    code = host.open_folder(kJournalFolderName, Links::NotFollowed, folder);
  }
  if (code == 0) code = check_owner(fs, host, *folder);
  if (code != 0) folder.reset();
  return code;
}

// Removes the run folder `name` of `journal` with its files, on `threads`
// threads at once: the names of one folder go one at a time, but what
// freeing each old file costs (its blocks, its inode) comes after its name
// is gone, and the threads take that in turn, as the rewrites of a run
// without a journal free the old panel files in their folders at once.
void remove_run(Folder& journal, const std::string& name, unsigned threads = 1) {
  std::unique_ptr<Folder> run;
  if (journal.open_folder(name, Links::NotFollowed, run) == 0) {
    std::vector<platform::FolderEntry> entries;
    run->list(entries);
    std::atomic<std::size_t> next{0};
    auto remove_some = [&] {
      for (std::size_t i = next++; i < entries.size(); i = next++) run->remove(entries[i].name);
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min<std::size_t>(threads, entries.size() / 256 + 1);
    for (std::size_t i = 1; i < wanted; ++i) helpers.emplace_back(remove_some);
    remove_some();
    for (std::thread& helper : helpers) helper.join();
  }
  run.reset();
  journal.remove_folder(name);
}

std::string journal_failure(const FileSystem& fs, ErrorCode code) { return file_failure(fs, kJournalFolderName, code); }

}  // namespace

namespace {

// What the run folder holds: its mark `undone` and how many entries; with
// `read`, the entries themselves, and the old content they hold.
void read_files(Folder& folder, JournalRun& run, JournalRead read) {
  std::vector<platform::FolderEntry> files;
  folder.list(files);
  std::vector<std::pair<std::uint64_t, JournalEntry>> entries;
  std::string bytes;
  FileIdentity id;
  for (const platform::FolderEntry& file : files) {
    if (file.name == kUndoneFile) run.undone = true;
    if (!ends_with(file.name, kEntrySuffix)) continue;
    ++run.files;
    if (read == JournalRead::Names) continue;
    const std::string stem = file.name.substr(0, file.name.size() - std::string(kEntrySuffix).size());
    std::uint64_t index = 0;
    JournalEntry entry;
    if (!all_digits(stem) || !parse_number(stem, index) ||
        read_whole(folder, file.name, kRecordBound, bytes, id) != 0 || !parse_entry(bytes, entry) ||
        entry.kept != stem + kOldSuffix) {
      ++run.unreadable;
      continue;
    }
    run.bytes += entry.old_size;
    entries.emplace_back(index, std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& entry : entries) run.entries.push_back(std::move(entry.second));
}

// The old content a run holds: as its summary says, written when it ended,
// else (a run cut short, a summary damaged) from its entries.
std::uint64_t kept_bytes(Folder& folder) {
  std::string bytes;
  FileIdentity id;
  std::vector<std::pair<std::string, std::string>> fields;
  if (read_whole(folder, kKeptFile, kRecordBound, bytes, id) == 0 && record_fields(bytes, kKeptHeading, fields)) {
    for (const auto& [key, value] : fields) {
      std::uint64_t kept = 0;
      if (key == "bytes" && parse_number(value, kept)) return kept;
    }
  }
  JournalRun run;
  read_files(folder, run, JournalRead::Entries);
  return run.bytes;
}

// Reads the run record of the run folder `folder` named `name` into `run`:
// false where it is not a run's folder, or one whose start never reached
// the disk.
bool read_run(Folder& folder, const std::string& name, JournalRun& run) {
  run = {};
  run.name = name;
  std::string bytes;
  FileIdentity id;
  std::vector<std::pair<std::string, std::string>> fields;
  if (read_whole(folder, kRunFile, kRecordBound, bytes, id) != 0 || !record_fields(bytes, kRunHeading, fields))
    return false;
  for (const auto& [key, value] : fields) {
    std::uint64_t when = 0;
    if (key == "command") unescaped(value, run.command);
    if (key == "when" && parse_number(value, when)) run.when = static_cast<std::int64_t>(when);
  }
  return true;
}

bool is_run_name(const platform::FolderEntry& name) {
  std::uint64_t number = 0;
  return name.kind == platform::EntryKind::Folder && all_digits(name.name) && parse_number(name.name, number);
}

// Runs by their folders' names, oldest first.
bool older(const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

// The runs the journal folder `journal` keeps, oldest first: each folder
// with a number for its name and a run record, given to `read` to read
// what more of it is wanted.
template <typename Read>
std::vector<JournalRun> runs_in(Folder& journal, const Read& read) {
  std::vector<JournalRun> runs;
  std::vector<platform::FolderEntry> names;
  if (journal.list(names) != 0) return runs;
  for (const platform::FolderEntry& name : names) {
    std::unique_ptr<Folder> folder;
    JournalRun run;
    if (!is_run_name(name) || journal.open_folder(name.name, Links::NotFollowed, folder) != 0 ||
        !read_run(*folder, name.name, run))
      continue;
    read(*folder, run);
    runs.push_back(std::move(run));
  }
  std::sort(runs.begin(), runs.end(), [](const JournalRun& a, const JournalRun& b) { return older(a.name, b.name); });
  return runs;
}
}  // namespace

RunJournal::RunJournal(FileSystem& fs, std::unique_ptr<Folder> run_folder) : fs_(fs), folder_(std::move(run_folder)) {}

std::string RunJournal::open(FileSystem& fs, Folder& host, const std::string& command,
                             std::unique_ptr<RunJournal>& journal, const JournalBound& bound) {
  journal.reset();
  std::unique_ptr<Folder> folder;
  if (ErrorCode code = open_journal_folder(fs, host, true, folder)) return journal_failure(fs, code);
  // The oldest go first, so that with this run the journal keeps at most
  // bound.runs runs and, of the older ones, no more than bound.bytes. Each
  // run is weighed by its summary, without a listing of its files (some
  // 20,000 names in a run over 10,000 aircraft).
  std::vector<JournalRun> runs =
      runs_in(*folder, [](Folder& run_folder, JournalRun& run) { run.bytes = kept_bytes(run_folder); });
  std::uint64_t bytes = 0, last = 0;
  for (const JournalRun& run : runs) {
    bytes += run.bytes;
    std::uint64_t number = 0;
    if (parse_number(run.name, number)) last = std::max(last, number);
  }
  std::size_t kept = runs.size();
  std::vector<std::string> gone;
  for (const JournalRun& run : runs) {
    if (kept + 1 <= bound.runs && bytes <= bound.bytes) break;
    if (folder->move(run.name, kGonePrefix + run.name) == 0) {
      gone.push_back(kGonePrefix + run.name);
    } else {
      remove_run(*folder, run.name);
    }
    bytes -= run.bytes;
    --kept;
  }
  // A number no run has had: past every folder that stands there. Runs an
  // earlier run did not finish removing go too.
  std::vector<platform::FolderEntry> entries;
  if (ErrorCode code = folder->list(entries)) return journal_failure(fs, code);
  for (const platform::FolderEntry& entry : entries) {
    std::uint64_t number = 0;
    if (all_digits(entry.name) && parse_number(entry.name, number)) last = std::max(last, number);
    const std::string rest = entry.name.substr(std::min(entry.name.size(), std::string(kGonePrefix).size()));
    if (entry.name.rfind(kGonePrefix, 0) == 0 && all_digits(rest) &&
        std::find(gone.begin(), gone.end(), entry.name) == gone.end())
      gone.push_back(entry.name);
  }
  const std::string name = number_text(last + 1);
  if (ErrorCode code = folder->create_folder(name)) return journal_failure(fs, code);
  std::unique_ptr<Folder> run;
  if (ErrorCode code = folder->open_folder(name, Links::NotFollowed, run)) return journal_failure(fs, code);
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  const std::string record =
      kRunHeading + "\ncommand " + escaped(command) + "\nwhen " + std::to_string(now.count()) + "\n";
  if (ErrorCode code = write_new(*run, kRunFile, record)) return journal_failure(fs, code);
  if (ErrorCode code = run->flush()) return journal_failure(fs, code);
  if (ErrorCode code = folder->flush()) return journal_failure(fs, code);
  journal = std::make_unique<RunJournal>(fs, std::move(run));
  journal->remove_runs(std::move(folder), std::move(gone));
  return {};
}

void RunJournal::remove_runs(std::unique_ptr<Folder> journal, std::vector<std::string> gone) {
  if (gone.empty()) return;
  const unsigned threads = std::min(fs_.calls_at_once(), kRemovalThreads);
  auto remove = [journal = std::shared_ptr<Folder>(std::move(journal)), gone = std::move(gone), threads] {
    for (const std::string& name : gone) remove_run(*journal, name, threads);
  };
  // Beside the run's rewrites, which mostly wait for the disk, where the
  // file system takes calls from several threads; else before them.
  if (fs_.calls_at_once() > 1) {
    remover_ = std::thread(remove);
  } else {
    remove();
  }
}

ErrorCode RunJournal::keep(Folder& folder, const std::string& name, const std::string& path,
                           const FileIdentity& read_as, const FileIdentity& written, std::size_t& entry) {
  // The whole file was read, or its content cannot be put back as it was.
  if (read_as.checksummed != read_as.size) return platform::kChangedByOther;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    entry = next_++;
  }
  JournalEntry record;
  record.path = path;
  std::string folder_path, wanted;
  split_path(path, folder_path, wanted);
  if (name != wanted) record.found = name;
  record.kept = std::to_string(entry) + kOldSuffix;
  record.old_size = read_as.size;
  record.old_checksum = read_as.checksum;
  record.new_size = written.checksummed;
  record.new_checksum = written.checksum;
  // A second name for the old file (the file as read, or nothing), then
  // what it was, then both on the disk.
  FileIdentity made;
  if (ErrorCode code = folder.link_or_copy(name, read_as, *folder_, record.kept, made)) return code;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    sizes_[entry] = read_as.size;
  }
  ErrorCode code = write_new(*folder_, std::to_string(entry) + kEntrySuffix, entry_record(record));
  if (code == 0) code = flush_names();
  if (code != 0) drop(entry);
  return code;
}

ErrorCode RunJournal::flush_names() {
  // The names made so far, this caller's among them, are on the disk once a
  // flush of the run's folder that began after they were made has returned:
  // one flush serves every worker whose names it finds made, so that the
  // workers of a run take turns on one flush instead of one flush each.
  std::unique_lock<std::mutex> lock(mutex_);
  const std::uint64_t mine = ++names_made_;
  while (names_flushed_ < mine) {
    if (flushing_) {
      flushed_.wait(lock);
      continue;
    }
    flushing_ = true;
    const std::uint64_t covered = names_made_;
    lock.unlock();
    const ErrorCode code = folder_->flush();
    lock.lock();
    flushing_ = false;
    if (code == 0) names_flushed_ = std::max(names_flushed_, covered);
    flushed_.notify_all();
    if (code != 0) return code;
  }
  return 0;
}

void RunJournal::drop(std::size_t entry) {
  folder_->remove(std::to_string(entry) + kEntrySuffix);
  folder_->remove(std::to_string(entry) + kOldSuffix);
  const std::lock_guard<std::mutex> lock(mutex_);
  sizes_.erase(entry);
}

RunJournal::~RunJournal() {
  if (remover_.joinable()) remover_.join();
  // What the run kept, so that the next run weighs it against the bound
  // without reading its entries. Only a shortcut: where it is missing the
  // entries are read.
  std::uint64_t bytes = 0;
  for (const auto& [entry, size] : sizes_) bytes += size;
  write_new(*folder_, kKeptFile,
            kKeptHeading + "\nfiles " + std::to_string(sizes_.size()) + "\nbytes " + std::to_string(bytes) + "\n");
}

std::string run_time_text(std::int64_t seconds) {
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t in_day = seconds - days * 86400;
  // The civil date of a day count (days since 1970-01-01).
  const std::int64_t z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097, yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld UTC", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(in_day / 3600),
                static_cast<long long>(in_day % 3600 / 60));
  return text;
}

bool newest_run_to_undo(FileSystem& fs, Folder& host, JournalRun& run) {
  std::unique_ptr<Folder> journal;
  std::vector<platform::FolderEntry> names;
  if (open_journal_folder(fs, host, false, journal) != 0 || journal->list(names) != 0) return false;
  std::sort(names.begin(), names.end(),
            [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return older(b.name, a.name); });
  for (const platform::FolderEntry& name : names) {
    std::unique_ptr<Folder> folder;
    std::vector<platform::FolderEntry> files;
    if (!is_run_name(name) || journal->open_folder(name.name, Links::NotFollowed, folder) != 0 ||
        !read_run(*folder, name.name, run) || folder->list(files) != 0)
      continue;
    for (const platform::FolderEntry& file : files) {
      if (file.name == kUndoneFile) run.undone = true;
      if (ends_with(file.name, kEntrySuffix)) ++run.files;
    }
    if (!run.undone) return true;
  }
  return false;
}

std::vector<JournalRun> journal_runs(FileSystem& fs, Folder& host, JournalRead read) {
  std::unique_ptr<Folder> journal;
  if (open_journal_folder(fs, host, false, journal) != 0) return {};
  return runs_in(*journal, [read](Folder& folder, JournalRun& run) { read_files(folder, run, read); });
}

namespace {

std::string host_folder_of(const RewriteOptions& options) {
  std::string folder, name;
  split_path(options.temp_path, folder, name);
  return folder.empty() ? std::string(".") : folder;
}

// True when the full path `path` lies below the folder `root`.
bool lies_below(const std::string& path, const std::string& root) {
  std::string start = root;
  while (!start.empty() && platform::is_path_separator(start.back())) start.pop_back();
  return path.size() > start.size() + 1 && path.compare(0, start.size(), start) == 0 &&
         platform::is_path_separator(path[start.size()]);
}

// Only a panel file that a run of this host could have changed is put back:
// one below the host folder or one of its add-on roots.
bool in_this_host(const std::string& path, const RewriteOptions& options) {
  if (!platform::is_full_path(path)) return true;
  if (lies_below(path, host_folder_of(options))) return true;
  return std::any_of(options.add_on_roots.begin(), options.add_on_roots.end(),
                     [&](const std::string& root) { return lies_below(path, root); });
}

// And only a panel file: a file of that name (in any case), below one of
// the host's scan roots where the path is the host's own, so that an entry
// can name no other file of the host (its window file, the journal's own
// files) nor lead through another link than a scan root may be.
bool names_a_panel_file(const std::string& path, const RewriteOptions& options) {
  std::string folder, name;
  split_path(path, folder, name);
  if (!same_name_ignoring_case(name, kPanelFileName)) return false;
  std::string rest = path;
  const std::string host = host_folder_of(options);
  if (platform::is_full_path(path)) {
    if (!lies_below(path, host)) return true;  // below an add-on root (in_this_host)
    rest = path.substr(host.size() + (platform::is_path_separator(host.back()) ? 0 : 1));
  }
  while (rest.size() > 2 && rest[0] == '.' && platform::is_path_separator(rest[1])) rest.erase(0, 2);
  const std::size_t end = rest.find_first_of(platform::kPathSeparators);
  const std::string root = rest.substr(0, end);
  return end != std::string::npos &&
         (same_name_ignoring_case(root, kAircraftRoot) || same_name_ignoring_case(root, kSimObjectsRoot));
}

// The text of the file `name` of `folder`, no link followed, as the
// preview shows it: a UTF-16 LE file's in UTF-8 (`utf16`).
ErrorCode read_text(FileSystem& fs, Folder& folder, const std::string& name, std::string& text, bool& utf16) {
  text.clear();
  FolderFiles files(fs, folder, nullptr, {}, Links::NotFollowed);
  std::unique_ptr<platform::ReadFile> file;
  TextEncoding encoding = TextEncoding::Bytes;
  if (ErrorCode code = open_text_file(files, name, file, encoding)) return code;
  utf16 = utf16 || encoding == TextEncoding::Utf16Le;
  if (ErrorCode code = read_to_end(*file, kKeptBound, text, nullptr)) return code;
  return file->close();
}

// Puts the old content of `entry` back where the run put its new one; with
// `preview`, prints the change there as a diff instead, and writes nothing.
UndoOutcome put_back(FileSystem& fs, Folder& host, Folder& run, const RewriteOptions& options,
                     const JournalEntry& entry, std::ostream* preview) {
  UndoOutcome outcome;
  outcome.path = entry.path;
  std::string folder_path, name;
  split_path(entry.path, folder_path, name);
  outcome.folder = folder_path;
  auto failed = [&](std::string reason) {
    outcome.status = UndoOutcome::Status::Failed;
    outcome.reason = std::move(reason);
    return outcome;
  };
  if (!in_this_host(entry.path, options)) return failed("not below this host's folder or its add-on folders");
  if (!names_a_panel_file(entry.path, options))
    return failed("names no panel file below this host's aircraft folders; not followed");
  std::unique_ptr<Folder> folder;
  if (ErrorCode code = open_below_host(fs, host, host_folder_of(options), folder_path.empty() ? "." : folder_path,
                                       folder, options.add_on_roots))
    return failed(file_failure(fs, folder_path, code));
  std::string now;
  FileIdentity read_as;
  if (ErrorCode code = read_whole(*folder, name, kKeptBound, now, read_as)) return failed(file_failure(fs, name, code));
  if (read_as.size == entry.old_size && read_as.checksum == entry.old_checksum) {
    outcome.status = UndoOutcome::Status::AsBefore;
    outcome.reason = "already as before that run";
    return outcome;
  }
  if (read_as.size != entry.new_size || read_as.checksum != entry.new_checksum) {
    outcome.status = UndoOutcome::Status::ChangedSince;
    outcome.reason = "changed since that run; left as it is";
    return outcome;
  }
  std::string old;
  FileIdentity kept;
  if (read_whole(run, entry.kept, kKeptBound, old, kept) != 0 || kept.size != entry.old_size ||
      kept.checksum != entry.old_checksum)
    return failed("the journal's copy of it is damaged or gone; left as it is");
  if (preview != nullptr) {
    std::string now_text, old_text;
    bool utf16 = false;
    if (ErrorCode code = read_text(fs, *folder, name, now_text, utf16)) return failed(file_failure(fs, name, code));
    if (ErrorCode code = read_text(fs, run, entry.kept, old_text, utf16))
      return failed("the journal's copy of it: " + fs.describe(code) + "; left as it is");
    const std::string back_as =
        entry.found.empty() ? entry.path : entry.path.substr(0, entry.path.size() - name.size()) + entry.found;
    preview_texts(entry.path, back_as, now_text, old_text, utf16, *preview);
    outcome.status = UndoOutcome::Status::PutBack;
    return outcome;
  }
  // As a rewrite puts new content in place: staged beside it and on the
  // disk, then the replace with its checks, then the folder flushed.
  FileIdentity written;
  if (ErrorCode code = write_new(*folder, kStagingName, old, &read_as, &written)) {
    folder->remove(kStagingName);
    return failed(file_failure(fs, kStagingName, code));
  }
  if (ErrorCode code = folder->replace(kStagingName, written, name, read_as)) {
    folder->remove(kStagingName);
    return failed(file_failure(fs, name, code));
  }
  // The name it had, where the run gave it another letter case; a refusal
  // leaves the old content under the run's name.
  if (!entry.found.empty()) folder->move(name, entry.found);
  if (ErrorCode code = folder->flush()) {
    return failed(name +
                  ": put back, but its folder could not be flushed to the disk (a power cut may bring the "
                  "run's content back): " +
                  fs.describe(code));
  }
  outcome.status = UndoOutcome::Status::PutBack;
  return outcome;
}

// Undoes, or with `preview` shows, the newest run not yet undone of `host`.
std::string undo_in(FileSystem& fs, Folder& host, const RewriteOptions& options, std::ostream* preview, JournalRun& run,
                    std::vector<UndoOutcome>& outcomes) {
  // A journal that is there but cannot be used says why.
  std::unique_ptr<Folder> journal, folder;
  if (ErrorCode code = open_journal_folder(fs, host, false, journal); code != 0 && !fs.is_not_found(code))
    return journal_failure(fs, code);
  std::vector<JournalRun> runs = journal_runs(fs, host, JournalRead::Names);
  auto last = std::find_if(runs.rbegin(), runs.rend(), [](const JournalRun& r) { return !r.undone; });
  if (last == runs.rend()) return "nothing to undo (no run in " + std::string(kJournalFolderName) + ")";
  run = *last;
  if (ErrorCode code = open_journal_folder(fs, host, false, journal)) return journal_failure(fs, code);
  if (ErrorCode code = journal->open_folder(run.name, Links::NotFollowed, folder)) return journal_failure(fs, code);
  // Its entries, read now.
  run.files = 0;
  read_files(*folder, run, JournalRead::Entries);
  bool all_settled = true;
  for (const JournalEntry& entry : run.entries) {
    outcomes.push_back(put_back(fs, host, *folder, options, entry, preview));
    if (outcomes.back().status == UndoOutcome::Status::Failed) all_settled = false;
  }
  if (preview != nullptr) return {};
  // Undone once every file is settled (put back, as before, or left as
  // another program made it); else the next undo takes this run again.
  if (all_settled) {
    if (ErrorCode code = write_new(*folder, kUndoneFile, {})) return journal_failure(fs, code);
    if (ErrorCode code = folder->flush()) return journal_failure(fs, code);
  }
  return {};
}

}  // namespace

std::string undo_last_run(FileSystem& fs, const RewriteOptions& options, JournalRun& run,
                          std::vector<UndoOutcome>& outcomes) {
  outcomes.clear();
  RunHold hold(fs, options);
  if (std::string failure = hold.take(); !failure.empty()) return failure;
  return undo_in(fs, *hold.host(), options, nullptr, run, outcomes);
}

std::string preview_undo(FileSystem& fs, const RewriteOptions& options, std::ostream& diff, JournalRun& run,
                         std::vector<UndoOutcome>& outcomes) {
  outcomes.clear();
  std::unique_ptr<Folder> host;
  if (ErrorCode code = fs.open_folder(host_folder_of(options), host))
    return file_failure(fs, host_folder_of(options), code);
  return undo_in(fs, *host, options, &diff, run, outcomes);
}

}  // namespace sembrix::panelcfg
