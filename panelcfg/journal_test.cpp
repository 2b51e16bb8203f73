// The journal of runs and their undo: every file back byte for byte, a
// file changed since left as it is, a run that cannot journal changing
// nothing, and a journal that holds junk or names what it must not.
#include "panelcfg/journal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "panelcfg/panelcfg.h"
#include "tests/support/held_open.h"
#include "tests/support/panel_files.h"

namespace sembrix::panelcfg {
namespace {

using test::join_lines;

FileSystem& native() { return platform::native_file_system(); }

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

RewriteOptions journaled(const test::Host& host, const std::string& command) {
  RewriteOptions options{host.temp()};
  options.journal = command;
  return options;
}

// Runs of several files, journaled, then undone one after the other: each
// undo gives every file back exactly as it was before that run (the
// removal's extra empty line, a UTF-16 file, a last line without an end),
// the next undo the run before, and then there is nothing to undo.
TEST(Journal, EachUndoGivesBackTheFilesOfTheRunBeforeItByteForByte) {
  test::Host host;
  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  const std::string plain = "[Window Titles]\r\nwindow00=Main\r\n\r\n[Window00]\r\na";
  host.dir.write("aircraft/a/panel.cfg", plain);
  host.dir.write("aircraft/b/panel.cfg", test::utf16_file_of(join_lines({"[Window Titles]", "window00=Main"})));
  const std::vector<std::string> folders = {"aircraft/a", "aircraft/b"};
  auto contents = [&] {
    std::vector<std::string> now;
    for (const std::string& folder : folders) now.push_back(host.dir.read(folder + "/panel.cfg"));
    return now;
  };
  auto run = [&](bool install) {
    RewriteRun rewrites(native(), journaled(host, install ? "install" : "remove"));
    RewriteList list{{}, "Clock", host.window_file(), {}};
    for (const std::string& folder : folders) list.files.push_back({host.panel(folder), install});
    rewrites.rewrite_all(list, [](std::size_t, const RewriteOutcome& got) { EXPECT_TRUE(got.replaced()) << got.reason; });
  };
  const std::vector<std::string> before = contents();
  run(true);
  const std::vector<std::string> installed = contents();
  run(false);
  ASSERT_NE(contents(), installed);
  for (const std::vector<std::string>* expected : {&installed, &before}) {
    JournalRun undone;
    std::vector<UndoOutcome> outcomes;
    ASSERT_EQ(undo_last_run(native(), {host.temp()}, undone, outcomes), "");
    ASSERT_EQ(outcomes.size(), folders.size());
    for (const UndoOutcome& outcome : outcomes) EXPECT_EQ(outcome.status, UndoOutcome::Status::PutBack) << outcome.reason;
    EXPECT_EQ(contents(), *expected);
  }
  JournalRun undone;
  std::vector<UndoOutcome> outcomes;
  EXPECT_EQ(undo_last_run(native(), {host.temp()}, undone, outcomes), "nothing to undo (no run in tivak.journal)");
  EXPECT_EQ(contents(), before);
  // The runs are kept, marked undone, with what they did.
  platform::FileSystem& fs = native();
  std::unique_ptr<platform::Folder> folder;
  ASSERT_EQ(fs.open_folder(host.dir.path(), folder), 0);
  const std::vector<JournalRun> runs = journal_runs(fs, *folder);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].command, "install");
  EXPECT_EQ(runs[1].command, "remove");
  for (const JournalRun& kept : runs) {
    EXPECT_TRUE(kept.undone);
    EXPECT_EQ(kept.entries.size(), 2u);
    EXPECT_GT(kept.when, 0);
  }
}

