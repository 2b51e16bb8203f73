// Rewriting a panel file: installing or removing a window writes the new
// content to the temporary file, and only when every file operation
// succeeded does that content take the panel file's place, in one step, so
// that the panel file holds its complete old or its complete new content at
// every instant. The order of the steps and what each failure leaves are
// written here and nowhere else; file_system.h says what each file
// operation guarantees on its own.
//
// Calling sequence
// ----------------
//
// rewrite_panel() (through RewriteRun, install_window() or remove_window())
// takes these steps, in this order:
//
// 0. Open the host folder, the folder of RewriteOptions::temp_path (the
//    current folder by default), as a handle (FileSystem::open_folder; a
//    RewriteRun opens it once for the whole run). Open the panel folder
//    below it as a handle too (open_below_host, scan_root.h: the scan root
//    may be a link, no name below it is followed). Every step after this,
//    from the first reading to the last step, goes through these two
//    handles (FolderFiles), never through a path again: a folder renamed or
//    swapped for a link meanwhile leads no byte anywhere else.
// 1. Hold the temporary file `tivak.tmp` (file_names.h) in the host
//    folder, waiting up to RewriteOptions::lock_wait while another process's
//    rewrite holds it (FileSystem::lock). Where the hold outlives the file
//    (FileSystem::hold_outlives_file: a lock on the folder, as on POSIX), a
//    RewriteRun holds it from its first rewrite to its last; where it ends
//    with the file (a lock on the file itself, as on Windows), each rewrite
//    takes its own. Taking the hold changes no file's content (on Windows,
//    where it lives on the file itself, it is never taken on a file with a
//    second name).
// 2. Open the panel file: the path as given, else a case variant in its
//    folder (panel_file.h). Take its identity from the open handle (the
//    file as read), and refuse before anything is written a file the user
//    may not write (FileSystem::may_write) or one that begins with FF FE but
//    is not UTF-16 LE text. Every byte read from it goes into a checksum
//    (FileIdentity::checksum), for step 6.
// 3. Make `tivak.tmp` anew (FileSystem::create_new: exclusively, never
//    through a link, made with no rights for group and others and given the
//    panel file's owner, group and mode before its first byte): a
//    leftover whose name still leads to a panel file (a run stopped between
//    steps 5 and 9, or a step 9 that failed) loses that name and is never
//    written through. The producer writes the new content to it while it
//    reads the panel file; a producer may refuse (already installed, no
//    titles section...).
// 4. Close the panel file (an open file cannot be replaced on Windows), take
//    the identity of `tivak.tmp` from its handle (the file as written), and
//    close it, which flushes its bytes to the disk.
// 5. Remove a leftover `.panel.cfg.new` beside the panel file, then make
//    that staging name a hard link to (or a flushed copy of) the file as
//    written (FileSystem::link_or_copy), so that the last step is a rename
//    within one folder.
// 6. Replace the panel file by the staging file in one step
//    (FileSystem::replace), only while the staging name still leads to the
//    file as written and the panel file is still the file as read: its
//    identity, size and time, and, looked at right after the exchange of
//    names, its bytes by their checksum and (where the system tells it) no
//    other program still holding it open to write. Otherwise the exchange
//    is undone and another program's edit stands.
// 7. A panel file found under another letter case takes the name it was
//    asked for (a refusal loses nothing: it already holds the new content).
// 8. Flush the panel file's folder (FileSystem::flush_folder), so that the
//    new name (and the case rename) is on the disk before the outcome is
//    told.
// 9. Remove `tivak.tmp`, whose name still leads to the panel file. Where
//    that fails, the next rewrite's step 3 removes the name.
//
// What is on the disk when
// ------------------------
//
// The new content is on the disk when step 4 ends (closing flushes it);
// the staging link, the exchange and the removal of the old name are on it
// when step 8 ends. Before step 8 has ended a power cut leaves the panel
// file whole and old or whole and new; after it, and so whenever the
// outcome says Replaced, whole and new. Nothing else is flushed: a power
// cut may leave `tivak.tmp` or `.panel.cfg.new` behind, or bring back a
// name a rewrite removed (the current folder, which holds `tivak.tmp`, is
// never flushed), and the next rewrite deals with them as in steps 3 and 5.
//
// Error handling
// --------------
//
// Every failure ends the rewrite with an outcome that names the file and
// the system's reason (file_failure); the rewrite never throws. What each
// failure leaves:
//
// - Step 0 (the host folder not opened; a folder on the panel's path below
//   the scan root a link or no folder): nothing is touched; the reason names
//   the folder ("aircraft/p: is a link; not followed").
// - Step 1 (the hold not taken in time): nothing is touched; every rewrite
//   of the run fails with the same reason ("another run holds this host
//   (tivak.tmp)"), without waiting again.
// - Steps 2 and 3 (the panel file unreadable, read-only or not text; the
//   temporary file not made or not written; the window definition file
//   unreadable; a refusal): the panel file is left as it was. `tivak.tmp`
//   may stay with what was written; the next rewrite makes it anew.
// - Step 5: the panel file is left as it was; a partial copy at the staging
//   name is removed by the next rewrite in that folder, and the leading dot
//   keeps it out of every scan meanwhile. A folder at the staging name is
//   named as such ("the staging name .panel.cfg.new is taken by a folder").
// - Step 6 (a read-only panel file, or one that another program changed,
//   replaced or appended to since it was read; a staging file that is no
//   longer the one written, or gone, which is reported as a change by
//   another program, never as the panel file's "no such file"): the panel file is left as it is now, and the
//   staging name is removed.
// - Step 7: the panel file already holds the new content under the name
//   found; step 8 follows.
// - Step 8: the panel file holds the new content, but it is not known to
//   be on the disk: the outcome is a FileError that says so, never
//   Replaced.
// - Step 9: the outcome is Replaced.
// - A crash or a kill at any instant: the panel file holds its old or its
//   new content; what is left at `tivak.tmp` and `.panel.cfg.new` is dealt
//   with by the next rewrite as above. A power cut: whole old or whole new
//   content until step 8 has ended, whole new content after it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "panelcfg/file_names.h"
#include "panelcfg/rules.h"
#include "panelcfg/text_file.h"
#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

