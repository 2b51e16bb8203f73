// A run of panel changes as the user hears it. The window's Modify (its
// selection) and a command of sembrix-cli (its folders, or --all) each hand
// their list of changes here (panel_changes, list_entry.h) and are told, in
// the list's order, one outcome for each change: what happened, from a
// small closed set; the mark the list shows for it afterwards; and the
// notices. What each outcome of a rewrite, a probe or a refusal means to
// the user is decided here alone; the front ends only show it.
//
// Notices: each has a kind and a text. A kind added here (a notice of an
// install's sections or gauges, of a run's journal, of an aircraft's
// titles) reaches both front ends through ChangeOutcome::notices without a
// change of their loops: sembrix-cli prints every notice's text after the
// folder's; the window heads the notices of each kind with a paragraph of
// their own, the one place it names a kind.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "panelcfg/list_entry.h"
#include "panelcfg/rewrite/preview.h"
#include "panelcfg/rewrite/rewrite_run.h"
#include "platform/process/elevation.h"

namespace sembrix::panelcfg {

// What happened to one change, as the user must hear it.
enum class ChangeResult {
  // The panel file took the change (a dry run: its diff was written).
  Changed,
  // The panel file holds what was asked, or what the user chose to keep:
  // the mark says it all; `reason` says which ("already installed", "not
  // installed", "has a window 'GPS' of its own").
  AlreadySo,
  // Not changed, on purpose, though it does not hold what was asked, for a
  // reason the user must hear (`reason`): a window of the title of the
  // panel's own stands where the window was to go in; a panel that --all
  // passes by because an alias's panel cannot be used, or because no
  // aircraft flies it.
  LeftAlone,
  // A folder named that is not one the list could show; `reason` says what
  // it is ("is not below aircraft", "is a link; not followed").
  Refused,
  // Could not be changed: `reason` says why, `for_rights` where only an
  // administrator could have changed it.
  Failed,
};

enum class NoticeKind {
  HiddenWindow,  // the host may not show the window installed (hidden_window_notice)
  SharedIdent,   // another window of the panel has the window file's ident (ident_notices)
  SharedPanel,   // other aircraft use the panel changed (shared_panel_notice)
  // A rewrite's own (RewriteNotice): a block's section the panel lacks, a
  // gauge found nowhere the host looks, a line the window added gone since.
  SectionNotFound,
  GaugeNotFound,
  AddedLineGone,
};

struct ChangeNotice {
  NoticeKind kind = NoticeKind::HiddenWindow;
  std::string text;
};

struct ChangeOutcome {
  // The change's place in the run's list, and the folder it is told of
  // (PanelChange::folder).
  std::size_t change = 0;
  std::string folder;
  // What the change was: the window in, or out.
  bool install = true;
  ChangeResult result = ChangeResult::Failed;
  std::string reason;  // empty where Changed
  bool for_rights = false;
  // The mark afterwards: whether the panel file holds a window of the title,
  // as the run made or found it; where it learnt nothing (a failure, a
  // refusal), the mark before.
  bool installed = false;
  std::vector<ChangeNotice> notices;
  // The change was not made, and not because there was nothing to do:
  // refused or failed.
  bool failed() const { return result == ChangeResult::Refused || result == ChangeResult::Failed; }
};

// Which way each change goes.
enum class ChangeDirection {
  ByMark,   // the window's Modify: a marked entry's window comes out, any other's goes in
  Install,  // every change puts the window in
  Remove,   // every change takes it out
};

// The user's answer about the windows of the title that are the panels' own
// (not installed from a window file).
enum class OwnWindows {
  // Not asked: a removal that finds only such a window fails with the
  // reason (RewriteStatus::OwnWindow).
  Refused,
  // Asked, and Yes (sembrix-cli's --force): such a window is removed too.
  Removed,
  // Asked, and No: the removals that the list knows to find one
  // (ListEntry::own) are not made (AlreadySo); a removal that finds one the
  // list did not know of fails as under Refused.
  Kept,
};

struct ChangeOptions {
  std::string title;
  // The window definition file of the installs; empty where there is none,
  // and the run then stops before its first install (ChangeRunEnd).
  std::string window_file;
  // The title on the window definition file's first line: a section that
  // begins with it was installed from that file (RemoveScope).
  std::string window_file_title;
  ChangeDirection direction = ChangeDirection::ByMark;
  OwnWindows own_windows = OwnWindows::Refused;
  // The folders were named one by one (a command's FOLDER...), not found by
  // a scan to need the change: each panel file is read before it is
  // rewritten, so that what needs no rewrite is told without one.
  bool named = false;
  // The changes are every listed entry that needs one (--all, or those an
  // aircraft's title picks): an alias whose panel cannot be used is passed
  // by (LeftAlone), not failed; so is a panel that no aircraft flies
  // (kUnusedReason), unless `unused_too`.
  bool every_listed = false;
  bool unused_too = false;
  // A dry run: each change is written to this as a diff, one after the
  // other, and no file is changed; a folder shown changed once, under any
  // name (folder_key), is already so the next time, as in the real run.
  std::ostream* preview = nullptr;
  // Where a dry run's diffs name their files from (diff_folder, preview.h),
  // so that patch applies them as printed: its heading goes before the
  // first diff, none where nothing is written.
  DiffFolder diff_folder;
  // The listed panel folders where a stopped run left a staging file
  // (ListEntry::staging_left), whether they are changed or not: the run
  // removes it once it holds the host (RewriteList::staging_left). A dry
  // run leaves them.
  std::vector<std::string> staging_left;
  // Tells a failure for lack of rights; none: no failure is one.
  const platform::Elevation* elevation = nullptr;
};

struct ChangeRunEnd {
  // How many outcomes were told: exactly the first that many changes.
  std::size_t told = 0;
  // The run reached an install without a window file, and stopped there.
  bool no_window_file = false;
};

// Told on the calling thread, in the order of the list.
using ChangeTold = std::function<void(const ChangeOutcome& outcome)>;

// Makes the changes `changes` (panel_changes of `entries`) through
// `rewrites`, the run's hold and workers: what needs a rewrite is rewritten
// several at once (RewriteRun::rewrite_all), everything else is settled on
// the calling thread before, and each outcome is told in the list's order.
// `cancelled` is asked before each file is handed out: after it, no file is
// handed out, the files in hand finish and are told, and so are the changes
// before them; the changes told are the first ones of the list.
ChangeRunEnd run_changes(RewriteRun& rewrites, const std::vector<ListEntry>& entries,
                         const std::vector<PanelChange>& changes, const ChangeOptions& options, const ChangeTold& told,
                         const CancelAsked& cancelled = {});

// The folders of the changes that would take out a window of the title that
// the list knows to be the panel's own (ListEntry::own), by the direction
// ByMark, each once, in the list's order: what the window asks about before
// it changes anything.
std::vector<std::string> own_window_folders(const std::vector<ListEntry>& entries,
                                            const std::vector<PanelChange>& changes);

}  // namespace sembrix::panelcfg
