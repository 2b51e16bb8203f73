// What a run of panel changes tells of each change, as both front ends show
// it: one table of the window's Modify, a command's folders and --all, the
// dry run, the answer about the panels' own windows, the stops.
#include "panelcfg/change_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "panelcfg/list_entry.h"
#include "platform/fs/testing/fault_file_system.h"
#include "platform/process/testing/recording_elevation.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_dir.h"

namespace sembrix::panelcfg {
namespace {

using sembrix::testing::native_path;

// The first line, less its slashes, is the title the tests pass as window_file_title. A panel
// section that begins with this line counts as installed from the file, which is what separates
// kInstalled from kOwn below.
constexpr const char* kWindowFile = "//Clock\r\nident=CLOCK\r\n";
// One window, numbered 00, so an install takes the next number and adds window01=Clock.
constexpr const char* kPlain = "[Window Titles]\r\nwindow00=Main\r\n\r\n[Window00]\r\nk=a\r\n";
constexpr const char* kInstalled =
    "[Window Titles]\r\nwindow00=Main\r\nwindow01=Clock\r\n\r\n[Window00]\r\nk=a\r\n\r\n[Window01]\r\n//Clock\r\n"
    "ident=CLOCK\r\n";
// The title is Clock here too, but the section begins with file=c.bmp and not with //Clock, so the
// window counts as the panel's own. A removal leaves it unless own_windows is Removed.
constexpr const char* kOwn =
    "[Window Titles]\r\nwindow00=Main\r\nwindow01=Clock\r\n\r\n[Window00]\r\nk=a\r\n\r\n[Window01]\r\nfile=c.bmp\r\n";
// The panel's own window of the title, and one installed after it.
constexpr const char* kBoth =
    "[Window Titles]\r\nwindow00=Clock\r\nwindow01=Clock\r\n\r\n[Window00]\r\nfile=c.bmp\r\n\r\n[Window01]\r\n"
    "//Clock\r\nident=CLOCK\r\n";
// The numbers jump from 00 to 05, so an install goes in as window06 and draws the notice about the
// gap at 01. There is no [Window00] section either, which the test of the rewrite's own notices
// relies on.
constexpr const char* kGap = "[Window Titles]\r\nwindow00=Main\r\nwindow05=Map\r\n";
// GPS already has the ident that kWindowFile brings, so an install here succeeds but is told with
// a SharedIdent notice.
constexpr const char* kIdent =
    "[Window Titles]\r\nwindow00=Main\r\nwindow01=GPS\r\n\r\n[Window00]\r\nk=a\r\n\r\n[Window01]\r\nident=CLOCK\r\n";
constexpr platform::ErrorCode kDenied = 4242;  // what the elevation below takes for lack of rights

// Keyed by folder; each value becomes that folder's panel.cfg. cub and j3 both lead to shared, so
// a change chosen through cub is told of aircraft/shared and names both as its other users. The
// alias of lost leads to a panel that does not exist, and bare has no titles section.
const std::map<std::string, std::string>& host_files() {
  static const std::map<std::string, std::string> files = {
      {"aircraft/plain", kPlain},
      {"aircraft/marked", kInstalled},
      {"aircraft/own", kOwn},
      {"aircraft/both", kBoth},
      {"aircraft/gap", kGap},
      {"aircraft/ident", kIdent},
      {"aircraft/shared", kPlain},
      {"aircraft/cub", "[fltsim]\r\nalias=shared\r\n"},
      {"aircraft/j3", "[fltsim]\r\nalias=shared\r\n"},
      {"aircraft/lost", "[fltsim]\r\nalias=gone\\panel\r\n"},
      {"aircraft/bare", "[Window00]\r\nk=a\r\n"},
  };
  return files;
}

// An outcome in one line: the folder, the result and its reason, " #" where
// the mark shows the window afterwards, and each notice with its kind.
std::string heard(const ChangeOutcome& outcome) {
  // Both tables are indexed by the enum's value, so their order must follow ChangeResult and
  // NoticeKind: LeftAlone is 2 and reads "left alone", AddedLineGone is 5 and reads "line gone".
  // An enumerator put in the middle shifts every text after it, and one added at the end needs an
  // entry here.
  static const char* const kResults[] = {"changed", "already so", "left alone", "refused", "failed"};
  static const char* const kKinds[] = {"hidden", "ident", "shared", "no section", "no gauge", "line gone"};
  std::string text = outcome.folder + " " + kResults[static_cast<int>(outcome.result)];
  if (!outcome.reason.empty()) text += ": " + outcome.reason;
  if (outcome.for_rights) text += " (rights)";
  if (outcome.installed) text += " #";
  // Notices are written in the order they were told, so the expected lines also pin that order:
  // hidden, ident, shared, then the rewrite's own.
  for (const ChangeNotice& notice : outcome.notices)
    text += std::string(" [") + kKinds[static_cast<int>(notice.kind)] + ": " + notice.text + "]";
  return text;
}

// The expected lines are written with forward slashes, while outcomes carry native paths. The
// lines are taken by value, so the const table of cases stays as it is.
std::vector<std::string> native(std::vector<std::string> lines) {
  for (std::string& line : lines) line = native_path(line);
  return lines;
}

TEST(ChangeRun, TellsEachChangeInTheListsOrderAsTheUserMustHearIt) {
  // This reason comes from the rewrite, not from the list. The outcome is a failure, so it keeps
  // the mark from before the run, and the expected lines end in " #".
  const std::string kOwnRefused = "window01 'Clock' is not one installed from a window file; left as it is";
  struct Case {
    const char* what;
    // What the user chose, in order: a listed folder, or "!" and a folder
    // named that is not below the scan root, or "?" and a folder named with
    // no window titles section (the command line's own entries).
    std::vector<std::string> chosen;
    // Called after the common options are set, so a case states just what differs, and may also
    // clear a default such as window_file.
    std::function<void(ChangeOptions&)> options;
    std::vector<std::string> told;
    std::size_t end_told;
    bool no_window_file = false;
    // Run after the list is made: another program's changes.
    std::function<void(sembrix::testing::TempDir&)> since = {};
    // 0 means that no fault is set up.
    platform::ErrorCode may_write_fails = 0;  // every call, with this code
    bool cancel_after_two = false;
  };
  // Members left out at the end of a case take their defaults. In the first case both is marked,
  // so its window is to come out: the installed window01 goes, the panel's own window00 stays,
  // title_left is set, and the line still ends in " #". lost is settled as failed without a
  // rewrite, yet it is told last because outcomes keep the list's order.
  const std::vector<Case> cases = {
      {"the window's Modify: each goes in or out by its mark",
       {"aircraft/plain", "aircraft/marked", "aircraft/both", "aircraft/gap", "aircraft/ident", "aircraft/cub",
        "aircraft/lost"},
       [](ChangeOptions&) {},
       {"aircraft/plain changed #", "aircraft/marked changed", "aircraft/both changed #",
        "aircraft/gap changed # [hidden: window06: after a gap at 01, the host may not show it]",
        "aircraft/ident changed # [ident: ident CLOCK is also window01 'GPS']",
        "aircraft/shared changed # [shared: shared with aircraft/cub, aircraft/j3]",
        "aircraft/lost failed: no panel file at gone\\panel"},
       7},
      {"a window of the panel's own, not asked about: the removal fails",
       {"aircraft/own", "aircraft/marked"},
       [](ChangeOptions&) {},
       {"aircraft/own failed: " + kOwnRefused + " #", "aircraft/marked changed"},
       2},
      {"a window of the panel's own, kept as the user answered",
       {"aircraft/own", "aircraft/marked"},
       [](ChangeOptions& o) { o.own_windows = OwnWindows::Kept; },
       {"aircraft/own already so: has a window 'Clock' of its own #", "aircraft/marked changed"},
       2},
      {"a window of the panel's own, removed as the user answered",
       {"aircraft/own", "aircraft/both"},
       [](ChangeOptions& o) { o.own_windows = OwnWindows::Removed; },
       {"aircraft/own changed", "aircraft/both changed #"},
       2},
      {"files changed by another program since the list was made",
       {"aircraft/plain", "aircraft/marked", "aircraft/ident"},
       [](ChangeOptions&) {},
       {"aircraft/plain already so: already installed #", "aircraft/marked already so: not installed",
        "aircraft/ident left alone: has a window 'Clock' of its own #"},
       3,
       false,
       [](sembrix::testing::TempDir& host) {
         // The direction is chosen from the mark in the list, but the rewrite decides again from
         // the file it reads. plain was unmarked, so an install is asked for and finds the window
         // already there.
         host.write("aircraft/plain/panel.cfg", kInstalled);
         // Marked in the list, so a removal is asked for and finds nothing to take out.
         host.write("aircraft/marked/panel.cfg", kPlain);
         // Unmarked in the list, so an install is asked for. It meets a window of the same title
         // that is the panel's own and leaves it alone, and the mark then shows that window.
         host.write("aircraft/ident/panel.cfg", kOwn);
       }},
      {"a command's folders, installed: each read first",
       {"aircraft/plain", "aircraft/marked", "!elsewhere/x", "aircraft/own", "?aircraft/bare"},
       [](ChangeOptions& o) {
         o.direction = ChangeDirection::Install;
         // With named set, the probe settles marked, own and bare without a rewrite. The folder
         // refused as named is settled earlier still, before its panel file is looked at.
         o.named = true;
       },
       {"aircraft/plain changed #", "aircraft/marked already so: already installed #",
        "elsewhere/x refused: is not below aircraft", "aircraft/own left alone: has a window 'Clock' of its own #",
        "aircraft/bare failed: no window titles section"},
       5},
      {"a command's folders, removed",
       {"aircraft/plain", "aircraft/own", "aircraft/lost"},
       [](ChangeOptions& o) {
         o.direction = ChangeDirection::Remove;
         // The probe settles plain, but it finds a window in own and lets the change through. The
         // rewrite then refuses it, as own_windows is still Refused.
         o.named = true;
       },
       {"aircraft/plain already so: not installed", "aircraft/own failed: " + kOwnRefused + " #",
        "aircraft/lost failed: no panel file at gone\\panel"},
       3},
      {"--all passes by an alias whose panel cannot be used",
       {"aircraft/plain", "aircraft/lost"},
       [](ChangeOptions& o) {
         o.direction = ChangeDirection::Install;
         // This flag alone turns the unusable alias from failed, as in the case before, into left
         // alone.
         o.every_listed = true;
       },
       {"aircraft/plain changed #", "aircraft/lost left alone: no panel file at gone\\panel"},
       2},
      {"--all passes by a panel no aircraft flies, and a Modify changes it",
       {"aircraft/plain", "aircraft/unused"},
       [](ChangeOptions& o) {
         o.direction = ChangeDirection::Install;
         o.every_listed = true;
       },
       {"aircraft/plain changed #", "aircraft/unused left alone: no aircraft flies it"},
       2},
      {"--all with the unused panels too",
       {"aircraft/unused"},
       [](ChangeOptions& o) {
         o.direction = ChangeDirection::Install;
         o.every_listed = true;
         // Skips the check of whether an aircraft uses the panel, which would otherwise leave this
         // folder alone as in the case above.
         o.unused_too = true;
       },
       {"aircraft/unused changed #"},
       1},
      {"the window's Modify changes a panel no aircraft flies: the user chose it",
       {"aircraft/unused"},
       [](ChangeOptions&) {},
       {"aircraft/unused changed #"},
       1},
      {"no window file: the run stops before the first install",
       {"aircraft/lost", "aircraft/marked", "aircraft/plain", "aircraft/gap"},
       [](ChangeOptions& o) { o.window_file.clear(); },
       {"aircraft/lost failed: no panel file at gone\\panel", "aircraft/marked changed"},
       2,
       true},
      {"refused for lack of rights: said plainly",
       {"aircraft/plain"},
       [](ChangeOptions&) {},
       {"aircraft/plain failed: " + std::string(platform::kAdministratorReason) + " (rights)"},
       1,
       false,
       {},
       kDenied},
      {"another failure keeps the system's reason",
       {"aircraft/plain"},
       [](ChangeOptions&) {},
       {"aircraft/plain failed: panel.cfg is read-only"},
       1,
       false,
       {},
       platform::kReadOnly},
      {"cancelled: the changes told are the first of the list",
       {"aircraft/lost", "aircraft/plain", "aircraft/gap", "aircraft/marked"},
       [](ChangeOptions&) {},
       {"aircraft/lost failed: no panel file at gone\\panel", "aircraft/plain changed #"},
       2,
       false,
       {},
       0,
       true},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The runs rewrite panel files, so each case starts from a fresh host folder.
    sembrix::testing::TempDir host;
    host.write("tivak.cfg", kWindowFile);
    for (const auto& [folder, content] : host_files()) host.write(folder + "/panel.cfg", content);
    // A panel file in the aircraft folder itself, which no variant selects.
    host.write("aircraft/unused/aircraft.cfg", "[fltsim.0]\r\ntitle=Unused\r\npanel=\r\n");
    // The aircraft.cfg beside it has an empty panel= line, so the entry is listed with `used`
    // false. It is kept out of host_files because it needs that second file.
    host.write("aircraft/unused/panel.cfg", kPlain);
    // The paths in the options and the scan roots are relative, so they resolve against the host
    // folder. Declared after host, this object is destroyed before it.
    const sembrix::testing::CurrentFolder in_host(host.path());
    // Several files in hand at once, told in order all the same.
    platform::FaultFileSystem fs(platform::native_file_system(), platform::FaultCalls::AsTarget);
    // Set before the scan, so the fault is in force both while the list is made and during the
    // run.
    if (c.may_write_fails != 0) fs.fail(platform::FsOp::MayWrite, 0, c.may_write_fails);
    std::vector<ListEntry> entries;
    list_panels(
        fs, {"aircraft"}, {}, "Clock", [&](ListEntry entry) { entries.push_back(std::move(entry)); }, {}, "Clock");
    // Must come after the scan: the case depends on marks that no longer match the files.
    if (c.since) c.since(host);

    std::vector<Choice> choices;
    for (const std::string& chosen : c.chosen) {
      Choice choice;
      // Such a choice keeps no entry, just a folder and a reason. refused_as_named is what makes
      // the outcome Refused and not Failed.
      if (chosen[0] == '!') {
        choice.folder = native_path(chosen.substr(1));
        choice.reason = "is not below aircraft";
        choice.refused_as_named = true;
      } else if (chosen[0] == '?') {
        // Choices hold indexes, not pointers, so growing the vector here leaves the earlier
        // choices valid.
        entries.push_back(folder_entry(fs, {"aircraft"}, {}, "aircraft", native_path(chosen.substr(1)), "Clock"));
        choice.entry = entries.size() - 1;
      } else {
        // Looked up by folder, so a case need not know the order in which the scan lists entries.
        for (std::size_t i = 0; i < entries.size(); ++i)
          if (entries[i].folder == native_path(chosen)) choice.entry = i;
        ASSERT_NE(choice.entry, Choice::kNoEntry) << chosen;
      }
      choices.push_back(choice);
    }
    ChangeOptions options;
    options.title = "Clock";
    options.window_file = "tivak.cfg";
    options.window_file_title = "Clock";
    const platform::RecordingElevation elevation(kDenied);
    // Two things must hold before a failure is told as one of rights: the rewrite ends in
    // FileError, and this object takes its code for lack of rights. kDenied passes, while
    // kReadOnly keeps the system's own reason.
    options.elevation = &elevation;
    c.options(options);
    RewriteOptions rewrite_options;
    // The same path as options.window_file, so when the run reads the window's ident itself, it
    // does so without following links.
    rewrite_options.host_window_file = "tivak.cfg";
    // One file in hand at a time, so that a cancel stops at one place.
    if (c.cancel_after_two) rewrite_options.workers = 1;
    RewriteRun rewrites(fs, rewrite_options);

    std::vector<std::string> told;
    const std::vector<PanelChange> changes = panel_changes(entries, choices);
    // In the cancelled case lost is settled at once and plain, gap and marked are queued. When
    // plain finishes, lost is told first and then plain, which makes two. The next question about
    // cancelling is answered yes, so gap and marked are not handed out and the run ends with told
    // at 2.
    const ChangeRunEnd end = run_changes(
        rewrites, entries, changes, options,
        [&](const ChangeOutcome& outcome) {
          // Checked before the line is added, so outcome n must belong to change n. This catches a
          // skipped, repeated or early outcome even when several files are in hand.
          EXPECT_EQ(outcome.change, told.size());
          EXPECT_EQ(outcome.folder, changes[outcome.change].folder);
          told.push_back(heard(outcome));
        },
        [&] { return c.cancel_after_two && told.size() >= 2; });
    EXPECT_EQ(told, native(c.told));
    EXPECT_EQ(end.told, c.end_told);
    // In the case without a window file, lost is settled before the file is needed and marked is a
    // removal, which needs none. plain is the first install, so the loop stops there and gap is
    // not reached.
    EXPECT_EQ(end.no_window_file, c.no_window_file);
    // The files not told of are as they were, and so are those told of as
    // not changed.
    for (const auto& [folder, content] : host_files()) {
      bool changed = false;
      // A match at position 0 means the told line starts with this folder and " changed". A change
      // chosen through cub therefore counts for shared, and cub's own file must still be as
      // written.
      for (const std::string& line : told) changed |= line.rfind(native_path(folder) + " changed", 0) == 0;
      // Cases with `since` are left out, because there the other program's writes already differ
      // from host_files.
      if (!changed && !c.since) {
        EXPECT_EQ(host.read(folder + "/panel.cfg"), content) << folder;
      }
    }
  }
}

// A dry run writes each change as a diff, one after the other, and changes
// no file; a folder shown changed once is already so the next time.
TEST(ChangeRun, ADryRunShowsEachChangeOnceAndChangesNothing) {
  sembrix::testing::TempDir host;
  host.write("tivak.cfg", kWindowFile);
  host.write("aircraft/plain/panel.cfg", kPlain);
  const sembrix::testing::CurrentFolder in_host(host.path());
  FileSystem& fs = platform::native_file_system();
  const std::string plain = native_path("aircraft/plain");
  // One folder listed twice gives two changes for the same panel, as when a command names a folder
  // twice.
  const std::vector<ListEntry> entries = {folder_entry(fs, {"aircraft"}, {}, "aircraft", plain, "Clock"),
                                          folder_entry(fs, {"aircraft"}, {}, "aircraft", plain, "Clock")};
  std::ostringstream diff;
  ChangeOptions options;
  options.title = options.window_file_title = "Clock";
  options.window_file = "tivak.cfg";
  options.direction = ChangeDirection::Install;
  // The second outcome depends on this: the probe runs just for named folders, and it counts a
  // folder already previewed as installed. Without it the unchanged file would be previewed a
  // second time.
  options.named = true;
  options.preview = &diff;
  RewriteRun rewrites(fs, {});
  std::vector<std::string> told;
  run_changes(rewrites, entries, panel_changes(entries, std::vector<std::size_t>{0, 1}), options,
              [&](const ChangeOutcome& outcome) { told.push_back(heard(outcome)); });
  EXPECT_EQ(told, (std::vector<std::string>{plain + " changed #", plain + " already so: already installed #"}));
  EXPECT_NE(diff.str().find("+window01=Clock"), std::string::npos) << diff.str();
  EXPECT_EQ(host.read("aircraft/plain/panel.cfg"), kPlain);
  EXPECT_FALSE(host.exists("tivak.tmp"));
}

// A rewrite's own notices (a window file's blocks, its gauges) are told
// with their kinds, after the run's, in the install and in the removal.
TEST(ChangeRun, TellsTheRewritesOwnNoticesWithTheirKinds) {
  sembrix::testing::TempDir host;
  // Besides its own window the file carries lines for two other sections. Neither panel has
  // [VCockpit01], and only plain has [Window00], so the two panels draw different notices.
  host.write("tivak.cfg", "//Clock\r\n+[Window00]\r\ngauge**=clock!icon\r\n+[VCockpit01]\r\nk=1\r\n");
  host.write("aircraft/plain/panel.cfg", kPlain);
  host.write("aircraft/gap/panel.cfg", kGap);
  host.write("aircraft/gap/clock.gau", "g");
  const sembrix::testing::CurrentFolder in_host(host.path());
  FileSystem& fs = platform::native_file_system();
  std::vector<ListEntry> entries;
  list_panels(
      fs, {"aircraft"}, {}, "Clock", [&](ListEntry entry) { entries.push_back(std::move(entry)); }, {}, "Clock");
  ChangeOptions options;
  options.title = options.window_file_title = "Clock";
  options.window_file = "tivak.cfg";
  // Called twice with the same choices. The first call installs and the second removes, because
  // the marks have changed in between.
  auto run = [&] {
    RewriteRun rewrites(fs, {});
    std::vector<std::string> told;
    run_changes(rewrites, entries, panel_changes(entries, std::vector<std::size_t>{0, 1}), options,
                [&](const ChangeOutcome& outcome) {
                  // Indexing entries by outcome.change works because choices 0 and 1 give one
                  // change each, in that order. Updating a mark during the run turns no later
                  // change round: every direction is settled before the first outcome is told.
                  entries[outcome.change].installed = outcome.installed;
                  told.push_back(heard(outcome));
                });
    return told;
  };
  const std::string no_vc = " [no section: no [VCockpit01]: its lines were not added]";
  // gap's panel has no [Window00] either; its gauge stands in its folder.
  EXPECT_EQ(run(),
            native({"aircraft/gap changed # [hidden: window06: after a gap at 01, the host may not show it] "
                    "[no section: no [Window00]: its lines were not added]" +
                        no_vc,
                    "aircraft/plain changed #" + no_vc +
                        " [no gauge: gauge clock!icon: no clock.gau, clock.dll, clock.cab or clock folder in the "
                        "panel folder or in Gauges: the window shows empty]"}));
  // The installed section records that gauge00=clock!icon was added to [Window00], but that
  // section holds just k=a. The removal still goes through and tells of the missing line. gap
  // keeps the file the first run wrote, so its removal has nothing to report.
  host.write("aircraft/plain/panel.cfg",
             "[Window Titles]\r\nwindow00=Main\r\nwindow01=Clock\r\n\r\n[Window00]\r\nk=a\r\n"
             "\r\n[Window01]\r\n//Clock\r\n//+[Window00] gauge00=clock!icon\r\n");
  EXPECT_EQ(run(), native({"aircraft/gap changed",
                           "aircraft/plain changed [line gone: [Window00]: gauge00=clock!icon is no longer there; "
                           "nothing taken out for it]"}));
}

// The window asks about the panels' own windows before anything is read:
// the list knows them.
TEST(ChangeRun, TheListKnowsWhichMarkedWindowsAreThePanelsOwn) {
  sembrix::testing::TempDir host;
  for (const auto& [folder, content] : host_files()) host.write(folder + "/panel.cfg", content);
  // j3 now leads to own's panel, so two listed aircraft share one window of the panel's own. The
  // folder must still be named once.
  host.write("aircraft/j3/panel.cfg", "[fltsim]\r\nalias=own\r\n");
  const sembrix::testing::CurrentFolder in_host(host.path());
  // No fault is set; it serves here to count calls.
  platform::FaultFileSystem fs(platform::native_file_system());
  std::vector<ListEntry> entries;
  list_panels(
      fs, {"aircraft"}, {}, "Clock", [&](ListEntry entry) { entries.push_back(std::move(entry)); }, {}, "Clock");
  std::vector<std::size_t> all(entries.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  // Forgets the calls the scan made, so the count below covers just the steps after it.
  fs.reset_counts();
  const std::vector<PanelChange> changes = panel_changes(entries, all);
  // plain has no such window, marked and both hold one installed from the file, and lost is
  // refused, so own is left.
  EXPECT_EQ(own_window_folders(entries, changes), native({"aircraft/own"}));
  EXPECT_EQ(fs.calls(platform::FsOp::Open), 0);
  // Listed without the window file's title, nothing is known to be the
  // panels' own.
  entries.clear();
  list_panels(fs, {"aircraft"}, {}, "Clock", [&](ListEntry entry) { entries.push_back(std::move(entry)); });
  // The indexes in `all` still fit, since the second scan lists the same folders.
  EXPECT_EQ(own_window_folders(entries, panel_changes(entries, all)), std::vector<std::string>{});
}

}  // namespace
}  // namespace sembrix::panelcfg
