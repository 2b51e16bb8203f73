// Rewriting panel files: installing or removing a window writes a panel
// file's new content under a staging name of its own in the panel file's
// folder, and only once that content is on the disk does it take the panel
// file's place, in one step, so that the panel file holds its complete old
// or its complete new content at every instant, a power cut included. A run
// (RewriteRun: one command, one Modify) rewrites several panel files at
// once; what each rewrite reads, checks and leaves is what it would be
// alone. The order of the steps and what each failure leaves are written
// here and nowhere else; file_system.h says what each file operation
// guarantees on its own.
//
// Calling sequence of a run
// -------------------------
//
// R1. Open the host folder, the folder of RewriteOptions::temp_path (the
//     current folder by default), as a handle, once for the run
//     (FileSystem::open_folder).
// R2. Hold `tivak.tmp` (file_names.h) in it from the run's first rewrite
//     (or from hold()) to its end, waiting up to RewriteOptions::lock_wait
//     while another process's run holds it (FileSystem::lock): on POSIX a
//     lock on the host folder, on Windows a lock on the file itself, which
//     the run keeps open. No rewrite writes to, links or removes
//     `tivak.tmp`: it is the run's hold, so two runs in one host exclude
//     each other, and the rewrites of one run need no name of their own in
//     the host. A window definition file is read once, here, for all the
//     installs of the run.
// R3. Hand the panel files (rewrite_all) to up to RewriteOptions::workers
//     workers (by default FileSystem::calls_at_once: 4 per core, at most 16;
//     1 rewrites on the calling thread), in the order of the list: each
//     worker takes the next file and takes steps 1 to 7 for it. A file is
//     not handed out while 4 x workers files or more are handed out whose
//     outcomes are not yet told. Two rewrites are never in hand on one
//     panel folder or one panel file (by the identity of the folder and of
//     the file as opened, so a link or a second name is the same): what a
//     rewrite has in hand is claimed in the order of the list, its folder
//     before it opens its panel file, the file once open. A rewrite whose
//     folder an earlier one has in hand waits, before it opens anything in
//     it, until that one has told its outcome; one that finds its file
//     claimed by an earlier one through another folder lets go of the file,
//     waits likewise, and opens its panel file again. So no rewrite holds
//     open a file that an earlier one may be replacing (on Windows the
//     replace of an open file is refused: "Access denied"), but for one
//     file reached through two folders, for the instant between its
//     opening and its claim.
// R4. The calling thread tells the outcomes in the order of the list: a
//     file's outcome once it and every file before it are done; a caller's
//     progress counts the outcomes told.
// R5. Cancel, asked on the calling thread before each file is handed out:
//     no file is handed out after it; the files in hand finish, each old or
//     new, and their outcomes are told, so the files done are exactly the
//     first ones of the list.
// R6. Once the last outcome is told and the run ends, remove `tivak.tmp`
//     where the hold made it (or an older run left it), then let go of the
//     hold.
//
// The steps of one file's rewrite
// -------------------------------
//
// 1. Open the panel folder below the host folder as a handle
//    (open_below_host, scan_root.h: the scan root may be a link, no name
//    below it is followed). Every step after this goes through it
//    (FolderFiles), never through a path again: a folder renamed or swapped
//    for a link meanwhile leads no byte anywhere else.
// 2. Claim the panel folder (R3). Open the panel file: the path as given,
//    else a case variant in its folder (panel_file.h). Take its identity
//    from the open handle (the file as read), claim it (R3), and refuse before
//    anything is written a file the user may not write
//    (FileSystem::may_write) or one that begins with FF FE but is not
//    UTF-16 LE text. Every byte read from it goes into a checksum
//    (FileIdentity::checksum), for step 5. Before its first byte is read,
//    the file is watched for writers where the system can prove that none
//    opens it unseen (ReadFile::watch_writes; Linux: a read lease, granted
//    only while nobody has the file open to write, on ext2/3/4, XFS, Btrfs,
//    F2FS or tmpfs, whose every write goes through this kernel), and the
//    watch is held to the end of step 5 (FileIdentity::watch).
// 3. Make the staging file `.panel.cfg.new` in the panel folder anew
//    (FileSystem::create_new: exclusively, never through a link, made with
//    no rights for group and others and given the panel file's owner, group
//    and mode before its first byte): a leftover of a stopped run, or a
//    link planted there, loses the name and is never written through. The
//    producer writes the new content to it while it reads the panel file;
//    a producer may refuse (already installed, no titles section...).
//    The producer reads the file once, where it can: an install writes its new entry with
//    a blank for the two digits and puts the number in its place in the
//    staging file (WriteFile::fill_in, before step 4's flush) once it has
//    read every section; a removal reads ahead only to the end of the
//    window titles section and finds the install's mark on its pass.
// 4. Close the panel file (an open file cannot be replaced on Windows), take
//    the identity of the staging file from its handle (the file as
//    written) and close it, which flushes its bytes to the disk. Step 5
//    never starts before that flush has returned; the flushes of the
//    rewrites in hand overlap, and the file system groups them.
// 5. Replace the panel file by the staging file in one step
//    (FileSystem::replace), only while the staging name still leads to the
//    file as written and the panel file is still the file as read: its
//    identity, size and time, and, looked at right after the exchange of
//    names, its bytes by their checksum and (where the system tells it) no
//    other program still holding it open to write. Otherwise the exchange
//    is undone and another program's edit stands. The bytes are not read
//    again where the watch of step 2, asked right after the exchange,
//    still stands unbroken: nobody has opened the file to write since
//    before its first byte was read (a lease is broken by any opening to
//    write and any truncation, and is refused while a handle opened to
//    write before it is open), so its bytes are those the checksum was
//    taken of. Where no watch was granted (a handle open to write, a file
//    of another user without root, another file system, Windows) or it was
//    broken, the file is read again for its checksum, as it always was.
// 6. A panel file found under another letter case takes the name it was
//    asked for (a refusal loses nothing: it already holds the new content).
// 7. Flush the panel folder (FileSystem::flush_folder), so that the new
//    name (and the case rename) is on the disk before the outcome is told.
//
// What is on the disk when
// ------------------------
//
// The new content is on the disk when step 4 ends; the exchange and the
// removal of the staging name are on it when step 7 ends. Before step 7
// has ended a power cut leaves the panel file whole and old or whole and
// new (the only operation on a panel file's name is the exchange of step 5,
// and the content it brings was on the disk before it began); after it,
// and so whenever the outcome says Replaced, whole and new. Nothing else is
// flushed: a power cut may leave `.panel.cfg.new` behind, or bring back a
// name a rewrite removed, and the next rewrite in that folder deals with
// them as in step 3; a `tivak.tmp` left so goes with the next run (R6). The
// model of what reaches the disk when, and what it assumes of ext4 and
// NTFS: docs/reliability.md.
//
// Error handling
// --------------
//
// Every failure ends that file's rewrite with an outcome that names the file
// and the system's reason (file_failure); a rewrite never throws (but for
// running out of memory, which rewrite_all throws where the run reaches that
// file, after the files in hand are done), and one file's failure stops no
// other. What each failure leaves:
//
// - R1, R2 (the host folder not opened; the hold not taken in time):
//   nothing is touched; every rewrite of the run fails with the same reason
//   ("another run holds this host (tivak.tmp)"), without waiting again.
// - Step 1 (a folder on the panel's path below the scan root a link or no
//   folder): nothing is touched; the reason names the folder
//   ("aircraft/p: is a link; not followed").
// - Steps 2 to 4 (the panel file unreadable, read-only or not text; the
//   staging file not made, not written or not flushed; the window
//   definition file unreadable; a refusal): the panel file is left as it
//   was; the staging file is removed, or, where that fails, by the next
//   rewrite in that folder, and its leading dot keeps it out of every scan
//   meanwhile. A folder at the staging name is named as such ("the staging
//   name .panel.cfg.new is taken by a folder").
// - Step 5 (a read-only panel file, or one that another program changed,
//   replaced or appended to since it was read; a staging file that is no
//   longer the one written, or gone, which is reported as a change by
//   another program, never as the panel file's "no such file"): the panel
//   file is left as it is now, and the staging name is removed.
// - Step 6: the panel file already holds the new content under the name
//   found; step 7 follows.
// - Step 7: the panel file holds the new content, but it is not known to be
//   on the disk: the outcome is a FileError that says so, never Replaced.
// - A crash or a kill at any instant: the panel file holds its old or its
//   new content; a `.panel.cfg.new` left behind is dealt with by the next
//   rewrite in its folder. A power cut: whole old or whole new content until
//   step 7 has ended, whole new content after it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panelcfg/format/file_names.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/format/text_file.h"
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
  WindowFileHeader,  // install: a line of the window definition file starts a section, or its blocks are refused
};

