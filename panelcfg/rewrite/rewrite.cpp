#include "panelcfg/rewrite/rewrite.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "panelcfg/format/file_names.h"
#include "panelcfg/files/folder_files.h"
#include "panelcfg/files/panel_file.h"
#include "panelcfg/rewrite/rewrite_frame.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/files/scan_root.h"
#include "panelcfg/host/window_file.h"

namespace sembrix::panelcfg {
namespace {

RewriteOutcome file_error(const FileSystem& fs, const std::string& file, ErrorCode code) {
  RewriteOutcome outcome{RewriteStatus::FileError, file_failure(fs, file, code)};
  outcome.code = code;
  return outcome;
}

// The last part of a path: the panel file as a folder's reason names it.
std::string file_name(const std::string& path) {
  std::string folder, name;
  split_path(path, folder, name);
  return name;
}

}  // namespace

RewriteOutcome other_file_error(const FileSystem& fs, const OtherFileError& other) {
  if (!other.text.empty()) {
    RewriteOutcome outcome{RewriteStatus::FileError, other.file + ": " + other.text};
    outcome.code = other.code;
    return outcome;
  }
  return file_error(fs, other.file, other.code);
}

namespace {

// Writes every line the rewrite keeps, changes or adds to the staging
// file, each with the line end that ends the panel file's first line.
class StagingOutput : public RewriteOutput {
 public:
  StagingOutput(LineWriter& temp, const LineReader& panel, const std::string& path, const platform::FileIdentity& like)
      : temp_(temp), panel_(panel), path_(path), like_(like) {}
  void keep(std::string_view line) override {
    if (panel_.is_stand_in(line)) {
      write_long_line({});
    } else {
      write(line);
    }
  }
  void drop(std::string_view) override {}
  void change(std::string_view line, std::string_view written) override {
    if (panel_.is_stand_in(line)) {
      write_long_line(written);
    } else {
      write(written);
    }
  }
  void add(std::string_view line) override { write(line); }
  // Known once the panel file's first line is read; a file whose first
  // line has no end has no other line.
  std::string_view run_line_end() const override {
    return panel_.first_line_end() == LineEnd::None ? std::string_view() : line_end_to_write(panel_.first_line_end());
  }
  void keep_run(std::string_view bytes) override {
    set_line_end();
    temp_.write_bytes(bytes);
  }
  void close_replay() { replay_.close(); }
  // The staging file is made again, empty.
  bool can_restart() const override { return true; }
  void restart() override {
    temp_.create(path_, panel_.encoding(), &like_);
    line_end_set_ = false;
    blank_ = {};
  }
  bool can_fill_in() const override { return true; }
  void add_with_blank(std::string_view line, std::size_t at, std::size_t size) override {
    set_line_end();
    temp_.write_piece(line.substr(0, at));
    blank_ = temp_.write_blank(line.substr(at, size));
    temp_.write_piece(line.substr(at + size));
    temp_.end_line();
  }
  void fill_blank(std::string_view bytes) override { temp_.fill_in(blank_, bytes); }

