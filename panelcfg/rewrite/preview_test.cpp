// The preview of a rewrite only reads, and fails whenever the rewrite would
// fail for a read; what it prints is checked with patch in the tool's tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "panelcfg/panelcfg.h"
#include "platform/fs/testing/fault_file_system.h"
#include "tests/support/current_folder.h"
#include "tests/support/panel_files.h"
#include "tests/support/temp_dir.h"

namespace sembrix::panelcfg {
namespace {

using platform::FaultFileSystem;
using platform::FsOp;
using test::join_lines;

const std::string kPlain = join_lines({"[Window Titles]", "window00=Main", "", "[Window00]", "a"});
const std::string kInstalled = join_lines(
    {"[Window Titles]", "window00=Main", "window01=Clock", "", "[Window00]", "a", "", "[Window01]", "//Clock", "k=c"});

RewriteOutcome preview(FileSystem& fs, const test::Host& host, bool installing, std::ostream& diff) {
  return installing ? preview_install(fs, host.panel(), "Clock", host.window_file(), diff)
                    : preview_remove(fs, host.panel(), "Clock", diff);
}

TEST(Preview, MakesNoCallThatChangesAFileAndFailsWithEveryFailingRead) {
  for (const bool installing : {true, false}) {
    const char* what = installing ? "install" : "remove";
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", installing ? kPlain : kInstalled);
    host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));

    FaultFileSystem counting(platform::native_file_system());
    std::ostringstream diff;
    ASSERT_TRUE(preview(counting, host, installing, diff).replaced()) << what;
    EXPECT_NE(diff.str().find("\n@@ -"), std::string::npos) << what;
    for (const FsOp op :
         {FsOp::Create, FsOp::Write, FsOp::Remove, FsOp::Move, FsOp::LinkOrCopy, FsOp::Replace, FsOp::Lock}) {
      EXPECT_EQ(counting.calls(op), 0) << what << ", " << platform::fs_op_name(op);
    }

    for (const FsOp op : {FsOp::Open, FsOp::Read, FsOp::Close}) {
      for (int nth = 1; nth <= counting.calls(op); ++nth) {
        FaultFileSystem fs(platform::native_file_system());
        fs.fail(op, nth);
        std::ostringstream ignored;
        const RewriteOutcome got = preview(fs, host, installing, ignored);
        EXPECT_FALSE(got.replaced()) << what << ", " << platform::fs_op_name(op) << " #" << nth;
        EXPECT_FALSE(got.reason.empty()) << what << ", " << platform::fs_op_name(op) << " #" << nth;
      }
    }
  }
}

#if !defined(_WIN32)
// A panel below an add-on root is reached from that root, as the rewrite
// reaches it: a link below the root is not followed, where a path named
// outside every root is opened as named.
TEST(Preview, ReachesAPanelBelowAnAddOnRootFromIt) {
  testing::TempDir host, add_ons, outside;
  host.write("tivak.cfg", "//Clock\r\nk=c\r\n");
  outside.write("panel/panel.cfg", kPlain);
  std::filesystem::create_directory_symlink(outside.path(), add_ons.at("linked"));
  testing::CurrentFolder in(host.path());
  const std::string panel = add_ons.at("linked/panel/panel.cfg");
  for (const bool below_a_root : {true, false}) {
    SCOPED_TRACE(below_a_root);
    std::ostringstream diff;
    const RewriteOutcome outcome =
        preview_install(platform::native_file_system(), panel, "Clock", "tivak.cfg", diff,
                        below_a_root ? std::vector<std::string>{add_ons.path()} : std::vector<std::string>{});
    EXPECT_EQ(outcome.replaced(), !below_a_root) << outcome.reason;
    EXPECT_EQ(diff.str().empty(), below_a_root);
  }
}
#endif

}  // namespace
}  // namespace sembrix::panelcfg