using platform::ErrorCode;
using platform::FileSystem;

struct WindowBody;

// Which window of the title a removal takes out: one installed from a
// window file (TitleRule), else, with `force`, one of the panel's own.
struct RemoveScope {
  // The title of the window definition file in use: a section that begins
  // with it was installed from that file, whatever title its entry has.
  std::string window_file_title;
  bool force = false;
};

enum class RewriteStatus {
  Replaced,          // the panel file now holds the new content
  FileError,         // a file operation failed; `reason` is the system's text
  NoTitlesSection,   // install: no window titles section to add an entry to
  NumberPastLimit,   // install: the new window number would pass 99
  TitleNotOneLine,   // install: the title holds a CR, LF or byte 26, which no line can
  NotText,           // the panel file begins with FF FE but is not UTF-16 LE text
  AlreadyInstalled,  // install: the file read holds the window of the title, installed from a window file
  NotInstalled,      // remove: the file read holds no window entry of the title
  HasOwnWindow,      // install: the file read holds a window of the title of its own
  OwnWindow,         // remove: the window of the title is the panel's own (no --force)
  WindowFileHeader,  // install: a line of the window definition file starts a section
};

struct RewriteOutcome {
  RewriteStatus status = RewriteStatus::FileError;
  std::string reason;  // empty when replaced
  // Install, replaced: the new window's number, and the lowest number below
  // it that no title entry of the file's first window titles section
  // carries, whatever sections it holds (-1 when there is none).
  int window_number = -1;
  int first_gap = -1;
  // Remove, replaced: another window entry of the title still stands in the
  // file (the panel's own, where the one removed was installed).
  bool title_left = false;
  // A file error: the code of the call that failed, so that a caller can
  // tell what the user may do about it (0 where no one call is to blame).
  ErrorCode code = 0;
  bool replaced() const { return status == RewriteStatus::Replaced; }
};