 private:
  void set_line_end() {
    if (!line_end_set_) {
      temp_.set_line_end(line_end_to_write(panel_.first_line_end()));
      line_end_set_ = true;
    }
  }
  void write(std::string_view line) {
    set_line_end();
    temp_.write_line(line);
  }
  // A line the reader did not hold goes from the panel file to the
  // temporary file in pieces.
  void write_long_line(std::string_view edited) {
    set_line_end();
    panel_.copy_long_line(replay_, edited, [this](std::string_view piece) { temp_.write_piece(piece); });
    temp_.end_line();
  }
  LineWriter& temp_;
  const LineReader& panel_;
  TextReplay replay_{panel_};
  const std::string& path_;
  const platform::FileIdentity& like_;
  bool line_end_set_ = false;
  LineWriter::Blank blank_;
};

// Puts the content of the closed staging file in the place of the panel
// file: steps 5 to 7 of a file's rewrite in rewrite.h, where what each
// failure leaves is written. Each step names the file it expects: `written`
// is the staging file as its handle showed it, `read_as` the panel file as
// the rewrite read it. So whatever another program puts at the staging
// name, only the file this rewrite wrote takes the panel file's place, and
// only while the panel file is still the one that was read.
RewriteOutcome put_in_place(FileSystem& fs, const std::string& staging, const platform::FileIdentity& written,
                            const std::string& panel_file, const platform::FileIdentity& read_as,
                            const std::string& wanted_path, bool& exchanged) {
  const std::string name = file_name(panel_file);
  exchanged = false;
  if (ErrorCode code = fs.replace(staging, written, panel_file, read_as)) {
    fs.remove(staging);
    return file_error(fs, name, code);
  }
  exchanged = true;
  // A panel file found under another letter case takes the name it was asked
  // for. It already holds the new content, so a refusal (another case variant
  // of the name exists) loses nothing.
  if (panel_file != wanted_path) fs.move(panel_file, wanted_path);
  // The new name, and the case rename with it, reach the disk before the
  // outcome is told: a power cut after "replaced" no longer brings the old
  // content back.
  if (const ErrorCode flushed = fs.flush_folder({})) {
    return {RewriteStatus::FileError, name +
                                          ": replaced, but its folder could not be flushed to the disk (a power cut "
                                          "may bring the old content back): " +
                                          fs.describe(flushed)};
  }
  return {RewriteStatus::Replaced, {}};
}

}  // namespace

std::string hidden_window_notice(const RewriteOutcome& outcome) {
  if (!outcome.replaced() || outcome.window_number < 0) return {};
  std::string why;
  if (outcome.first_gap >= 0) why = "after a gap at " + two_digits(outcome.first_gap);
  if (outcome.window_number > kHighestShownNumber) {
    why += (why.empty() ? "past " : " and past ") + std::to_string(kHighestShownNumber);
  }
  if (why.empty()) return {};
  return window_entry_name(outcome.window_number) + ": " + why + ", the host may not show it";
}

std::string refusal_text(RewriteStatus status) {
  switch (status) {
    case RewriteStatus::NoTitlesSection: return "no window titles section";
    case RewriteStatus::NumberPastLimit: return "window number would pass " + std::to_string(kHighestWindowNumber);
    case RewriteStatus::TitleNotOneLine: return "the window title holds a line end";
    case RewriteStatus::NotText: return "not UTF-16 LE text, though it begins with FF FE";
    case RewriteStatus::AlreadyInstalled: return "already installed";
    case RewriteStatus::NotInstalled: return "not installed";
    case RewriteStatus::HasOwnWindow: return "has a window of the title of its own";
    case RewriteStatus::OwnWindow:
      return "the window of the title is not one installed from a window file; left as it is";
    case RewriteStatus::WindowFileHeader: return "the window file holds a section header";
    case RewriteStatus::Replaced:
    case RewriteStatus::FileError: break;
  }
  return {};
}

RewriteOutcome window_file_header(const WindowBody& body) {
  if (body.section_header_line == 0)
    return {RewriteStatus::WindowFileHeader, "window file " + body.file + ", " + body.block_refusal};
  return {RewriteStatus::WindowFileHeader,
          "window file " + body.file + " holds a section header at line " + std::to_string(body.section_header_line)};
}

std::string file_failure(const FileSystem& fs, const std::string& file, ErrorCode code) {
  if (code == platform::kReadOnly) return file + " is read-only";
  if (code == platform::kIsLink) return file + " " + fs.describe(code);
  return file + ": " + fs.describe(code);
}

void open_first_reading(RewriteFiles& files, LineReader& reader) {
  if (files.panel.holds_whole_file()) {
    reader.open_copy(files.panel);
  } else {
    reader.open(files.panel_file);
  }
}

namespace {

// "another run holds this host (tivak.tmp)", or the system's reason.
std::string hold_failure(const FileSystem& fs, const RewriteOptions& options, ErrorCode code) {
  if (code == platform::kHeldByOther) return fs.describe(code) + " (" + options.temp_path + ")";
  return options.temp_path + ": " + fs.describe(code);
}

std::string host_folder_of(const RewriteOptions& options) {
  std::string folder, name;
  split_path(options.temp_path, folder, name);
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace

RewriteOutcome rewrite_panel_in(FileSystem& real_fs, platform::Folder& host, const std::string& path,
                                const RewriteOptions& options, const Producer& produce, const Claim* claim,
                                KeptFiles* journal) {
  // The panel folder is opened once, below the host, and every step after
  // this goes through it.
  std::string folder_path, wanted_name;
  split_path(path, folder_path, wanted_name);
  std::unique_ptr<platform::Folder> panel_folder;
  if (ErrorCode code = open_below_host(real_fs, host, host_folder_of(options), folder_path.empty() ? "." : folder_path,
                                       panel_folder, options.add_on_roots)) {
    return file_error(real_fs, folder_path, code);
  }
  FolderFiles fs(real_fs, *panel_folder);
  const std::string staging_name = kStagingName;
  // Nothing in the folder is opened while an earlier rewrite of the run may
  // still be replacing a file in it.
  if (claim != nullptr) claim->folder(*panel_folder);

  for (;;) {
    PendingError error;
    PendingError staging_error;
    LineReader panel(fs, error);
    LineWriter staging(fs, staging_error);
    panel.take_checksum();
    const std::string panel_file = open_panel_file(panel, fs, error, wanted_name);
    const std::string name = file_name(panel_file);
    // What the rewrite reads is what it checks the panel file against right
    // before the replace. Nothing is written before the panel file has been
    // found usable: open, regular, and the user's to write.
    platform::FileIdentity read_as;
    if (ErrorCode code = error.take()) return file_error(fs, name, code);
    auto refuse = [&](RewriteOutcome outcome) {
      panel.close();
      error.take();
      return outcome;
    };
    if (ErrorCode code = panel.identity(read_as)) return refuse(file_error(fs, name, code));
    if (claim != nullptr && claim->file(read_as, [&] { refuse({}); })) {
      // Another rewrite of the run had the file in hand; it has told its
      // outcome now, and the file is read as it left it.
      continue;
    }
    if (ErrorCode code = fs.may_write(panel_file)) return refuse(file_error(fs, name, code));
    if (panel.encoding() == TextEncoding::Utf16Le && !is_utf16_text_file(fs, panel_file))
      return refuse({RewriteStatus::NotText, refusal_text(RewriteStatus::NotText)});
    // Made anew whatever is at the name (a leftover of a stopped run, or a
    // link someone planted there, loses the name and is never written
    // through); a folder there is named as such.
    staging.create(staging_name, panel.encoding(), &read_as);

    StagingOutput out(staging, panel, staging_name, read_as);
    RewriteFiles files{fs, error, panel, out, panel_file, {}, -1, -1, {}, false};
    files.panel_folder = panel_folder.get();
    const RewriteStatus status = produce(files);
    // The panel file is no longer open anywhere (on Windows an open file
    // cannot be replaced).
    out.close_replay();
    // The file the rewrite wrote, known by its handle before it is closed (a
    // restart made it again); closing it puts its bytes on the disk.
    platform::FileIdentity written;
    if (ErrorCode code = staging.identity(written)) staging_error.record(code);
    staging.close();

    // What was written is removed unless it takes the panel file's place.
    auto leave = [&](RewriteOutcome outcome) {
      fs.remove(staging_name);
      return outcome;
    };
    // The panel file's own failure first; then the other files, by name.
    if (ErrorCode code = error.take()) return leave(file_error(fs, name, code));
    if (files.other.failed()) return leave(other_file_error(fs, files.other));
    if (ErrorCode code = staging_error.take()) {
      std::unique_ptr<platform::Folder> planted;
      if (fs.open_folder(staging_name, planted) == 0) {
        return {RewriteStatus::FileError, "the staging name " + staging_name + " is taken by a folder"};
      }
      return leave(file_error(fs, staging_name, code));
    }
    if (status != RewriteStatus::Replaced) {
      return leave({status, files.reason.empty() ? refusal_text(status) : files.reason});
    }
    // What was read, by its bytes too, for the replace to compare the panel
    // file with.
    panel.taken_checksum(read_as);
    // Kept in the journal, on the disk, before the new content can take the
    // panel file's name; not replaced where it cannot be.
    std::size_t entry = 0;
    if (journal != nullptr) {
      platform::FileIdentity new_content = written;
      staging.written_checksum(new_content);
      if (ErrorCode code = journal->keep(*panel_folder, panel_file, path, read_as, new_content, entry)) {
        return leave({RewriteStatus::FileError, "cannot journal " + name + " (" + kJournalFolderName +
                                                    "): " + fs.describe(code) + "; left as it is"});
      }
    }
    bool exchanged = false;
    RewriteOutcome outcome = put_in_place(fs, staging_name, written, panel_file, read_as, wanted_name, exchanged);
    if (journal != nullptr && !exchanged) journal->drop(entry);
    if (outcome.replaced()) {
      outcome.window_number = files.window_number;
      outcome.first_gap = files.first_gap;
      outcome.title_left = files.title_left;
      outcome.notices = std::move(files.notices);
      outcome.ident_notices = std::move(files.ident_notices);
    }
    return outcome;
  }
}

namespace {

// A key for the identity of a folder or a file in hand: where the folder
// cannot tell its identity, its path.
std::string identity_key(const platform::FileIdentity& id) {
  return "i" + std::to_string(id.device) + ":" + std::to_string(id.number);
}

// The rewrites of a run on workers (R3 to R5 of rewrite.h): the calling
// thread hands the files out in the order of the list and tells their
// outcomes in that order; the workers take them in that order too. Which
// folder and file each rewrite has in hand is settled in the order of the
// list (a rewrite claims its turn after the one before it), so a rewrite
// only ever waits for one earlier in the list, and the first file whose
// outcome is not told never waits: no wait can close a circle.
class OverlappedRewrites {
 public:
  using Rewrite = RewriteOne;

  // Starts up to `workers` threads: fewer where the system refuses more.
  OverlappedRewrites(unsigned workers, std::size_t count, const Rewrite& rewrite) : count_(count), rewrite_(rewrite) {
    threads_.reserve(workers);
    try {
      for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::exception&) {
    }
    ahead_ = 4 * std::max<std::size_t>(1, threads_.size());
  }
  // The files in hand finish, each old or new, before it returns.
  ~OverlappedRewrites() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      stopping_ = true;
    }
    files_.notify_all();
    turns_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  OverlappedRewrites(const OverlappedRewrites&) = delete;
  OverlappedRewrites& operator=(const OverlappedRewrites&) = delete;

  unsigned workers() const { return static_cast<unsigned>(threads_.size()); }

  std::size_t run(const OutcomeTold& told, const CancelAsked& cancelled) {
    std::unique_lock<std::mutex> lock(mutex_);
    bool stopped = false;
    for (;;) {
      // Hand out files while the look-ahead allows, asking first each time.
      while (!stopped && released_ < count_ && released_ - told_ < ahead_) {
        lock.unlock();
        const bool cancel = cancelled && cancelled();
        lock.lock();
        if (cancel) {
          stopped = true;
          break;
        }
        slots_.emplace_back();
        ++released_;
        files_.notify_one();
      }
      if (stopped || released_ == count_) {
        closed_ = true;
        files_.notify_all();
      }
      if (told_ == released_) return told_;
      done_.wait(lock, [&] { return slots_.front().done; });
      Slot& next = slots_.front();
      if (next.thrown) {
        // Thrown where the run reaches it, once the files in hand are done:
        // no file is handed out after it.
        const std::exception_ptr thrown = next.thrown;
        closed_ = true;
        stopping_ = true;
        files_.notify_all();
        turns_.notify_all();
        done_.wait(lock,
                   [&] { return std::all_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.done; }); });
        std::rethrow_exception(thrown);
      }
      lock.unlock();
      told(told_, next.outcome);
      lock.lock();
      slots_.pop_front();
      ++told_;
      turns_.notify_all();
    }
  }

