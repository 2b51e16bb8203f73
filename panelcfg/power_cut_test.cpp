// What a power cut at any instant of a rewrite can leave, under the model of
// RecordingFileSystem (content on the disk once flushed; names once their
// folder is flushed, else any of them in any order): each panel file whole,
// old or new, in every state, and new in every state once its rewrite has
// told its outcome. For one rewrite, for a run of rewrites one after the
// other, and for a list rewritten by several workers at once, as one
// command makes them; each also journaled, where the journal's record and
// old file must be whole on the disk in every state in which a panel file's
// new content may be. And for an undo: each panel file whole, old or new,
// and the run marked undone only where every file is back in every state,
// so that an undo cut short is finished by the next one.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "panelcfg/rewrite/journal.h"
#include "panelcfg/panelcfg.h"
#include "panelcfg/rewrite/rewrite.h"
#include "platform/fs/testing/recording_file_system.h"
#include "tests/support/panel_files.h"

namespace sembrix::panelcfg {
namespace {

using platform::CutContent;
using platform::RecordedOp;
using platform::RecordingFileSystem;
using test::join_lines;

FileSystem& native() { return platform::native_file_system(); }

// The record up to the cut, one operation a line, for a failure's message.
std::string record_up_to(const std::vector<RecordedOp>& ops, std::size_t cut) {
  static const char* const kNames[] = {"create", "write",  "flush file",   "link",     "exchange",
                                       "rename", "unlink", "flush folder", "reported", "make folder"};
  std::ostringstream out;
  for (std::size_t i = 0; i < cut && i < ops.size(); ++i) {
    const RecordedOp& op = ops[i];
    out << "  " << kNames[static_cast<int>(op.kind)];
    if (!op.path.empty()) out << ' ' << op.path;
    if (!op.other.empty()) out << " <-> " << op.other;
    if (op.file >= 0) out << " #" << op.file;
    out << '\n';
  }
  return out.str();
}

std::string shown(const CutContent& content) {
  if (!content.exists) return "no file";
  if (!content.whole) return "a file whose content is not on the disk";
  return "\"" + content.bytes + "\"";
}

// The journal's record of each panel file of the run `run` of the host,
// by the panel file's path: the files of the journal, each with its bytes
// as the run left them, from the journal folder down.
std::map<std::string, std::vector<std::pair<std::string, std::string>>> journal_files(const test::Host& host,
                                                                                      const std::string& run) {
  std::unique_ptr<platform::Folder> folder;
  EXPECT_EQ(native().open_folder(host.dir.path(), folder), 0);
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> files;
  for (const JournalRun& kept : journal_runs(native(), *folder)) {
    if (kept.name != run) continue;
    const std::string at = "tivak.journal/" + run + "/";
    for (const JournalEntry& entry : kept.entries) {
      const std::string record = entry.kept.substr(0, entry.kept.size() - 4) + ".entry";
      files[entry.path] = {{host.dir.at("tivak.journal"), ""},
                           {host.dir.at("tivak.journal/" + run), ""},
                           {host.dir.at(at + record), host.dir.read(at + record)},
                           {host.dir.at(at + entry.kept), host.dir.read(at + entry.kept)}};
    }
  }
  return files;
}

TEST(PowerCut, EachPanelFileIsWholeInEveryStateAndStaysNewOnceToldSo) {
  const std::string window_file = join_lines({"//Clock", "k=c"});
  const std::string plain = join_lines({"[Window Titles]", "window00=Main", "", "[Window00]", "a"});
  std::string installed;
  {
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", plain);
    host.dir.write("tivak.cfg", window_file);
    ASSERT_TRUE(install_window(native(), host.panel(), "Clock", host.window_file(), {host.temp()}).replaced());
    installed = host.dir.read("aircraft/a/panel.cfg");
  }
  const std::vector<std::string> four = {"aircraft/a", "aircraft/b", "aircraft/c", "aircraft/d"};
  const struct {
    const char* what;
    bool installing;
    std::vector<std::string> folders;
    unsigned workers;  // 0: one rewrite after the other, each called alone
    bool journaled = false;
  } cases[] = {
      {"one install", true, {"aircraft/a"}, 0},
      {"one removal", false, {"aircraft/a"}, 0},
      {"a run of three installs", true, {"aircraft/a", "aircraft/b", "aircraft/c"}, 0},
      {"a run of three removals", false, {"aircraft/a", "aircraft/b", "aircraft/c"}, 0},
      {"a list of four installs on three workers", true, four, 3},
      {"a list of four removals on three workers", false, four, 3},
      {"one install, journaled", true, {"aircraft/a"}, 0, true},
      {"a run of three removals, journaled", false, {"aircraft/a", "aircraft/b", "aircraft/c"}, 0, true},
      {"a list of four installs on three workers, journaled", true, four, 3, true},
      {"a list of four removals on three workers, journaled", false, four, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string& before = c.installing ? plain : installed;
    test::Host host;
    host.dir.write("tivak.cfg", window_file);
    RecordingFileSystem fs(native());
    std::vector<std::string> panels;
    for (const std::string& folder : c.folders) {
      host.dir.write(folder + "/panel.cfg", before);
      panels.push_back(host.panel(folder));
      fs.existing(panels.back(), before);
    }
    RewriteOptions options{host.temp()};
    if (c.journaled) options.journal = c.installing ? "install" : "remove";
    if (c.workers == 0) {
      RewriteRun run(fs, options);
      for (const std::string& panel : panels) {
        const RewriteOutcome got =
            c.installing ? run.install(panel, "Clock", host.window_file()) : run.remove(panel, "Clock");
        ASSERT_TRUE(got.replaced()) << got.reason;
        fs.reported(panel);
      }
    } else {
      options.workers = c.workers;
      RewriteRun run(fs, options);
      RewriteList list{{}, "Clock", host.window_file(), {}};
      for (const std::string& panel : panels) list.files.push_back({panel, c.installing});
      const std::size_t told = run.rewrite_all(list, [&](std::size_t index, const RewriteOutcome& got) {
        EXPECT_TRUE(got.replaced()) << got.reason;
        fs.reported(panels[index]);
      });
      ASSERT_EQ(told, panels.size());
    }
    // The new content, as the run left it.
    const std::string after = host.dir.read(c.folders.front() + "/panel.cfg");
    ASSERT_NE(after, before);
    for (const std::string& folder : c.folders) ASSERT_EQ(host.dir.read(folder + "/panel.cfg"), after);
    const auto journal = journal_files(host, "1");
    if (c.journaled) {
      ASSERT_EQ(journal.size(), panels.size());
    }

    const std::vector<RecordedOp>& ops = fs.ops();
    for (std::size_t cut = 0; cut <= ops.size(); ++cut) {
      for (const std::string& panel : panels) {
        bool told = false, new_content = false;
        for (std::size_t i = 0; i < cut; ++i)
          told = told || (ops[i].kind == RecordedOp::Kind::Reported && ops[i].path == panel);
        for (const CutContent& state : fs.after_power_cut(cut, panel)) {
          const bool whole = state.exists && state.whole && (state.bytes == before || state.bytes == after);
          ASSERT_TRUE(whole && (!told || state.bytes == after))
              << panel << " after a cut at " << cut << (told ? " (its outcome told)" : "") << ": " << shown(state)
              << "\nrecord:\n"
              << record_up_to(ops, cut);
          new_content = new_content || state.bytes == after;
        }
        if (!c.journaled || !new_content) continue;
        // Its way back, in every state: the journal's folders, the record
        // and the old file, each whole as the run left it, the old file
        // holding the old content. (The folders' states and the panel
        // folder's are independent of each other, so every state of each is
        // met with the new content.)
        const auto kept = journal.find(panel);
        ASSERT_NE(kept, journal.end()) << panel;
        ASSERT_EQ(kept->second.back().second, before);
        for (const auto& [path, bytes] : kept->second) {
          for (const CutContent& state : fs.after_power_cut(cut, path)) {
            ASSERT_TRUE(state.exists && state.whole && state.bytes == bytes)
                << panel << " may hold its new content after a cut at " << cut << ", and its journal's " << path
                << " is " << shown(state) << "\nrecord:\n"
                << record_up_to(ops, cut);
          }
        }
      }
    }
  }
}

// An undo cut short: each panel file whole, the run's content or the old
// one; the old one in every state once the undo has returned; and the run
// marked undone only where every file has its old content in every state,
// so that an undo cut short before that is taken again by the next one,
// from a journal whose files are all still whole.
TEST(PowerCut, AnUndoLeavesEachFileWholeAndTheJournalAbleToFinishIt) {
  const std::string window_file = join_lines({"//Clock", "k=c"});
  const std::string plain = join_lines({"[Window Titles]", "window00=Main", "", "[Window00]", "a"});
  const struct {
    const char* what;
    std::vector<std::string> folders;
  } cases[] = {
      {"the undo of one install", {"aircraft/a"}},
      {"the undo of a run of three installs", {"aircraft/a", "aircraft/b", "aircraft/c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Host host;
    host.dir.write("tivak.cfg", window_file);
    std::vector<std::string> panels;
    for (const std::string& folder : c.folders) {
      host.dir.write(folder + "/panel.cfg", plain);
      panels.push_back(host.panel(folder));
    }
    {
      RewriteOptions options{host.temp()};
      options.journal = "install";
      RewriteRun run(native(), options);
      for (const std::string& panel : panels) ASSERT_TRUE(run.install(panel, "Clock", host.window_file()).replaced());
    }
    const std::string installed = host.dir.read(c.folders.front() + "/panel.cfg");
    const auto journal = journal_files(host, "1");
    ASSERT_EQ(journal.size(), panels.size());
    RecordingFileSystem fs(native());
    for (const std::string& panel : panels) fs.existing(panel, installed);
    for (const auto& [panel, files] : journal)
      for (const auto& [path, bytes] : files) fs.existing(path, bytes);
    JournalRun undone;
    std::vector<UndoOutcome> outcomes;
    ASSERT_EQ(undo_last_run(fs, {host.temp()}, undone, outcomes), "");
    for (const UndoOutcome& outcome : outcomes)
      ASSERT_EQ(outcome.status, UndoOutcome::Status::PutBack) << outcome.reason;
    for (const std::string& folder : c.folders) ASSERT_EQ(host.dir.read(folder + "/panel.cfg"), plain);

    const std::vector<RecordedOp>& ops = fs.ops();
    const std::string marked = host.dir.at("tivak.journal/1/undone");
    for (std::size_t cut = 0; cut <= ops.size(); ++cut) {
      bool all_back = true;
      for (const std::string& panel : panels) {
        for (const CutContent& state : fs.after_power_cut(cut, panel)) {
          const bool whole = state.exists && state.whole && (state.bytes == plain || state.bytes == installed);
          ASSERT_TRUE(whole && (cut < ops.size() || state.bytes == plain))
              << panel << " after a cut at " << cut << ": " << shown(state) << "\nrecord:\n"
              << record_up_to(ops, cut);
          all_back = all_back && state.bytes == plain;
        }
      }
      for (const auto& [panel, files] : journal) {
        for (const auto& [path, bytes] : files) {
          for (const CutContent& state : fs.after_power_cut(cut, path))
            ASSERT_TRUE(state.exists && state.whole && state.bytes == bytes)
                << path << " after a cut at " << cut << ": " << shown(state) << "\nrecord:\n"
                << record_up_to(ops, cut);
        }
      }
      bool may_be_marked = false;
      for (const CutContent& state : fs.after_power_cut(cut, marked)) may_be_marked = may_be_marked || state.exists;
      ASSERT_TRUE(all_back || !may_be_marked)
          << "the run may be marked undone after a cut at " << cut << " while a file may not be back yet\nrecord:\n"
          << record_up_to(ops, cut);
      if (cut == ops.size()) {
        EXPECT_TRUE(may_be_marked);
      }
    }
  }
}

}  // namespace
}  // namespace sembrix::panelcfg