// The highest window number that the hosts show: they make panel windows
// from Window00 upwards until Window63 or the first missing number.
inline constexpr int kHighestShownNumber = 63;

// Where an install's new window may not show in the host, why:
// "window21: after a gap at 05, the host may not show it",
// "window64: past 63, the host may not show it", or both reasons joined by
// "and"; empty where nothing stands in its way (or nothing was installed).
std::string hidden_window_notice(const RewriteOutcome& outcome);

struct RewriteOptions {
  // The temporary file; relative paths are taken against the current folder.
  std::string temp_path = kTempFileName;
  // How long a rewrite waits for another process's rewrite to let go of the
  // temporary file.
  std::chrono::milliseconds lock_wait{10000};
  // The window file found in the host (the default one, in any case): an
  // install from it reads it without following a link (read_window_body).
  // Empty when every window file is one the user named.
  std::string host_window_file = {};
  // The host's add-on roots (add_on_roots.h): a panel folder below one is
  // opened from it, no link followed below it, as one below the host is.
  std::vector<std::string> add_on_roots = {};
};

// A run of rewrites made from one current folder, as one command over many
// panel files makes them: the temporary file is held from the first rewrite
// (or from hold()) until the run ends, so no other process's rewrite comes
// between two of the run's, and a window definition file is read once for
// all the installs that use it. Each rewrite is install_window() or
// remove_window() in every other respect; when the hold is taken and let go
// is step 1 and step 9 of the calling sequence above.
class RewriteRun {
 public:
  explicit RewriteRun(FileSystem& fs, RewriteOptions options = {});
  ~RewriteRun();
  RewriteRun(const RewriteRun&) = delete;
  RewriteRun& operator=(const RewriteRun&) = delete;

  // Takes the temporary file, waiting as long as the options say; empty, or
  // the reason it could not be taken. A run that could not take it does not
  // wait again: each of its rewrites then fails with that reason.
  std::string hold();
  RewriteOutcome install(const std::string& path, std::string_view title, const std::string& window_file);
  RewriteOutcome remove(const std::string& path, std::string_view title, const RemoveScope& scope = {});

 private:
  FileSystem& fs_;
  RewriteOptions options_;
  std::unique_ptr<platform::Folder> host_;  // the temporary file's folder, opened once
  bool opened_ = false;
  std::string host_failure_;
  std::unique_ptr<platform::FileLock> hold_;
  bool tried_ = false;
  std::string hold_failure_;
  ErrorCode hold_code_ = 0;
  // The failure of every rewrite of a run that could not take the file.
  RewriteOutcome hold_failed() const;
  std::unique_ptr<WindowBody> body_;
};

// --- The frame that install and remove share ---------------------------------

// Where a rewrite's lines go: the temporary file, or a preview of the
// change. The producer says of every line of the panel file whether it is
// kept, dropped or changed, and which lines it adds; it reads the panel
// file's first line before it writes anything, since that line's end is the
// one every line written gets.
class RewriteOutput {
 public:
  virtual ~RewriteOutput() = default;
  // The panel file's line just read, written as read.
  virtual void keep(std::string_view line) = 0;
  // The panel file's line just read, not written.
  virtual void drop(std::string_view line) = 0;
  // The panel file's line just read, written as `written`.
  virtual void change(std::string_view line, std::string_view written) = 0;
  // A line that the panel file does not hold.
  virtual void add(std::string_view line) = 0;

  // Runs of the panel file's lines just read as one (LineReader::take_run),
  // their line ends included. An output that takes them names the line end
  // every line it writes gets, so that the producer asks only for runs it
  // can keep byte for byte; an output that returns none (the default) is
  // given every line alone.
  virtual std::string_view run_line_end() const { return {}; }
  virtual void keep_run(std::string_view) {}
  virtual void drop_run(std::string_view) {}