// A file another program changed after the run is left as it is, with the
// reason, and the others are put back (past a staging file a stopped run
// left); one that holds its old content already (the run stopped before its
// replace reached it) is left so.
TEST(Journal, AFileChangedSinceTheRunIsLeftAsItIs) {
  test::Host host;
  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  const std::string plain = join_lines({"[Window Titles]", "window00=Main", "", "[Window00]", "a"});
  for (const char* folder : {"aircraft/a", "aircraft/b", "aircraft/c"}) host.dir.write(std::string(folder) + "/panel.cfg", plain);
  {
    RewriteRun run(native(), journaled(host, "install"));
    for (const char* folder : {"aircraft/a", "aircraft/b", "aircraft/c"})
      ASSERT_TRUE(run.install(host.panel(folder), "Clock", host.window_file()).replaced());
  }
  host.dir.write("aircraft/b/panel.cfg", "edited");
  host.dir.write("aircraft/c/panel.cfg", plain);
  // A staging file that a stopped run or undo left beside a file does not
  // stand in the undo's way.
  host.dir.write("aircraft/a/.panel.cfg.new", "left by a run that was stopped");
  JournalRun undone;
  std::vector<UndoOutcome> outcomes;
  ASSERT_EQ(undo_last_run(native(), {host.temp()}, undone, outcomes), "");
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].status, UndoOutcome::Status::PutBack);
  EXPECT_EQ(outcomes[1].status, UndoOutcome::Status::ChangedSince);
  EXPECT_EQ(outcomes[1].reason, "changed since that run; left as it is");
  EXPECT_EQ(outcomes[2].status, UndoOutcome::Status::AsBefore);
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), plain);
  EXPECT_FALSE(host.dir.exists("aircraft/a/.panel.cfg.new"));
  EXPECT_EQ(host.dir.read("aircraft/b/panel.cfg"), "edited");
  EXPECT_EQ(host.dir.read("aircraft/c/panel.cfg"), plain);
}

// A run whose journal cannot be made (something else at its name) changes
// nothing, and says why.
TEST(Journal, ARunThatCannotJournalChangesNothing) {
  test::Host host;
  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  const std::string plain = join_lines({"[Window Titles]", "window00=Main"});
  host.dir.write("aircraft/a/panel.cfg", plain);
  host.dir.write("tivak.journal", "not a folder");
  RewriteRun run(native(), journaled(host, "install"));
  const RewriteOutcome got = run.install(host.panel(), "Clock", host.window_file());
  EXPECT_FALSE(got.replaced());
  EXPECT_EQ(got.reason.rfind("cannot journal this run, so it changes nothing: tivak.journal", 0), 0u) << got.reason;
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), plain);
}

// The journal keeps the newest runs within its bound, the oldest going
// first.
TEST(Journal, KeepsTheNewestRunsWithinItsBound) {
  test::Host host;
  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  host.dir.write("aircraft/a/panel.cfg", join_lines({"[Window Titles]", "window00=Main"}));
  const std::size_t bound = JournalBound{}.runs;
  for (std::size_t i = 0; i < bound + 2; ++i) {
    RewriteRun run(native(), journaled(host, i % 2 == 0 ? "install" : "remove"));
    const RewriteOutcome got = i % 2 == 0 ? run.install(host.panel(), "Clock", host.window_file())
                                          : run.remove(host.panel(), "Clock");
    ASSERT_TRUE(got.replaced()) << got.reason;
  }
  std::unique_ptr<platform::Folder> folder;
  ASSERT_EQ(native().open_folder(host.dir.path(), folder), 0);
  const std::vector<JournalRun> runs = journal_runs(native(), *folder);
  ASSERT_EQ(runs.size(), bound);
  EXPECT_EQ(runs.front().name, "3");
  EXPECT_EQ(runs.back().name, std::to_string(bound + 2));
}