// A notice of one rewrite: install's blocks whose section the panel lacks
// ("no [VCockpit01]: its lines were not added", added_lines.h) and gauges
// found nowhere the host looks (gauge_files.h); remove's added lines no
// longer there (added_lines.h).
enum class RewriteNoticeKind { SectionNotFound, GaugeNotFound, AddedLineGone };
struct RewriteNotice {
  RewriteNoticeKind kind = RewriteNoticeKind::SectionNotFound;
  std::string text;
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
  // Replaced: what the user must hear of the change besides, as the engine
  // decides it (RewriteNotice); the run of changes tells them with the rest
  // (change_run.h).
  std::vector<RewriteNotice> notices = {};
  // Install, replaced: the other windows of the window file's ident
  // (ident_notices, window_ident.h), where the rewrite's own pass over the
  // lines it wrote found them; else the file is to be read for them.
  std::optional<std::vector<std::string>> ident_notices = std::nullopt;
  bool replaced() const { return status == RewriteStatus::Replaced; }
};

// Where an install's new window may not show in the host, why:
// "window21: after a gap at 05, the host may not show it",
// "window64: past 63, the host may not show it", or both reasons joined by
// "and"; empty where nothing stands in its way (or nothing was installed).
std::string hidden_window_notice(const RewriteOutcome& outcome);