  // An output that can forget every line given so far and start again, for
  // a producer that found out late that it must write otherwise.
  virtual bool can_restart() const { return false; }
  virtual void restart() {}
};

// A failure of a file other than the panel file, named in the reason: the
// system's text for `code`, or `text` where it is set.
struct OtherFileError {
  std::string file;
  ErrorCode code = 0;
  std::string text;
  bool failed() const { return code != 0 || !text.empty(); }
};

// The reason for an outcome that `other` fails.
RewriteOutcome other_file_error(const FileSystem& fs, const OtherFileError& other);

struct RewriteFiles {
  FileSystem& fs;
  PendingError& error;            // the panel file's errors
  LineReader& panel;              // open on the panel file
  RewriteOutput& out;
  const std::string& panel_file;  // the file actually opened (a case variant, maybe)
  OtherFileError other;           // the first failure of another file the producer read
  // Install: the new window's number, and the lowest number below it that no
  // title entry carries (-1 when there is none).
  int window_number = -1;
  int first_gap = -1;
  // A refusal's own text, where the status's (refusal_text) says too little.
  std::string reason;
  // Remove: another window entry of the title stands beside the one removed.
  bool title_left = false;
};

// Opens `reader` for a reading of the panel file ahead of the rewrite's own:
// on a copy of the bytes that the rewrite's reader holds where they are the
// whole file (as a panel file mostly is), else on the file again.
void open_first_reading(RewriteFiles& files, LineReader& reader);

// Writes the new content; closes every file it read. Returns Replaced to
// have the temporary file take the panel file's place (when no file
// operation failed), or the reason for refusing.
using Producer = std::function<RewriteStatus(RewriteFiles& files)>;

// The lines of a reading ahead of the rewrite, one at a time with their key
// and their place among the file's lines. Where the caller says that only
// section headers count, the lines before the next one holding "[" are
// passed over in one piece (LineReader::take_run).
class NumberedLines {
 public:
  explicit NumberedLines(LineReader& reader) : reader_(reader) {}
  // Reads the next line that may count; false at the end of the file.
  bool next(bool headers_only) {
    while (!reader_.at_end()) {
      if (headers_only) {
        const std::size_t skipped = reader_.take_run({}, true).lines;
        index_ += skipped;
        if (skipped > 0) continue;
      }
      line_ = reader_.next_line();
      key_ = line_key(line_, reader_.on_first_line());
      here_ = index_++;
      return true;
    }
    return false;
  }
  std::string_view line() const { return line_; }
  std::string_view key() const { return key_; }
  // The line's index among the file's lines, from 0.
  std::size_t index() const { return here_; }

 private:
  LineReader& reader_;
  std::string_view line_, key_;
  std::size_t index_ = 0, here_ = 0;
};

// With `temp_held`, the caller already holds the temporary file (a
// RewriteRun); else the rewrite takes it for itself.
RewriteOutcome rewrite_panel(FileSystem& fs, const std::string& path,
                             const RewriteOptions& options, const Producer& produce,
                             bool temp_held = false);

// The same in the host folder `host`, opened on the temporary file's folder.
RewriteOutcome rewrite_panel_in(FileSystem& fs, platform::Folder& host, const std::string& path,
                                const RewriteOptions& options, const Producer& produce, bool temp_held);

// Takes the temporary file; the reason when another process's rewrite did
// not let go of it in time, or it cannot be made, with the failing call's
// code in `code` where given.
std::string hold_temp_file(FileSystem& fs, const RewriteOptions& options,
                           std::unique_ptr<platform::FileLock>& hold, ErrorCode* code = nullptr);

// The status's own text, for a refusal.
std::string refusal_text(RewriteStatus status);
// The refusal of a window definition file with a line that starts a
// section (WindowBody::section_header_line).
RewriteOutcome window_file_header(const WindowBody& body);
// A file operation's failure as a reason: the file, then what went wrong
// ("panel.cfg is read-only", "tivak.tmp: File exists").
std::string file_failure(const FileSystem& fs, const std::string& file, ErrorCode code);

}  // namespace sembrix::panelcfg