// A run on its way out that an earlier run left half removed (it was
// stopped) goes whole with the next run, however many files it holds (they
// are removed on several threads where the file system takes that), and
// the runs kept stay as they were.
TEST(Journal, ARunLeftHalfRemovedGoesWithTheNextRun) {
  test::Host host;
  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  host.dir.write("aircraft/a/panel.cfg", join_lines({"[Window Titles]", "window00=Main"}));
  {
    RewriteRun run(native(), journaled(host, "install"));
    ASSERT_TRUE(run.install(host.panel(), "Clock", host.window_file()).replaced());
  }
  for (int i = 1; i <= 1500; ++i) {
    host.dir.write("tivak.journal/gone-0/" + std::to_string(i) + ".old", "old");
    host.dir.write("tivak.journal/gone-0/" + std::to_string(i) + ".entry", "sembrix journal entry 1\n");
  }
  {
    RewriteRun run(native(), journaled(host, "remove"));
    ASSERT_TRUE(run.remove(host.panel(), "Clock").replaced());
  }
  EXPECT_FALSE(host.dir.exists("tivak.journal/gone-0"));
  std::unique_ptr<platform::Folder> folder;
  ASSERT_EQ(native().open_folder(host.dir.path(), folder), 0);
  const std::vector<JournalRun> runs = journal_runs(native(), *folder);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].entries.size(), 1u);
  EXPECT_EQ(runs[1].entries.size(), 1u);
}

// A journal that holds junk, cut-short entries, or an entry naming a file
// through a link or outside the host: what is whole is undone, nothing else
// is read or written.
TEST(Journal, JunkAndEntriesNamingWhatTheyMustNotAreNeverFollowed) {
  test::Host host;
  test::Host outside;
  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  const std::string plain = join_lines({"[Window Titles]", "window00=Main"});
  host.dir.write("aircraft/a/panel.cfg", plain);
  {
    RewriteRun run(native(), journaled(host, "install"));
    ASSERT_TRUE(run.install(host.panel(), "Clock", host.window_file()).replaced());
  }
  const std::string installed = host.dir.read("aircraft/a/panel.cfg");
  outside.dir.write("aircraft/x/panel.cfg", installed);
  // A folder link (the Windows suite makes none: Wine gives no way to).
  const bool linked = !kWindows;
  if (linked) std::filesystem::create_directory_symlink(outside.dir.at("aircraft/x"), host.dir.at("aircraft/l"));
  const std::string entry = host.dir.read("tivak.journal/1/1.entry");
  auto naming = [&](const std::string& path, const std::string& kept) {
    std::string text = entry;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"path ", path}, {"kept ", kept}}) {
      const std::size_t at = text.find(key) + key.size();
      text.replace(at, text.find('\n', at) - at, value);
    }
    return text;
  };
  if (linked) host.dir.write("tivak.journal/1/2.entry", naming(host.dir.at("aircraft/l/panel.cfg"), "2.old"));
  host.dir.write("tivak.journal/1/3.entry", naming(outside.dir.at("aircraft/x/panel.cfg"), "3.old"));
  host.dir.write("tivak.journal/1/2.old", plain);
  host.dir.write("tivak.journal/1/3.old", plain);
  host.dir.write("tivak.journal/1/4.entry", entry.substr(0, entry.size() / 2));
  host.dir.write("tivak.journal/1/junk", "\x01\x02");
  host.dir.write("tivak.journal/junk", "junk");
  host.dir.make_folder("tivak.journal/99");
  JournalRun undone;
  std::vector<UndoOutcome> outcomes;
  ASSERT_EQ(undo_last_run(native(), {host.temp()}, undone, outcomes), "");
  EXPECT_EQ(undone.unreadable, 1u);
  ASSERT_EQ(outcomes.size(), linked ? 3u : 2u);
  EXPECT_EQ(outcomes[0].status, UndoOutcome::Status::PutBack);
  if (linked) {
    EXPECT_EQ(outcomes[1].status, UndoOutcome::Status::Failed);
    EXPECT_NE(outcomes[1].reason.find("is a link; not followed"), std::string::npos) << outcomes[1].reason;
  }
  EXPECT_EQ(outcomes.back().status, UndoOutcome::Status::Failed);
  EXPECT_EQ(outcomes.back().reason, "not below this host's folder or its add-on folders");
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), plain);
  EXPECT_EQ(outside.dir.read("aircraft/x/panel.cfg"), installed);
}

