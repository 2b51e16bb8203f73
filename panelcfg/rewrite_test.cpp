// The replace step: a panel file is never lost or damaged, whatever fails.
#include <gtest/gtest.h>

#include "panelcfg/panel_ops.h"
#include "panelcfg/test_helpers.h"
#include "platform/fs/testing/fault_file_system.h"

namespace sembrix::panelcfg {
namespace {

using platform::FaultFileSystem;
using platform::FsOp;
using test::join_lines;
using test::Lines;

FileSystem& native() { return platform::native_file_system(); }

// The code the file system refuses a read-only file with.
#if defined(_WIN32)
constexpr platform::ErrorCode kReadOnlyCode = 5;  // ERROR_ACCESS_DENIED
#else
constexpr platform::ErrorCode kReadOnlyCode = EACCES;
#endif

const Lines kBefore = {"[Window Titles]", "window00=Main", "window01=Clock", "", "[Window00]", "a", "",
                       "[Window01]", "//Clock", "k=c"};

TEST(Rewrite, AReadOnlyPanelFileIsRefusedAndTheNewContentKept) {
  test::Host host;
  const std::string original = join_lines(kBefore);
  host.dir.write("aircraft/a/panel.cfg", original);
  sembrix::testing::set_read_only(host.panel());
  const RewriteOutcome got = remove_window(native(), host.panel(), "Clock", {host.temp()});
  EXPECT_EQ(got.status, RewriteStatus::FileError);
  EXPECT_EQ(got.reason, native().describe(kReadOnlyCode));
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), original);
  EXPECT_EQ(test::split_lines(host.dir.read("tivak.tmp")),
            (Lines{"[Window Titles]", "window00=Main", "", "[Window00]", "a", ""}));
  EXPECT_FALSE(host.dir.exists("aircraft/a/.panel.cfg.new"));
}

#if defined(_WIN32)
// A running host application holds its panel files open. The rewrite fails
// with the system's reason, the panel file keeps its content, no staging
// file is left beside it, and "tivak.tmp" keeps the new content, as with a
// read-only panel file. (POSIX has no such hold to test.)
TEST(Rewrite, APanelFileHeldByAnotherProgramIsLeftAsItWas) {
  test::Host host;
  const std::string original = join_lines(kBefore);
  host.dir.write("aircraft/a/panel.cfg", original);
  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  const sembrix::testing::HeldOpen running_host(host.panel());
  ASSERT_TRUE(running_host.held());
  const RewriteOutcome outcomes[] = {
      remove_window(native(), host.panel(), "Clock", {host.temp()}),
      install_window(native(), host.panel(), "Other", host.window_file(), {host.temp()})};
  for (const RewriteOutcome& got : outcomes) {
    EXPECT_EQ(got.status, RewriteStatus::FileError);
    constexpr platform::ErrorCode kSharingViolation = 32, kAccessDenied = 5;
    EXPECT_TRUE(got.reason == native().describe(kSharingViolation) ||
                got.reason == native().describe(kAccessDenied))
        << got.reason;
    EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), original);
    EXPECT_FALSE(host.dir.exists("aircraft/a/.panel.cfg.new"));
    EXPECT_NE(host.dir.read("tivak.tmp"), original);
    EXPECT_NE(host.dir.read("tivak.tmp").find("[Window0"), std::string::npos);
  }
}
#endif

TEST(Rewrite, APanelFileFoundUnderAnotherCaseIsRenamedPanelCfg) {
  test::Host host;
  host.dir.write("aircraft/a/PANEL.CFG", join_lines(kBefore));
  ASSERT_TRUE(remove_window(native(), host.panel(), "Clock", {host.temp()}).replaced());
  if (!sembrix::testing::running_under_wine()) {  // Wine keeps a replaced file's old letter case
    EXPECT_EQ(sembrix::testing::names_in(host.dir.at("aircraft/a")), test::Lines{"panel.cfg"});
  }
  EXPECT_EQ(test::split_lines(host.dir.read("aircraft/a/panel.cfg")),
            (Lines{"[Window Titles]", "window00=Main", "", "[Window00]", "a", ""}));
  EXPECT_FALSE(host.dir.exists("tivak.tmp"));
}

TEST(Rewrite, LeftoversOfAnInterruptedRunDoNoHarm) {
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", join_lines(kBefore));
  host.dir.write("aircraft/a/.panel.cfg.new", "stale");
  host.dir.write("tivak.tmp", "stale");
  ASSERT_TRUE(remove_window(native(), host.panel(), "Clock", {host.temp()}).replaced());
  EXPECT_EQ(test::split_lines(host.dir.read("aircraft/a/panel.cfg")).size(), 6u);
  EXPECT_FALSE(host.dir.exists("aircraft/a/.panel.cfg.new"));
  EXPECT_FALSE(host.dir.exists("tivak.tmp"));
}

// Every file operation of an install and of a remove fails in turn, one
// call at a time: the panel file then holds exactly its old content, or
// (when the failure came after the replace, or was harmless) exactly its new
// content, and the outcome says which.
TEST(Rewrite, NoSingleFailingFileOperationLosesOrDamagesThePanelFile) {
  const std::string window_file = join_lines({"//Clock", "k=c"});
  auto run = [&](FileSystem& fs, const test::Host& host, bool installing) {
    return installing ? install_window(fs, host.panel(), "Clock", host.window_file(), {host.temp()})
                      : remove_window(fs, host.panel(), "Clock", {host.temp()});
  };
  // The content a run gives when nothing fails.
  auto rewritten = [&](const std::string& start, bool installing) {
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", start);
    host.dir.write("tivak.cfg", window_file);
    EXPECT_TRUE(run(native(), host, installing).replaced());
    return host.dir.read("aircraft/a/panel.cfg");
  };
  const std::string plain = join_lines({"[Window Titles]", "window00=Main", "", "[Window00]", "a"});
  const std::string installed = rewritten(plain, true);

  const struct { FsOp op; platform::ErrorCode code; } faults[] = {
      {FsOp::Open, EIO},    {FsOp::Create, EACCES}, {FsOp::Read, EIO},     {FsOp::Write, ENOSPC},
      {FsOp::Close, EIO},   {FsOp::Remove, EACCES}, {FsOp::Move, EXDEV},   {FsOp::LinkOrCopy, EIO},
      {FsOp::Replace, EIO}, {FsOp::Lock, EAGAIN},   {FsOp::List, EIO},
  };
  for (const bool installing : {true, false}) {
    const std::string start = installing ? plain : installed;
    const std::string after = rewritten(start, installing);
    for (const auto& fault : faults) {
      for (int nth = 1;; ++nth) {
        test::Host host;
        host.dir.write("aircraft/a/panel.cfg", start);
        host.dir.write("tivak.cfg", window_file);
        FaultFileSystem fs(native());
        fs.fail(fault.op, nth, fault.code);
        const RewriteOutcome got = run(fs, host, installing);
        const std::string what = std::string(installing ? "install" : "remove") + ", " +
                                 platform::fs_op_name(fault.op) + " #" + std::to_string(nth);
        ASSERT_TRUE(host.dir.exists("aircraft/a/panel.cfg")) << what;
        const std::string now = host.dir.read("aircraft/a/panel.cfg");
        if (got.replaced()) {
          EXPECT_EQ(now, after) << what;
        } else {
          EXPECT_EQ(now, start) << what;
          EXPECT_FALSE(got.reason.empty()) << what;
        }
        if (fs.calls(fault.op) < nth) break;  // this many calls were never made
      }
    }
  }
}

}  // namespace
}  // namespace sembrix::panelcfg