 private:
  // Whose turn it is to claim (its folder, or its file).
  struct Turn {
    std::size_t next = 0;
  };
  struct Slot {
    std::condition_variable turn;                       // for its worker: one of its turns has come
    bool folder_claimed = false, file_claimed = false;  // its turns taken
    bool done = false;
    RewriteOutcome outcome;
    std::exception_ptr thrown;
    std::vector<std::string> keys;  // the folder and the file it has in hand
  };
  Slot& slot(std::size_t index) { return slots_[index - told_]; }

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      files_.wait(lock, [&] { return next_ < released_ || closed_; });
      if (next_ >= released_) return;
      const std::size_t index = next_++;
      lock.unlock();
      RewriteOutcome outcome;
      std::exception_ptr thrown;
      try {
        const Claim claim{[this, index](platform::Folder& folder) { claim_folder(index, folder); },
                          [this, index](const platform::FileIdentity& file, const std::function<void()>& let_go) {
                            return claim_file(index, file, let_go);
                          }};
        outcome = rewrite_(index, &claim);
      } catch (...) {
        thrown = std::current_exception();
      }
      lock.lock();
      take_turn(lock, index);
      Slot& done = slot(index);
      done.outcome = std::move(outcome);
      done.thrown = thrown;
      done.done = true;
      done_.notify_one();
      // Once the run stops, a rewrite that waits for this one may go on.
      if (stopping_) turns_.notify_all();
    }
  }

  // A rewrite that ended before it claimed anything still takes its turns,
  // the folder's first.
  void take_turn(std::unique_lock<std::mutex>& lock, std::size_t index) {
    take_turn(lock, index, folder_turn_, slot(index).folder_claimed);
    take_turn(lock, index, file_turn_, slot(index).file_claimed);
  }
  void take_turn(std::unique_lock<std::mutex>& lock, std::size_t index, Turn& turn, bool& claimed) {
    if (claimed) return;
    slot(index).turn.wait(lock, [&] { return turn.next == index; });
    claimed = true;
    pass_turn(turn);
  }

  // The turn goes to the next file; only its worker is woken (all of them
  // waking at each turn cost more than the rewrites themselves where the
  // files are quick to write). A file not handed out yet looks at the turn
  // before it waits.
  void pass_turn(Turn& turn) {
    ++turn.next;
    if (turn.next < released_) slot(turn.next).turn.notify_one();
  }

  // Claims `key` for the rewrite `index` in its turn, and returns the latest
  // earlier rewrite that had it in hand, if any (told or not).
  std::optional<std::size_t> claim_key(std::unique_lock<std::mutex>& lock, std::size_t index, Turn& turn,
                                       std::string key) {
    slot(index).turn.wait(lock, [&] { return turn.next == index; });
    std::optional<std::size_t> holder;
    const auto held = claims_.find(key);
    if (held != claims_.end()) holder = held->second;
    claims_[key] = index;
    slot(index).keys.push_back(std::move(key));
    pass_turn(turn);
    return holder;
  }

  // Waits until `holder` has told its outcome; once the run stops
  // (something was thrown), a holder that is done is as good as told.
  void wait_for(std::unique_lock<std::mutex>& lock, std::size_t holder) {
    turns_.wait(lock, [&] { return told_ > holder || (stopping_ && slot(holder).done); });
  }

  void claim_folder(std::size_t index, platform::Folder& folder) {
    platform::FileIdentity folder_id;
    std::string key = folder.identity(folder_id) == 0 ? identity_key(folder_id) : "p" + folder.path();
    std::unique_lock<std::mutex> lock(mutex_);
    if (slot(index).folder_claimed) return;
    const std::optional<std::size_t> holder = claim_key(lock, index, folder_turn_, std::move(key));
    slot(index).folder_claimed = true;
    if (holder && told_ <= *holder) wait_for(lock, *holder);
  }

  bool claim_file(std::size_t index, const platform::FileIdentity& file, const std::function<void()>& let_go) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (slot(index).file_claimed) return false;
    const std::optional<std::size_t> holder = claim_key(lock, index, file_turn_, identity_key(file));
    slot(index).file_claimed = true;
    if (!holder) return false;
    // Opened through another folder before the holder replaced it, maybe:
    // opened again once the holder is done.
    lock.unlock();
    let_go();
    lock.lock();
    if (told_ <= *holder) wait_for(lock, *holder);
    return true;
  }

  const std::size_t count_;
  const Rewrite& rewrite_;
  std::size_t ahead_ = 4;
  std::mutex mutex_;
  std::condition_variable files_;  // for the workers: a file handed out, or the end
  std::condition_variable turns_;  // for the workers: an outcome told, or the run stopping
  std::condition_variable done_;   // for the calling thread: a rewrite done
  std::size_t released_ = 0;       // files handed out
  std::size_t next_ = 0;           // the next file a worker takes
  Turn folder_turn_, file_turn_;   // the next file to claim its folder, its panel file
  std::size_t told_ = 0;           // outcomes told; slots_ begins with this file's
  bool closed_ = false;            // no file is handed out any more
  bool stopping_ = false;
  std::deque<Slot> slots_;
  std::map<std::string, std::size_t> claims_;  // what was in hand, and the latest file to claim it
  std::vector<std::thread> threads_;
};

}  // namespace

