// What a power cut at any instant of a rewrite can leave, under the model of
// RecordingFileSystem (content on the disk once flushed; names once their
// folder is flushed, else any of them in any order): each panel file whole,
// old or new, in every state, and new in every state once its rewrite has
// told its outcome. For one rewrite, for a run of rewrites one after the
// other, and for a list rewritten by several workers at once, as one
// command makes them.
#include <gtest/gtest.h>

#include <sstream>

#include "panelcfg/panelcfg.h"
#include "panelcfg/rewrite.h"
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
  static const char* const kNames[] = {"create", "write", "flush file", "link", "exchange",
                                       "rename", "unlink", "flush folder", "reported"};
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
  } cases[] = {
      {"one install", true, {"aircraft/a"}, 0},
      {"one removal", false, {"aircraft/a"}, 0},
      {"a run of three installs", true, {"aircraft/a", "aircraft/b", "aircraft/c"}, 0},
      {"a run of three removals", false, {"aircraft/a", "aircraft/b", "aircraft/c"}, 0},
      {"a list of four installs on three workers", true, four, 3},
      {"a list of four removals on three workers", false, four, 3},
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
    if (c.workers == 0) {
      RewriteRun run(fs, {host.temp()});
      for (const std::string& panel : panels) {
        const RewriteOutcome got =
            c.installing ? run.install(panel, "Clock", host.window_file()) : run.remove(panel, "Clock");
        ASSERT_TRUE(got.replaced()) << got.reason;
        fs.reported(panel);
      }
    } else {
      RewriteOptions options{host.temp()};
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

    const std::vector<RecordedOp>& ops = fs.ops();
    for (std::size_t cut = 0; cut <= ops.size(); ++cut) {
      for (const std::string& panel : panels) {
        bool told = false;
        for (std::size_t i = 0; i < cut; ++i)
          told = told || (ops[i].kind == RecordedOp::Kind::Reported && ops[i].path == panel);
        for (const CutContent& state : fs.after_power_cut(cut, panel)) {
          const bool whole = state.exists && state.whole && (state.bytes == before || state.bytes == after);
          ASSERT_TRUE(whole && (!told || state.bytes == after))
              << panel << " after a cut at " << cut << (told ? " (its outcome told)" : "") << ": " << shown(state)
              << "\nrecord:\n" << record_up_to(ops, cut);
        }
      }
    }
  }
}

}  // namespace
}  // namespace sembrix::panelcfg
