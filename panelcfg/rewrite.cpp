#include "panelcfg/rewrite.h"

#include "panelcfg/file_names.h"
#include "panelcfg/folder_files.h"
#include "panelcfg/install.h"
#include "panelcfg/panel_file.h"
#include "panelcfg/remove.h"
#include "panelcfg/rules.h"
#include "panelcfg/scan_root.h"
#include "panelcfg/window_file.h"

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


// Writes every line the rewrite keeps, changes or adds to the temporary
// file, each with the line end that ends the panel file's first line.
class TempFileOutput : public RewriteOutput {
 public:
  TempFileOutput(LineWriter& temp, const LineReader& panel, const std::string& path,
                 const platform::FileIdentity& like)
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
  // The temporary file is made again, empty.
  bool can_restart() const override { return true; }
  void restart() override {
    temp_.create(path_, panel_.encoding(), &like_);
    line_end_set_ = false;
  }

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
};

// Puts the content of the closed temporary file in the place of the panel
// file: steps 5 to 9 of the calling sequence in rewrite.h, where what each
// failure leaves is written. The temporary file is linked (or copied) beside
// the panel file and that link replaces the panel file atomically; the
// temporary file itself is removed last. Renaming the temporary file
// straight into the panel file's folder would save the link and the unlink,
// but a rename from one folder to another costs more than both on ext4
// (about twice the time per file of a run of rewrites, measured with fsync
// on a virtual disk).
//
// Each step names the file it expects: `written` is the temporary file as
// its handle showed it, `read_as` the panel file as the rewrite read it. So
// whatever another program puts at the temporary or the staging name, only
// the file this rewrite wrote takes the panel file's place, and only while
// the panel file is still the one that was read.
RewriteOutcome put_in_place(FileSystem& fs, const std::string& temp, const platform::FileIdentity& written,
                            const std::string& panel_file, const platform::FileIdentity& read_as,
                            const std::string& wanted_path) {
  std::string folder, name;
  split_path(panel_file, folder, name);
  const std::string staging = staging_path(folder);

  fs.remove(staging);  // left by an earlier run that was stopped; may not exist
  platform::FileIdentity staged;
  if (ErrorCode code = fs.link_or_copy(temp, written, staging, staged)) {
    std::unique_ptr<platform::Folder> planted;
    if (fs.open_folder(staging, planted) == 0) {
      return {RewriteStatus::FileError, "the staging name " + std::string(kStagingName) + " is taken by a folder"};
    }
    return file_error(fs, code == platform::kChangedByOther ? temp : std::string(kStagingName), code);
  }
  if (ErrorCode code = fs.replace(staging, staged, panel_file, read_as)) {
    fs.remove(staging);
    return file_error(fs, name, code);
  }
  // A panel file found under another letter case takes the name it was asked
  // for. It already holds the new content, so a refusal (another case variant
  // of the name exists) loses nothing.
  if (panel_file != wanted_path) fs.move(panel_file, wanted_path);
  // The new name, and the case rename with it, reach the disk before the
  // outcome is told: a power cut after "replaced" no longer brings the old
  // content back.
  const ErrorCode flushed = fs.flush_folder(folder);
  // Left in place, the temporary file's name would still lead to the panel
  // file; where the removal fails, the next rewrite removes the name before
  // it makes the temporary file anew.
  fs.remove(temp);
  if (flushed != 0) {
    return {RewriteStatus::FileError, name + ": replaced, but its folder could not be flushed to the disk (a power cut "
                                             "may bring the old content back): " + fs.describe(flushed)};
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
    case RewriteStatus::OwnWindow: return "the window of the title is not one installed from a window file; left as it is";
    case RewriteStatus::WindowFileHeader: return "the window file holds a section header";
    case RewriteStatus::Replaced:
    case RewriteStatus::FileError: break;
  }
  return {};
}

RewriteOutcome window_file_header(const WindowBody& body) {
  return {RewriteStatus::WindowFileHeader,
          "window file " + body.file + " holds a section header at line " + std::to_string(body.section_header_line)};
}

std::string file_failure(const FileSystem& fs, const std::string& file, ErrorCode code) {
  if (code == platform::kReadOnly) return file + " is read-only";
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

}  // namespace

std::string hold_temp_file(FileSystem& fs, const RewriteOptions& options,
                           std::unique_ptr<platform::FileLock>& hold, ErrorCode* code_out) {
  if (ErrorCode code = fs.lock(options.temp_path, options.lock_wait, hold)) {
    if (code_out) *code_out = code;
    return hold_failure(fs, options, code);
  }
  return {};
}

std::string host_folder_of(const RewriteOptions& options) {
  std::string folder, name;
  split_path(options.temp_path, folder, name);
  return folder.empty() ? std::string(".") : folder;
}

ErrorCode open_host_folder(FileSystem& fs, const RewriteOptions& options, std::unique_ptr<platform::Folder>& host) {
  return fs.open_folder(host_folder_of(options), host);
}

// The calling sequence of rewrite.h, steps 0 to 4 here, 5 to 9 in
// put_in_place().
RewriteOutcome rewrite_panel(FileSystem& fs, const std::string& path,
                             const RewriteOptions& options, const Producer& produce, bool temp_held) {
  std::unique_ptr<platform::Folder> host;
  if (ErrorCode code = open_host_folder(fs, options, host)) return file_error(fs, host_folder_of(options), code);
  return rewrite_panel_in(fs, *host, path, options, produce, temp_held);
}