struct RewriteOptions {
  // The temporary file, the run's hold; relative paths are taken against
  // the current folder, whose folder is the host folder.
  std::string temp_path = kTempFileName;
  // How long a run waits for another process's run to let go of the
  // temporary file.
  std::chrono::milliseconds lock_wait{10000};
  // The window file found in the host (the default one, in any case): an
  // install from it reads it without following a link (read_window_body).
  // Empty when every window file is one the user named.
  std::string host_window_file = {};
  // The host's add-on roots (add_on_roots.h): a panel folder below one is
  // opened from it, no link followed below it, as one below the host is.
  std::vector<std::string> add_on_roots = {};
  // How many rewrites of a list may be in hand at once, each on a worker
  // thread (at most the file system's calls_at_once); 0 is that many, 1
  // rewrites on the calling thread alone.
  unsigned workers = 0;
  // The command a run is journaled as (journal.h: "install", "remove",
  // "Modify"), so that it can be undone; empty for none.
  std::string journal = {};
};

// Where a run keeps each panel file it replaces, before the replace: the
// run's journal (journal.h).
class KeptFiles {
 public:
  virtual ~KeptFiles() = default;
  // Keeps the panel file `name` of `folder` as read (`read_as`, with the
  // checksum of all its bytes) and the checksum of what replaces it
  // (`written`), under `path`; on the disk when it returns 0.
  virtual ErrorCode keep(platform::Folder& folder, const std::string& name, const std::string& path,
                         const platform::FileIdentity& read_as, const platform::FileIdentity& written,
                         std::size_t& entry) = 0;
  // The replace did not happen: the entry goes.
  virtual void drop(std::size_t entry) = 0;
};

// The frame a producer writes through (rewrite_frame.h).
struct RewriteFiles;

// Writes the new content; closes every file it read. Returns Replaced to
// have the staging file take the panel file's place (when no file
// operation failed), or the reason for refusing.
using Producer = std::function<RewriteStatus(RewriteFiles& files)>;

// --- The run below its verbs (rewrite_run.h) ---------------------------------

// The host folder and the run's hold on the temporary file (R1, R2, R6):
// taken once, by take(), and let go when this goes, the file removed first.
class RunHold {
 public:
  RunHold(FileSystem& fs, const RewriteOptions& options);
  ~RunHold();
  RunHold(const RunHold&) = delete;
  RunHold& operator=(const RunHold&) = delete;
  // Empty, or the reason the host folder could not be opened or the hold
  // not taken in time; asked again, the same answer without waiting.
  std::string take();
  // The host folder, once take() has opened it.
  platform::Folder* host() const { return host_.get(); }
  // The failure of every rewrite of a run whose take() failed.
  RewriteOutcome failed() const;

 private:
  FileSystem& fs_;
  const RewriteOptions& options_;
  std::unique_ptr<platform::Folder> host_;
  bool opened_ = false, tried_ = false;
  std::string host_failure_, failure_;
  ErrorCode code_ = 0;
  std::unique_ptr<platform::FileLock> hold_;
};

// Told on the calling thread, in the order of the list: the index of the
// file in the list and its outcome.
using OutcomeTold = std::function<void(std::size_t index, const RewriteOutcome& outcome)>;
// True once the user asked to stop; asked on the calling thread.
using CancelAsked = std::function<bool()>;
// The status's own text, for a refusal.
std::string refusal_text(RewriteStatus status);
// A file operation's failure as a reason: the file, then what went wrong
// ("panel.cfg is read-only", ".panel.cfg.new: File exists").
std::string file_failure(const FileSystem& fs, const std::string& file, ErrorCode code);

}  // namespace sembrix::panelcfg