// --- The run's hold and its list ---------------------------------------------

RunHold::RunHold(FileSystem& fs, const RewriteOptions& options) : fs_(fs), options_(options) {}

RunHold::~RunHold() {
  // No rewrite writes to tivak.tmp; the hold may have made it (where the
  // hold lives on the file), or an older run left it. It goes while the run
  // still holds it, so that a waiting run finds it gone.
  if (hold_) {
    std::string folder, name;
    split_path(options_.temp_path, folder, name);
    host_->remove(name);
    hold_.reset();
  }
}

std::string RunHold::take() {
  if (!opened_) {
    opened_ = true;
    if (ErrorCode code = fs_.open_folder(host_folder_of(options_), host_)) {
      code_ = code;
      host_failure_ = file_failure(fs_, host_folder_of(options_), code);
    }
  }
  if (!host_failure_.empty()) {
    failure_ = host_failure_;
    return host_failure_;
  }
  if (!tried_) {
    tried_ = true;
    std::string folder, name;
    split_path(options_.temp_path, folder, name);
    if (ErrorCode code = host_->lock(name, options_.lock_wait, hold_)) {
      code_ = code;
      failure_ = hold_failure(fs_, options_, code);
    }
  }
  return failure_;
}

RewriteOutcome RunHold::failed() const {
  RewriteOutcome outcome{RewriteStatus::FileError, failure_};
  outcome.code = code_;
  return outcome;
}

std::size_t rewrite_in_order(FileSystem& fs, const RewriteOptions& options, std::size_t count,
                             const RewriteOne& rewrite, const OutcomeTold& told, const CancelAsked& cancelled) {
  if (count == 0) return 0;
  const unsigned most = std::max(1u, fs.calls_at_once());
  const std::size_t workers =
      std::min<std::size_t>(count, options.workers == 0 ? most : std::min(options.workers, most));
  if (workers > 1) {
    OverlappedRewrites overlapped(static_cast<unsigned>(workers), count, rewrite);
    if (overlapped.workers() > 0) return overlapped.run(told, cancelled);
  }
  std::size_t done = 0;
  for (; done < count; ++done) {
    if (cancelled && cancelled()) break;
    told(done, rewrite(done, nullptr));
  }
  return done;
}

}  // namespace sembrix::panelcfg
