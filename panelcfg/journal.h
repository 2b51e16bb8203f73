// The journal of a host's runs, and their undo. Every run that journals
// (RewriteOptions::journal) keeps, for each panel file it replaces, the old
// file itself and what the run wrote, in a folder of its own below the
// host's journal folder (`tivak.journal`, file_names.h, beside the run's
// hold `tivak.tmp`, outside every scan root):
//
//   tivak.journal/NUMBER/run        what ran, and when
//   tivak.journal/NUMBER/N.old      the old panel file itself: a second name
//                                   made for it before the replace (a link,
//                                   not a copy; a copy that has reached the
//                                   disk where the panel file lies on another
//                                   file system than the host, as an add-on
//                                   root may)
//   tivak.journal/NUMBER/N.entry    which file it was (its path as the run
//                                   was given it), its size and checksum, and
//                                   the size and checksum of what the run
//                                   wrote
//   tivak.journal/NUMBER/kept       what the run kept (files, bytes), once
//                                   it ended: read by the next runs in
//                                   place of its entries
//   tivak.journal/NUMBER/undone     once the run is undone
//
// A file's entry and its old content are on the disk (both closed, the
// run's folder flushed) before its replace begins (rewrite.h, step 5), so
// whatever a power cut leaves, a panel file whose new content may be on the
// disk has its way back. A file whose entry cannot be made is not replaced
// ("cannot journal this file: REASON"); a run whose journal cannot be
// opened changes nothing. A journal folder is used only where it is a
// folder, no link, and (POSIX) belongs to the user running or to the host
// folder's owner and lets no one else write in it: another user who could
// change the journal could have an undo write what they chose.
//
// The oldest runs go, at the start of a run, while more than
// JournalBound::runs are kept or they hold more than JournalBound::bytes of
// old content (each run weighed by its `kept`, its files listed only where
// that is missing): each renamed gone-NUMBER in one step (no reader takes a
// run half removed), then removed beside the run's rewrites, its files on
// several threads; one that a run did not finish removing goes with the
// next run.
//
// Undo puts back the files of the newest run not yet undone, each through
// the same steps as a rewrite (the host's hold, the folder below the host
// by handle, the staging file flushed, the replace with its checks, the
// folder flushed): a panel file that holds exactly what the run wrote gets
// the old content back, byte for byte; one that holds the old content
// already is left so; any other was changed since that run and is left as
// it is. Undo journals nothing of its own: an undo after an undo takes back
// the run before.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panelcfg/rewrite.h"

namespace sembrix::panelcfg {

// How much the journal keeps: the newest runs, at most this many, holding
// at most this many bytes of old content.
struct JournalBound {
  std::size_t runs = 10;
  std::uint64_t bytes = 512ull << 20;
};

struct JournalEntry {
  std::string path;   // the panel file, as the run was given it
  std::string found;  // the name it was found under, where another letter case (the run renamed it)
  std::string kept;   // the old file's name in the run's folder
  std::uint64_t old_size = 0, old_checksum = 0;
  std::uint64_t new_size = 0, new_checksum = 0;
};

struct JournalRun {
  std::string name;       // its folder's name, a number that grows run by run
  std::string command;    // "install", "remove", "Modify"
  std::int64_t when = 0;  // seconds since 1970, UTC
  bool undone = false;
  std::vector<JournalEntry> entries;
  std::size_t unreadable = 0;  // entries that are not whole (a run stopped, a damaged journal)
  std::uint64_t bytes = 0;     // the old content it holds
  std::size_t files = 0;       // its entries, whole or not
};

// A run's time as it is shown: "2027-01-04 20:55 UTC".
std::string run_time_text(std::int64_t seconds);

// The journal of one run, written while it runs; keep() may be called from
// several workers at once.
class RunJournal final : public KeptFiles {
 public:
  // Opens the journal folder in `host` (made where missing, never through a
  // link, nor one that another user than the one running and the host
  // folder's owner may change: kOtherOwner) and makes the run's folder in it, after the oldest runs beyond
  // `bound` are removed. Empty, or the reason the run cannot be journaled.
  static std::string open(FileSystem& fs, platform::Folder& host, const std::string& command,
                          std::unique_ptr<RunJournal>& journal, const JournalBound& bound = {});
  RunJournal(FileSystem& fs, std::unique_ptr<platform::Folder> run_folder);
  // Writes the run's summary (what it kept, in files and bytes), which the
  // next run reads in place of its entries.
  ~RunJournal() override;

  // Keeps the panel file `name` in `folder`, the file as read (`read_as`,
  // with the checksum of all its bytes), and what replaces it (`written`,
  // with its checksum), under the path `path`; on the disk when it returns
  // 0. `entry` is the entry made, for drop().
  ErrorCode keep(platform::Folder& folder, const std::string& name, const std::string& path,
                 const platform::FileIdentity& read_as, const platform::FileIdentity& written,
                 std::size_t& entry) override;
  // The replace did not happen: the entry goes.
  void drop(std::size_t entry) override;

 private:
  FileSystem& fs_;
  std::unique_ptr<platform::Folder> folder_;
  // Puts the names made in the run's folder so far on the disk (its flush,
  // shared by the workers that wait for it at once).
  ErrorCode flush_names();
  // Removes the runs renamed `gone` in the journal folder `journal`, on a
  // thread of its own while the run goes on (joined when it ends).
  void remove_runs(std::unique_ptr<platform::Folder> journal, std::vector<std::string> gone);

  std::mutex mutex_;  // everything below
  std::size_t next_ = 1;
  std::map<std::size_t, std::uint64_t> sizes_;  // the old content of each entry kept
  std::uint64_t names_made_ = 0, names_flushed_ = 0;  // entries whose names were made, and flushed
  bool flushing_ = false;
  std::condition_variable flushed_;
  std::thread remover_;
};

// How much of each run journal_runs reads: its entries, or only their names
// (JournalRun::files; `entries` and `bytes` stay empty).
enum class JournalRead { Entries, Names };

// The runs the journal of `host` keeps, oldest first.
std::vector<JournalRun> journal_runs(FileSystem& fs, platform::Folder& host,
                                     JournalRead read = JournalRead::Entries);

// The newest run of that journal not yet undone, without reading its
// entries (`files` counts them by their names; `entries` stays empty): what
// an undo would take, to be named before it starts. False where there is
// none.
bool newest_run_to_undo(FileSystem& fs, platform::Folder& host, JournalRun& run);

struct UndoOutcome {
  enum class Status { PutBack, AsBefore, ChangedSince, Failed };
  Status status = Status::Failed;
  std::string path;
  std::string folder;  // the folder part of `path`
  std::string reason;  // empty when put back
};

// Undoes the newest run not yet undone, in the host of `options` (its
// temp_path's folder), under the run's hold. Empty, or the reason nothing
// could be undone ("nothing to undo", the hold, the journal); `run` is the
// run undone, `outcomes` one for each of its entries, in its order.
std::string undo_last_run(FileSystem& fs, const RewriteOptions& options, JournalRun& run,
                          std::vector<UndoOutcome>& outcomes);

// What undo_last_run would do, without writing anything or waiting for the
// hold: a unified diff of each file it would put back (the file as it is
// against the old content, named as it will be named) goes to `diff`, as
// the dry runs of install and remove print theirs (preview.h); the outcomes
// are the undo's, PutBack for a file it would put back.
std::string preview_undo(FileSystem& fs, const RewriteOptions& options, std::ostream& diff, JournalRun& run,
                         std::vector<UndoOutcome>& outcomes);

}  // namespace sembrix::panelcfg
