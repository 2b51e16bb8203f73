/*
 * Runs installs and removals of a window over panel files from one host folder, alone or as a
 * list. A call first takes the hold on the host and opens the journal where one is asked for, then
 * picks the producer for its direction and gives it to rewrite_panel_in, which does the file's
 * work. What the rewrites share, the hold, the journal, the window body and its gauges, lives in
 * the run and is settled on the calling thread before a list goes to its workers.
 */
#include "panelcfg/rewrite/rewrite_run.h"

#include <algorithm>

#include "panelcfg/host/gauge_files.h"
#include "panelcfg/rewrite/install.h"
#include "panelcfg/rewrite/journal.h"
#include "panelcfg/files/panel_file.h"
#include "panelcfg/rewrite/remove.h"
#include "panelcfg/rewrite/rewrite_frame.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/files/scan_root.h"
#include "panelcfg/host/window_file.h"

namespace sembrix::panelcfg {

// The hold is built from the members, not from the parameter, which has been moved from by then;
// fs_ and options_ must therefore stay declared before hold_.
RewriteRun::RewriteRun(FileSystem& fs, RewriteOptions options)
    : fs_(fs), options_(std::move(options)), hold_(fs_, options_) {}

// Defined here, where WindowBody, RunJournal and GaugeFiles are complete: the unique_ptr members
// cannot delete the types that the header only declares.
RewriteRun::~RewriteRun() = default;

std::string RewriteRun::hold() { return hold_.take(); }

std::string RewriteRun::ready() {
  if (std::string failure = hold_.take(); !failure.empty()) return failure;
  // One try for the whole run: a failure is kept in journal_failure_ and returned by later calls
  // too, so no later rewrite goes ahead unjournaled.
  if (!options_.journal.empty() && !journal_tried_) {
    journal_tried_ = true;
    if (std::string failure = RunJournal::open(fs_, *hold_.host(), options_.journal, journal_); !failure.empty())
      journal_failure_ = "cannot journal this run, so it changes nothing: " + failure;
  }
  return journal_failure_;
}

// Meant for after ready() has returned a reason: an empty journal_failure_ is taken to mean that
// the hold failed.
RewriteOutcome RewriteRun::failed() const {
  if (journal_failure_.empty()) return hold_.failed();
  return {RewriteStatus::FileError, journal_failure_};
}

std::optional<RewriteOutcome> RewriteRun::before_install(std::string_view title, const std::string& window_file) {
  // Checked before ready(), so a title that cannot be used does not take the temporary file.
  if (!title_fits_one_line(title)) {
    return RewriteOutcome{RewriteStatus::TitleNotOneLine, refusal_text(RewriteStatus::TitleNotOneLine)};
  }
  if (!ready().empty()) return failed();
  // Only the last window file is kept: installs from A, A, B read twice, from A, B, A three times.
  // The gauges are replaced with the body, so both belong to the same file.
  if (!body_ || body_->file != window_file) {
    const platform::Links links =
        window_file == options_.host_window_file ? platform::Links::NotFollowed : platform::Links::Followed;
    body_ = std::make_unique<WindowBody>(read_window_body(fs_, window_file, links));
    gauges_ = std::make_unique<GaugeFiles>(gauges_named(*body_), hold_.host());
  }
  // Refused before any file is touched: the window's section would end at
  // that line, and a removal would leave the rest behind.
  if (body_->refused()) return window_file_header(*body_);
  return std::nullopt;
}

RewriteOutcome RewriteRun::install(const std::string& path, std::string_view title, const std::string& window_file) {
  if (std::optional<RewriteOutcome> refused = before_install(title, window_file)) return *refused;
  return rewrite_panel_in(fs_, *hold_.host(), path, options_, install_producer(title, *body_, gauges_.get()), nullptr,
                          journal_.get());
}

RewriteOutcome RewriteRun::remove(const std::string& path, std::string_view title, const RemoveScope& scope) {
  if (!ready().empty()) return failed();
  return rewrite_panel_in(fs_, *hold_.host(), path, options_, remove_producer(title, scope), nullptr, journal_.get());
}

void RewriteRun::remove_staging_left(const std::vector<std::string>& folders) {
  std::string host_path, temp_name;
  split_path(options_.temp_path, host_path, temp_name);
  for (const std::string& folder : folders) {
    std::unique_ptr<platform::Folder> opened;
    // A folder that cannot be opened is passed over, and the run goes on.
    if (open_below_host(fs_, *hold_.host(), host_path.empty() ? "." : host_path, folder, opened,
                        options_.add_on_roots) != 0)
      continue;
    for (const char* name : kStagingNames) {
      platform::NameKind kind = platform::NameKind::Folder;
      // What cannot be removed (a read-only file) stays, as a leftover that
      // the rewrite there would make anew.
      if (opened->look(name, kind) == 0 && kind != platform::NameKind::Folder) (void)opened->remove(name);
    }
  }
}

std::size_t RewriteRun::rewrite_all(const RewriteList& list, const OutcomeTold& told, const CancelAsked& cancelled) {
  // No other run of ours can be writing beside these panel files while this
  // one holds the host: what stands at a staging name was left by one that
  // was stopped.
  if (!list.staging_left.empty() && hold().empty()) remove_staging_left(list.staging_left);
  // Comes after the cleanup, so a list with no files still clears its staging names, but reads no
  // window file and opens no journal.
  if (list.files.empty()) return 0;
  // What every install, and every removal, of the list comes to before any
  // file is touched: read once, here, on the calling thread.
  std::optional<RewriteOutcome> install_refused, remove_refused;
  Producer install, remove;
  // A list of removals alone never reads the window file.
  const bool any_install =
      std::any_of(list.files.begin(), list.files.end(), [](const RewriteJob& job) { return job.install; });
  if (any_install) {
    install_refused = before_install(list.title, list.window_file);
    if (!install_refused) install = install_producer(list.title, *body_, gauges_.get());
  }
  // Asked apart from install_refused: with two installs and one removal, a refused window file
  // fails the two and the removal still goes ahead.
  if (!ready().empty()) {
    remove_refused = failed();
  } else {
    remove = remove_producer(list.title, list.scope);
  }
  // Captures locals by reference and may run on several workers at once, so it must only read
  // them, and must not be called after rewrite_in_order returns.
  const RewriteOne rewrite = [&](std::size_t index, const Claim* claim) {
    const RewriteJob& job = list.files[index];
    const std::optional<RewriteOutcome>& refused = job.install ? install_refused : remove_refused;
    // A refusal is given per file, so each index handed out still has an outcome to tell.
    if (refused) return *refused;
    return rewrite_panel_in(fs_, *hold_.host(), job.path, options_, job.install ? install : remove, claim,
                            journal_.get());
  };
  return rewrite_in_order(fs_, options_, list.files.size(), rewrite, told, cancelled);
}

// The run ends with the call and lets go of the host, so another process may come between two such
// calls.
RewriteOutcome install_window(FileSystem& fs, const std::string& path, std::string_view title,
                              const std::string& window_file, const RewriteOptions& options) {
  RewriteRun run(fs, options);
  return run.install(path, title, window_file);
}

RewriteOutcome remove_window(FileSystem& fs, const std::string& path, std::string_view title,
                             const RewriteOptions& options, const RemoveScope& scope) {
  RewriteRun run(fs, options);
  return run.remove(path, title, scope);
}

}  // namespace sembrix::panelcfg