RewriteOutcome rewrite_panel_in(FileSystem& real_fs, platform::Folder& host, const std::string& path,
                                const RewriteOptions& options, const Producer& produce, bool temp_held) {
  // The panel folder is opened once, below the host, and every step after
  // this goes through it and through the host's handle.
  std::string folder_path, wanted_name;
  split_path(path, folder_path, wanted_name);
  std::unique_ptr<platform::Folder> panel_folder;
  if (ErrorCode code = open_below_host(real_fs, host, host_folder_of(options), folder_path.empty() ? "." : folder_path,
                                       panel_folder, options.add_on_roots)) {
    return file_error(real_fs, folder_path, code);
  }
  FolderFiles fs(real_fs, *panel_folder, &host, options.temp_path);

  std::unique_ptr<platform::FileLock> hold;
  if (!temp_held) {
    ErrorCode code = 0;
    const std::string reason = hold_temp_file(fs, options, hold, &code);
    if (!reason.empty()) {
      RewriteOutcome outcome{RewriteStatus::FileError, reason};
      outcome.code = code;
      return outcome;
    }
  }

  PendingError error;
  PendingError temp_error;
  LineReader panel(fs, error);
  LineWriter temp(fs, temp_error);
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
  if (ErrorCode code = fs.may_write(panel_file)) return refuse(file_error(fs, name, code));
  if (panel.encoding() == TextEncoding::Utf16Le && !is_utf16_text_file(fs, panel_file))
    return refuse({RewriteStatus::NotText, refusal_text(RewriteStatus::NotText)});
  temp.create(options.temp_path, panel.encoding(), &read_as);

  TempFileOutput out(temp, panel, options.temp_path, read_as);
  RewriteFiles files{fs, error, panel, out, panel_file, {}, -1, -1, {}, false};
  const RewriteStatus status = produce(files);
  // The panel file is no longer open anywhere (on Windows an open file
  // cannot be replaced).
  out.close_replay();
  // The file the rewrite wrote, known by its handle before it is closed (a
  // restart made it again).
  platform::FileIdentity written;
  if (ErrorCode code = temp.identity(written)) temp_error.record(code);
  temp.close();

  // The panel file's own failure first; then the other files, by name.
  if (ErrorCode code = error.take()) return file_error(fs, name, code);
  if (files.other.failed()) return other_file_error(fs, files.other);
  if (ErrorCode code = temp_error.take()) return file_error(fs, options.temp_path, code);
  if (status != RewriteStatus::Replaced) return {status, files.reason.empty() ? refusal_text(status) : files.reason};
  // What was read, by its bytes too, for the replace to compare the panel
  // file with.
  panel.taken_checksum(read_as);
  RewriteOutcome outcome = put_in_place(fs, options.temp_path, written, panel_file, read_as, wanted_name);
  if (outcome.replaced()) {
    outcome.window_number = files.window_number;
    outcome.first_gap = files.first_gap;
    outcome.title_left = files.title_left;
  }
  return outcome;
}

// --- RewriteRun ---------------------------------------------------------------

RewriteRun::RewriteRun(FileSystem& fs, RewriteOptions options) : fs_(fs), options_(std::move(options)) {}

RewriteRun::~RewriteRun() = default;

std::string RewriteRun::hold() {
  if (!opened_) {
    opened_ = true;
    if (ErrorCode code = open_host_folder(fs_, options_, host_)) {
      hold_code_ = code;
      host_failure_ = file_failure(fs_, host_folder_of(options_), code);
    }
  }
  if (!host_failure_.empty()) {
    hold_failure_ = host_failure_;
    return host_failure_;
  }
  // Where a hold cannot outlive the temporary file, each rewrite takes its
  // own (rewrite_panel) and the run holds nothing in between.
  if (!fs_.hold_outlives_file()) return {};
  if (!tried_) {
    tried_ = true;
    std::string folder, name;
    split_path(options_.temp_path, folder, name);
    if (ErrorCode code = host_->lock(name, options_.lock_wait, hold_)) {
      hold_code_ = code;
      hold_failure_ = hold_failure(fs_, options_, code);
    }
  }
  return hold_failure_;
}

RewriteOutcome RewriteRun::hold_failed() const {
  RewriteOutcome outcome{RewriteStatus::FileError, hold_failure_};
  outcome.code = hold_code_;
  return outcome;
}

RewriteOutcome RewriteRun::install(const std::string& path, std::string_view title,
                                   const std::string& window_file) {
  if (!title_fits_one_line(title)) {
    return {RewriteStatus::TitleNotOneLine, refusal_text(RewriteStatus::TitleNotOneLine)};
  }
  if (!hold().empty()) return hold_failed();
  if (!body_ || body_->file != window_file) {
    const platform::Links links =
        window_file == options_.host_window_file ? platform::Links::NotFollowed : platform::Links::Followed;
    body_ = std::make_unique<WindowBody>(read_window_body(fs_, window_file, links));
  }
  // Refused before any file is touched: the window's section would end at
  // that line, and a removal would leave the rest behind.
  if (body_->section_header_line > 0) return window_file_header(*body_);
  return rewrite_panel_in(fs_, *host_, path, options_, install_producer(title, *body_), fs_.hold_outlives_file());
}

RewriteOutcome RewriteRun::remove(const std::string& path, std::string_view title, const RemoveScope& scope) {
  if (!hold().empty()) return hold_failed();
  return rewrite_panel_in(fs_, *host_, path, options_, remove_producer(title, scope), fs_.hold_outlives_file());
}

}  // namespace sembrix::panelcfg