#if defined(_WIN32)
platform::FileIdentity identity_of(const std::string& path) {
  platform::FileIdentity id;
  std::unique_ptr<platform::ReadFile> file;
  EXPECT_EQ(native().open_read(path, file), 0) << path;
  if (file) {
    EXPECT_EQ(file->identity(id), 0);
    file->close();
  }
  return id;
}

// On Windows (NTFS) the old file is kept by a second name of the same file,
// a hard link, not a copy. A panel file that a running host holds open is
// neither replaced nor kept; one held open during an undo is left as it is,
// and the run stays to be undone, so that the next undo, once the file is
// let go, puts it back and finishes the run.
TEST(Journal, OnWindowsTheOldFileIsALinkAndAFileHeldOpenWaitsForTheNextUndo) {
  test::Host host;
  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  const std::string plain = join_lines({"[Window Titles]", "window00=Main", "", "[Window00]", "a"});
  for (const char* folder : {"aircraft/a", "aircraft/b", "aircraft/c"}) host.dir.write(std::string(folder) + "/panel.cfg", plain);
  const platform::FileIdentity old_a = identity_of(host.panel("aircraft/a"));
  {
    const sembrix::testing::HeldOpen running_host(host.panel("aircraft/c"));
    ASSERT_TRUE(running_host.held());
    RewriteRun run(native(), journaled(host, "install"));
    EXPECT_TRUE(run.install(host.panel("aircraft/a"), "Clock", host.window_file()).replaced());
    EXPECT_TRUE(run.install(host.panel("aircraft/b"), "Clock", host.window_file()).replaced());
    const RewriteOutcome held = run.install(host.panel("aircraft/c"), "Clock", host.window_file());
    EXPECT_FALSE(held.replaced()) << held.reason;
  }
  EXPECT_EQ(host.dir.read("aircraft/c/panel.cfg"), plain);
  EXPECT_TRUE(identity_of(host.dir.at("tivak.journal/1/1.old")).same_file(old_a));
  // Its record goes; its second name stays where the holder shares no
  // deletion (Windows refuses to remove any name of such a file), and goes
  // with the run's folder.
  EXPECT_FALSE(host.dir.exists("tivak.journal/1/3.entry"));
  {
    std::unique_ptr<platform::Folder> folder;
    ASSERT_EQ(native().open_folder(host.dir.path(), folder), 0);
    const std::vector<JournalRun> runs = journal_runs(native(), *folder);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].entries.size(), 2u);
    EXPECT_EQ(runs[0].unreadable, 0u);
  }
  const std::string installed = host.dir.read("aircraft/a/panel.cfg");
  ASSERT_NE(installed, plain);

  JournalRun undone;
  std::vector<UndoOutcome> outcomes;
  {
    const sembrix::testing::HeldOpen running_host(host.panel("aircraft/b"));
    ASSERT_TRUE(running_host.held());
    ASSERT_EQ(undo_last_run(native(), {host.temp()}, undone, outcomes), "");
  }
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].status, UndoOutcome::Status::PutBack) << outcomes[0].reason;
  EXPECT_EQ(outcomes[1].status, UndoOutcome::Status::Failed);
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), plain);
  EXPECT_EQ(host.dir.read("aircraft/b/panel.cfg"), installed);
  ASSERT_EQ(undo_last_run(native(), {host.temp()}, undone, outcomes), "");
  EXPECT_EQ(undone.name, "1");
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].status, UndoOutcome::Status::AsBefore);
  EXPECT_EQ(outcomes[1].status, UndoOutcome::Status::PutBack) << outcomes[1].reason;
  EXPECT_EQ(host.dir.read("aircraft/b/panel.cfg"), plain);
  EXPECT_EQ(undo_last_run(native(), {host.temp()}, undone, outcomes), "nothing to undo (no run in tivak.journal)");
}
#endif

}  // namespace
}  // namespace sembrix::panelcfg
