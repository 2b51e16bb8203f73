// The verbs of the engine over the rewrite frame (rewrite.h) and the
// producers of install and remove: a run of rewrites from one host folder,
// and one install or removal on its own. The calling sequence they follow
// is written at the top of rewrite.h.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panelcfg/rewrite/rewrite.h"

namespace sembrix::panelcfg {

struct WindowBody;
class RunJournal;
class GaugeFiles;

// One file of a run's list: its panel file, and whether the window goes in
// or out.
struct RewriteJob {
  std::string path;
  bool install = true;
};

// A run's list of files, and what goes in or out of each.
struct RewriteList {
  std::vector<RewriteJob> files;
  std::string title;
  std::string window_file;  // the installs'
  RemoveScope scope;        // the removals'
  // Panel folders where a stopped run left a staging file
  // (ListEntry::staging_left): once the run holds the host, and before any
  // rewrite, every staging name there (file_names.h) is removed as a name,
  // whatever stands at it but a folder, never what a link leads to, whether
  // the run rewrites that folder or not.
  std::vector<std::string> staging_left = {};
};

// A run of rewrites made from one current folder, as one command over many
// panel files makes them: the temporary file is held from the first rewrite
// (or from hold()) until the run ends, so no other process's run comes
// between two of the run's rewrites, and a window definition file is read
// once for all the installs that use it. The calling sequence at the top
// of rewrite.h says what each call does when.
class RewriteRun {
 public:
  explicit RewriteRun(FileSystem& fs, RewriteOptions options = {});
  ~RewriteRun();
  RewriteRun(const RewriteRun&) = delete;
  RewriteRun& operator=(const RewriteRun&) = delete;

  // Takes the temporary file, waiting as long as the options say; empty, or
  // the reason it could not be taken. A run that could not take it does not
  // wait again: each of its rewrites then fails with that reason. The run's
  // journal, where the options ask for one, is opened before its first
  // rewrite; a run that cannot journal fails every rewrite with the reason.
  std::string hold();
  // One file, on the calling thread.
  RewriteOutcome install(const std::string& path, std::string_view title, const std::string& window_file);
  RewriteOutcome remove(const std::string& path, std::string_view title, const RemoveScope& scope = {});

  // Rewrites the files of the list, several at once (R3 to R5 above), and
  // returns how many outcomes were told: the files done are exactly the
  // first that many of the list.
  std::size_t rewrite_all(const RewriteList& list, const OutcomeTold& told, const CancelAsked& cancelled = {});

  // The file system and the options the run was made with.
  FileSystem& file_system() const { return fs_; }
  const RewriteOptions& options() const { return options_; }

 private:
  // Removes the staging names left in the folders (RewriteList::staging_left),
  // with the host held.
  void remove_staging_left(const std::vector<std::string>& folders);
  // The refusal that every install of the window file gets, if any; reads
  // the window file once.
  std::optional<RewriteOutcome> before_install(std::string_view title, const std::string& window_file);
  // The hold, then the journal: empty, or why no rewrite of the run may go on.
  std::string ready();
  // The refusal of every rewrite of a run that cannot be held or journaled.
  RewriteOutcome failed() const;
  FileSystem& fs_;
  RewriteOptions options_;
  RunHold hold_;
  std::unique_ptr<WindowBody> body_;
  std::unique_ptr<RunJournal> journal_;
  bool journal_tried_ = false;
  std::string journal_failure_;
  // The gauges the window file names that the host's Gauges folder lacks.
  std::unique_ptr<GaugeFiles> gauges_;
};

// Adds a window entry for `title` to the window titles section, numbered one
// above the highest entry number there, and appends the window section with
// the lines of the window definition file as its body.
RewriteOutcome install_window(FileSystem& fs, const std::string& path, std::string_view title,
                              const std::string& window_file, const RewriteOptions& options = {});

// Removes the window entry of `title` and the window section of its number,
// and lowers by one every window entry and window section header numbered
// above it. The window taken out is the first of the title installed from
// a window file; where only windows of the panel's own have the title, the
// file is left as it is (OwnWindow) unless the scope says `force`, and the
// first of them goes.
RewriteOutcome remove_window(FileSystem& fs, const std::string& path, std::string_view title,
                             const RewriteOptions& options = {}, const RemoveScope& scope = {});

}  // namespace sembrix::panelcfg
