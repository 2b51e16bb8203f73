// The replace step: a panel file is never lost or damaged, whatever fails.
#include <gtest/gtest.h>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>

#include "panelcfg/panelcfg.h"
#include "panelcfg/rewrite/rewrite.h"
#include "panelcfg/rewrite/rewrite_frame.h"
#include "panelcfg/format/rules.h"
#include "platform/fs/testing/fault_file_system.h"
#include "tests/support/current_folder.h"
#include "tests/support/file_attributes.h"
#include "tests/support/held_open.h"
#include "tests/support/panel_files.h"
#include "tests/support/wine.h"
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>
#include <iostream>

#include "tests/support/child_process.h"
#include "tests/support/race_rounds.h"
#endif

namespace sembrix::panelcfg {
namespace {

using platform::FaultFileSystem;
using platform::FsOp;
using test::join_lines;
using test::Lines;

FileSystem& native() { return platform::native_file_system(); }

const Lines kBefore = {
    "[Window Titles]", "window00=Main", "window01=Clock", "", "[Window00]", "a", "", "[Window01]", "//Clock", "k=c"};

// A read-only panel file is refused before anything is written, and the
// reason names it.
TEST(Rewrite, AReadOnlyPanelFileIsRefusedBeforeAnythingIsWritten) {
  test::Host host;
  const std::string original = join_lines(kBefore);
  host.dir.write("aircraft/a/panel.cfg", original);
  sembrix::testing::set_read_only(host.panel());
  const RewriteOutcome got = remove_window(native(), host.panel(), "Clock", {host.temp()});
  EXPECT_EQ(got.status, RewriteStatus::FileError);
  EXPECT_EQ(got.reason, "panel.cfg is read-only");
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), original);
  EXPECT_FALSE(host.dir.exists("tivak.tmp") && !host.dir.read("tivak.tmp").empty());
  EXPECT_FALSE(host.dir.exists("aircraft/a/.panel.cfg.new"));
}

#if defined(_WIN32)
// A running host application holds its panel files open. The rewrite fails
// with the system's reason, the panel file keeps its content, and nothing
// is left beside it or in the host, as with a read-only panel file. (POSIX
// has no such hold to test.)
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
    EXPECT_TRUE(got.reason == "panel.cfg: " + native().describe(kSharingViolation) ||
                got.reason == "panel.cfg: " + native().describe(kAccessDenied))
        << got.reason;
    EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), original);
    EXPECT_FALSE(host.dir.exists("aircraft/a/.panel.cfg.new"));
    EXPECT_FALSE(host.dir.exists("tivak.tmp"));
  }
}
#endif

// Puts `from` in the place of `to`, as another program would.
bool rename(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::rename(std::filesystem::u8path(from), std::filesystem::u8path(to), error);
  return !error;
}

// A file system on which another program does something once, right
// before the chosen call of the rewrite.
class Meddled final : public FaultFileSystem {
 public:
  Meddled(FsOp when, std::function<void()> meddle)
      : FaultFileSystem(native()), when_(when), meddle_(std::move(meddle)) {}
  void before(FsOp op) override { at(op); }

 private:
  void at(FsOp op) {
    if (op != when_ || !meddle_) return;
    auto meddle = std::move(meddle_);
    meddle_ = nullptr;
    meddle();
  }
  FsOp when_;
  std::function<void()> meddle_;
};

#if !defined(_WIN32)
// Another program swaps the panel folder for a link to a folder outside the
// host at the chosen call of the rewrite (the nth of its kind).
class SwapAt final : public FaultFileSystem {
 public:
  SwapAt(FsOp when, int nth, std::function<void()> swap)
      : FaultFileSystem(native()), when_(when), nth_(nth), swap_(std::move(swap)) {}
  void before(FsOp op) override {
    if (op == when_ && ++seen_ == nth_) swap_();
  }

 private:
  FsOp when_;
  int nth_, seen_ = 0;
  std::function<void()> swap_;
};

// Whichever step of the rewrite the swap comes before, nothing outside is
// read into the panel or written: the rewrite keeps to the folder it opened
// (now under another name), or refuses the link. With the paths relative to
// the host as the command line gives them, and absolute.
TEST(Rewrite, APanelFolderSwappedForALinkAtAnyStepLeadsNothingOutside) {
  namespace stdfs = std::filesystem;
  const std::string before = join_lines(kBefore);
  const std::string outside_text = join_lines({"[Window Titles]", "window00=Secret", "", "[Window00]", "secret=1"});
  const FsOp kinds[] = {FsOp::OpenFolder, FsOp::List,  FsOp::Open,     FsOp::Read,   FsOp::Create,
                        FsOp::Write,      FsOp::Close, FsOp::MayWrite, FsOp::Remove, FsOp::LinkOrCopy,
                        FsOp::Replace,    FsOp::Move,  FsOp::Lock};
  bool swapped_any = false;
  for (const bool relative : {true, false}) {
    for (const FsOp kind : kinds) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(relative ? "relative, " : "absolute, ") + platform::fs_op_name(kind) + " " +
                     std::to_string(nth));
        test::Host host;
        sembrix::testing::TempDir outside;
        host.dir.write("aircraft/a/panel.cfg", before);
        host.dir.write("tivak.cfg", join_lines({"//Radio", "k=r"}));
        outside.write("panel.cfg", outside_text);
        bool swapped = false;
        SwapAt fs(kind, nth, [&] {
          stdfs::rename(host.dir.at("aircraft/a"), host.dir.at("aircraft/moved"));
          stdfs::create_directory_symlink(outside.path(), host.dir.at("aircraft/a"));
          swapped = true;
        });
        {
          std::optional<sembrix::testing::CurrentFolder> in_host;
          if (relative) in_host.emplace(host.dir.path());
          RewriteRun run(fs, {relative ? std::string("tivak.tmp") : host.temp()});
          const std::string panel = relative ? std::string("aircraft/a/panel.cfg") : host.panel();
          const RewriteOutcome got =
              run.install(panel, "Radio", relative ? std::string("tivak.cfg") : host.window_file());
          if (swapped && got.replaced()) {
            EXPECT_EQ(host.dir.read("aircraft/moved/panel.cfg").find("Secret"), std::string::npos);
          }
        }
        if (!swapped) break;
        swapped_any = true;
        EXPECT_EQ(outside.read("panel.cfg"), outside_text);
        EXPECT_EQ(sembrix::testing::names_in(outside.path()), std::vector<std::string>{"panel.cfg"});
      }
    }
  }
  EXPECT_TRUE(swapped_any);
}

// A run that finds the host held by another run says so.
TEST(Rewrite, AHostHeldByAnotherRunIsNamedSo) {
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", join_lines(kBefore));
  const std::string original = host.dir.read("aircraft/a/panel.cfg");
  std::unique_ptr<platform::FileLock> other;
  ASSERT_EQ(native().lock(host.temp(), std::chrono::milliseconds(0), other), 0);
  // A lock of its own, as another process's would be.
  RewriteRun run(native(), {host.temp(), std::chrono::milliseconds(0)});
  const RewriteOutcome got = run.remove(host.panel(), "Clock");
  EXPECT_EQ(got.status, RewriteStatus::FileError);
  EXPECT_EQ(got.reason, "another run holds this host (" + host.temp() + ")");
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), original);
}
#endif

// Another program changes a file under the rewrite: the panel file is left
// with what that program wrote, nothing of it lost, the reason says so,
// and the run goes on with the next file.
TEST(Rewrite, AFileChangedDuringItsRewriteIsLeftAsTheOtherProgramMadeIt) {
  const std::string before = join_lines(kBefore);
  const std::string appended = before + "k=appended\r\n";
  const std::string copy = join_lines({"[Window Titles]", "window00=Copy", "", "[Window00]", "c"});
  struct Case {
    const char* what;
    FsOp when;
    std::function<void(test::Host&)> meddle;
    std::string panel_after;
    std::string reason;
  };
  const std::string changed = "changed by another program during the rewrite; left as it is";
  const Case cases[] = {
    {"appended to while the new content was written", FsOp::Replace,
     [](test::Host& host) {
       host.dir.write("aircraft/a/panel.cfg", host.dir.read("aircraft/a/panel.cfg") + "k=appended\r\n");
     },
     appended, "panel.cfg: " + changed},
    {"replaced by a copy after it was read", FsOp::Replace,
     [&](test::Host& host) {
       host.dir.write("aircraft/a/copy", copy);
       ASSERT_TRUE(rename(host.dir.at("aircraft/a/copy"), host.panel()));
     },
     copy, "panel.cfg: " + changed},
#if !defined(_WIN32)
    // Another run removed the staging name: the panel file is there, and
    // is not reported missing.
    {"the staging file taken away before the replace", FsOp::Replace,
     [](test::Host& host) { std::filesystem::remove(host.dir.at("aircraft/a/.panel.cfg.new")); }, before,
     "panel.cfg: " + changed},
    {"the staging file replaced before the replace", FsOp::Replace,
     [](test::Host& host) {
       host.dir.write("planted", "planted\r\n");
       ASSERT_TRUE(rename(host.dir.at("planted"), host.dir.at("aircraft/a/.panel.cfg.new")));
     },
     before, "panel.cfg: " + changed},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", before);
    host.dir.write("aircraft/b/panel.cfg", before);
    Meddled fs(c.when, [&] { c.meddle(host); });
    RewriteRun run(fs, {host.temp()});
    const RewriteOutcome got = run.remove(host.panel("aircraft/a"), "Clock");
    EXPECT_EQ(got.status, RewriteStatus::FileError);
    EXPECT_EQ(got.reason, c.reason);
    EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), c.panel_after);
    EXPECT_FALSE(host.dir.exists("aircraft/a/.panel.cfg.new"));
    ASSERT_TRUE(run.remove(host.panel("aircraft/b"), "Clock").replaced());
    EXPECT_EQ(test::split_lines(host.dir.read("aircraft/b/panel.cfg")),
              (Lines{"[Window Titles]", "window00=Main", "", "[Window00]", "a", ""}));
  }
}

// Install and remove decide from the reading they rewrite from, not from
// an earlier scan: a file that already holds the window (or no longer
// does) is left as it is, and never gets the window twice.
TEST(Rewrite, InstallAndRemoveDecideFromTheFileTheyRead) {
  test::Host host;
  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  const std::string with = join_lines(kBefore);
  const std::string without = join_lines({"[Window Titles]", "window00=Main", "", "[Window00]", "a"});
  host.dir.write("aircraft/a/panel.cfg", with);
  host.dir.write("aircraft/b/panel.cfg", without);
  RewriteRun run(native(), {host.temp()});
  const RewriteOutcome installed = run.install(host.panel("aircraft/a"), "clock", host.window_file());
  EXPECT_EQ(installed.status, RewriteStatus::AlreadyInstalled);
  EXPECT_EQ(installed.reason, "already installed");
  const RewriteOutcome removed = run.remove(host.panel("aircraft/b"), "Clock");
  EXPECT_EQ(removed.status, RewriteStatus::NotInstalled);
  EXPECT_EQ(removed.reason, "not installed");
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), with);
  EXPECT_EQ(host.dir.read("aircraft/b/panel.cfg"), without);
  // Found by the second reading too, where the first could not settle it.
  // Blank lines longer than install holds back send it to the second reading.
  const std::string long_with =
      "[Window Titles]\r\n" + std::string(70000, ' ') + "\r\nwindow05=Clock\r\n[Window05]\r\n//Clock\r\nk=c\r\n";
  host.dir.write("aircraft/c/panel.cfg", long_with);
  EXPECT_EQ(run.install(host.panel("aircraft/c"), "Clock", host.window_file()).status, RewriteStatus::AlreadyInstalled);
  EXPECT_EQ(host.dir.read("aircraft/c/panel.cfg"), long_with);
  // A window of the title of the panel's own is said so, by either reading.
  for (const std::string& own :
       {join_lines({"[Window Titles]", "window00=Main", "Window01 = clock", "[Window01]", "k=c"}),
        "[Window Titles]\r\n" + std::string(70000, ' ') + "\r\nwindow05=Clock\r\n[Window05]\r\nk=c\r\n"}) {
    host.dir.write("aircraft/c/panel.cfg", own);
    const RewriteOutcome refused = run.install(host.panel("aircraft/c"), "Clock", host.window_file());
    EXPECT_EQ(refused.status, RewriteStatus::HasOwnWindow);
    EXPECT_EQ(refused.reason, "has a window 'Clock' of its own");
    EXPECT_EQ(host.dir.read("aircraft/c/panel.cfg"), own);
  }
}

// Install and remove read a panel file larger than the reader's buffer
// once: install numbers its entry after the whole file is read (a window
// section far after the entry's place carries the highest number) and puts
// the digits in their place in the staging file; remove finds the install's
// mark in the window's own section on its pass. A second reading of the
// file would take as many reads again.
TEST(Rewrite, InstallAndRemoveReadALargePanelFileOnce) {
  test::Host host;
  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  std::string panel = join_lines({"[Window Titles]", "window00=Main", "window01=Radio", "", "[Window00]", "a", ""});
  for (int i = 0; i < 40000; ++i) panel += "gauge" + std::to_string(i) + "=Panel!Gauge, 10, 20, 30, 40\r\n";
  panel += join_lines({"[Window01]", "b", "", "[Window40]", "c"});
  host.dir.write("aircraft/a/panel.cfg", panel);
  const std::size_t one_reading = panel.size() / (64 * 1024) + 2;
  FaultFileSystem installs(native());
  const RewriteOutcome installed = install_window(installs, host.panel(), "Clock", host.window_file(), {host.temp()});
  ASSERT_TRUE(installed.replaced()) << installed.reason;
  EXPECT_EQ(installed.window_number, 41);
  const std::string after = host.dir.read("aircraft/a/panel.cfg");
  EXPECT_EQ(after, join_lines({"[Window Titles]", "window00=Main", "window01=Radio", "window41=Clock", ""}) +
                       panel.substr(panel.find("[Window00]")) + join_lines({"", "[Window41]", "//Clock", "k=c"}));
  // The window file's reads besides.
  EXPECT_LE(installs.calls(FsOp::Read), static_cast<int>(one_reading) + 3);
  FaultFileSystem removes(native());
  const RewriteOutcome removed = remove_window(removes, host.panel(), "Clock", {host.temp()});
  ASSERT_TRUE(removed.replaced()) << removed.reason;
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), panel + "\r\n");
  EXPECT_LE(removes.calls(FsOp::Read), static_cast<int>(one_reading) + 1);
}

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

  const struct {
    FsOp op;
    platform::ErrorCode code;
  } faults[] = {
      {FsOp::Open, EIO},    {FsOp::Create, EACCES}, {FsOp::Read, EIO},   {FsOp::Write, ENOSPC},
      {FsOp::Close, EIO},   {FsOp::Remove, EACCES}, {FsOp::Move, EXDEV}, {FsOp::LinkOrCopy, EIO},
      {FsOp::Replace, EIO}, {FsOp::Lock, EAGAIN},   {FsOp::List, EIO},   {FsOp::FlushFolder, EIO},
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
        } else if (fault.op == FsOp::FlushFolder) {
          // In place, but not known to be on the disk: never told as done.
          EXPECT_EQ(now, after) << what;
          EXPECT_NE(got.reason.find("could not be flushed"), std::string::npos) << what << ": " << got.reason;
        } else {
          EXPECT_EQ(now, start) << what;
          EXPECT_FALSE(got.reason.empty()) << what;
        }
        if (fs.calls(fault.op) < nth) break;  // this many calls were never made
      }
    }
  }
}

#if !defined(_WIN32)
// Another program editing a panel file at a random instant of an install
// (race_rounds) never loses its edit, nor is it told "replaced" over it: a
// same-size edit in place of the first line (which size and time may not
// tell within the clock's step) and an append. The edit is in what the
// install read, or the install is refused and the edit stays, or it went
// into the new file after the exchange; the first line is the same in
// both files, so an edit in place lands on the same bytes in either. In
// memory, where the steps are quick enough to interleave.
//
// What cannot be told (rewrite.h, reliability.md): a program that found
// the file by its name before the exchange but was held up (on a loaded
// machine, in the system's own work, for tens of microseconds) until after
// the replace's last look before it asked to write. Its open then returns
// the old file, which no longer stands at the panel file's name; the other
// program records that, and such a round, where it was told "replaced",
// must hold the new content whole. Every other round asserts as before; a
// program that asks to write before the last look, with its write access
// given or waiting on the lease, is seen, as
// PosixFileSystem.ReplaceSeesAProgramThatAsksToWriteTheOldFileBeforeItsNameIsSettled
// shows without chance.
TEST(Rewrite, AnotherProgramsEditAtAnyInstantOfAnInstallIsNeverLost) {
  const struct {
    const char* what;
    int flags;
    const char* bytes;
  } edits[] = {{"same-size edit in place", O_WRONLY, "// edited"}, {"append", O_WRONLY | O_APPEND, "appended=1\r\n"}};
  const std::string start = "// usual.\r\n[Window Titles]\r\nwindow00=Main\r\n\r\n[Window00]\r\na=1\r\n";
  sembrix::testing::TempDir dir(::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                                : std::filesystem::temp_directory_path().string());
  dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  const std::string panel = dir.at("aircraft/a/panel.cfg");
  const std::string changed = platform::own_error_text(platform::kChangedByOther);
  // What an install of the start writes, for a round whose edit went into
  // the old file after the last look.
  dir.write("aircraft/a/panel.cfg", start);
  ASSERT_TRUE(install_window(native(), panel, "Clock", dir.at("tivak.cfg"), {dir.at("tivak.tmp")}).replaced());
  const std::string installed = dir.read("aircraft/a/panel.cfg");
  // Set by the other program: the file its open returned no longer stood at
  // the panel file's name.
  auto* moved = static_cast<std::atomic<bool>*>(
      ::mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(static_cast<void*>(moved), MAP_FAILED);
  new (moved) std::atomic<bool>(false);
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.what);
    RewriteOutcome got;
    int refused = 0, held_up = 0;
    sembrix::testing::race_rounds(
        1500, {[&] {
                 dir.write("aircraft/a/panel.cfg", start);
                 moved->store(false);
               },
               [&] {
                 // Not held up by the machine's other work between finding
                 // the name and opening the file where the system lets it
                 // be so; the system's own work may still hold it up.
                 const sembrix::testing::FirstInLine first;
                 const int fd = ::open(panel.c_str(), edit.flags);
                 if (fd >= 0) {
                   struct stat opened {
                   }, named{};
                   moved->store(::fstat(fd, &opened) == 0 &&
                                !(::stat(panel.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
                                  named.st_ino == opened.st_ino));
                   (void)!::pwrite(fd, edit.bytes, std::strlen(edit.bytes), 0);
                   ::close(fd);
                 }
               },
               [&] { got = install_window(native(), panel, "Clock", dir.at("tivak.cfg"), {dir.at("tivak.tmp")}); },
               [&](int round) {
                 const std::string now = dir.read("aircraft/a/panel.cfg");
                 // Where the other program's look came after the exchange,
                 // the replace may still have seen it and put the old file
                 // back (the rounds below); told "replaced", it is the case
                 // that cannot be seen, and the new content stands whole.
                 if (moved->load() && got.replaced()) {
                   ASSERT_EQ(now, installed) << "round " << round;
                   ++held_up;
                   return;
                 }
                 ASSERT_NE(now.find(edit.bytes), std::string::npos)
                     << "round " << round << ": " << (got.replaced() ? "replaced" : got.reason) << "\n"
                     << now;
                 // Refused as changed, or, where the edit still held the
                 // file open when the replace looked, as open for writing.
                 if (!got.replaced()) {
                   ASSERT_TRUE(got.reason == "panel.cfg: " + changed ||
                               got.reason == "panel.cfg: " + platform::own_error_text(platform::kOpenForWriting))
                       << "round " << round << ": " << got.reason;
                   ++refused;
                 }
               }});
    std::cout << edit.what << ": " << refused << " of 1500 installs refused; " << held_up
              << " edits held up until after the last look\n";
  }
  ::munmap(moved, sizeof(std::atomic<bool>));
}
#endif

// What a rewrite writes when every line goes out alone, with the line end
// that the first line calls for: the reference for the runs.
class LineByLineOutput : public RewriteOutput {
 public:
  explicit LineByLineOutput(const LineReader& panel) : panel_(panel) {}
  void keep(std::string_view line) override { write(line); }
  void drop(std::string_view) override {}
  void change(std::string_view, std::string_view written) override { write(written); }
  void add(std::string_view line) override { write(line); }
  std::string bytes;

 private:
  void write(std::string_view line) { bytes.append(line).append(line_end_to_write(panel_.first_line_end())); }
  const LineReader& panel_;
};

struct Written {
  RewriteStatus status;
  std::string bytes;
};

Written line_by_line(const std::string& path, const Producer& produce) {
  PendingError error;
  LineReader panel(native(), error);
  panel.open(path);
  LineByLineOutput out(panel);
  RewriteFiles files{native(), error, panel, out, path, {}, -1, -1, {}, false};
  const RewriteStatus status = produce(files);
  EXPECT_EQ(error.take(), 0);
  return {status, out.bytes};
}

// A panel file of random make: window titles sections with entries of the
// title among others, window sections with long bodies, lines ending mostly
// as the first one does and now and then otherwise, "[" inside lines, a byte
// 26 at times; some past the 64 KiB read buffer.
std::string random_panel(std::mt19937& random) {
  const char* ends[] = {"\r\n", "\n", "\r"};
  const std::string end = ends[random() % 3];
  auto line_end = [&] { return random() % 40 == 0 ? std::string(ends[random() % 3]) : end; };
  std::string text;
  if (random() % 4 == 0) text += "k=before" + line_end();
  const int windows = static_cast<int>(random() % 12);
  text += (random() % 2 ? "[Window Titles]" : "  [window titles]") + line_end();
  for (int w = 0; w < windows; ++w) {
    text += "window" + two_digits(w) + "=" + (w == 3 ? "Clock" : "Gauge " + std::to_string(w)) + line_end();
    if (random() % 5 == 0) text += line_end();
  }
  const std::size_t body = random() % 6 == 0 ? 9000 : 1 + random() % 40;
  for (int w = 0; w < windows + 1; ++w) {
    text += line_end() + (random() % 3 ? "[Window" + two_digits(w) + "]" : "[Views]") + line_end();
    for (std::size_t k = 0; k < body; ++k) {
      const int kind = static_cast<int>(random() % 50);
      if (kind == 0) text += "gauge=[odd]" + line_end();
      else if (kind == 1) text += "  window" + two_digits(w + 1) + "=inner" + line_end();
      else text += "gauge" + std::to_string(k) + "=Cessna!Clock, 10,10,80" + line_end();
    }
  }
  if (random() % 10 == 0) text.insert(random() % text.size(), "\x1a");
  if (random() % 3 == 0) text += "last line without an end";
  return text;
}

// Install and remove pass unchanged lines on in runs where they can: what
// they write is byte for byte what writing every line alone gives, in plain
// and in UTF-16 LE files.
TEST(Rewrite, RunsOfUnchangedLinesWriteWhatLineByLineWritingDoes) {
  std::mt19937 random(11);
  for (int round = 0; round < 120; ++round) {
    test::Host host;
    const bool utf16 = round % 10 == 9;
    const std::string text = random_panel(random);
    host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
    const WindowBody body = read_window_body(native(), host.window_file());
    for (const bool installing : {true, false}) {
      host.dir.write("aircraft/a/panel.cfg", utf16 ? test::utf16_file_of(text) : text);
      const Producer produce = installing ? install_producer("Clock", body) : remove_producer("Clock");
      const Written expected = line_by_line(host.panel(), produce);
      const RewriteOutcome got =
          installing ? install_window(native(), host.panel(), "Clock", host.window_file(), {host.temp()})
                     : remove_window(native(), host.panel(), "Clock", {host.temp()});
      const std::string what = std::string(installing ? "install" : "remove") + " round " + std::to_string(round);
      ASSERT_EQ(got.status, expected.status) << what << ": " << got.reason;
      if (!got.replaced()) continue;
      const std::string written = host.dir.read("aircraft/a/panel.cfg");
      ASSERT_EQ(utf16 ? test::utf8_of_utf16_file(written) : written, expected.bytes) << what;
    }
  }
}

#if !defined(_WIN32)
using sembrix::testing::in_child;

// A run holds the temporary file from its first rewrite to its end, so no
// other process's rewrite comes between two of its rewrites; a run that
// cannot get it fails every rewrite with the reason and changes nothing.
TEST(RewriteRun, HoldsTheTemporaryFileFromTheFirstRewriteToItsEnd) {
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", join_lines(kBefore));
  host.dir.write("aircraft/b/panel.cfg", join_lines(kBefore));
  host.dir.write("tivak.cfg", join_lines({"//Radio", "k=r"}));
  const auto other_rewrite = [&] {
    // Only whether it got the temporary file: once Clock is gone, b is left
    // as it is.
    const RewriteOutcome got =
        remove_window(native(), host.panel("aircraft/b"), "Clock", {host.temp(), std::chrono::milliseconds(0)});
    return got.replaced() || got.status == RewriteStatus::NotInstalled ? 0 : 1;
  };
  {
    RewriteRun run(native(), {host.temp()});
    EXPECT_EQ(in_child(other_rewrite), 0) << "held before the first rewrite";
    ASSERT_TRUE(run.remove(host.panel("aircraft/a"), "Clock").replaced());
    EXPECT_EQ(in_child(other_rewrite), 1) << "not held after the first rewrite";
    ASSERT_TRUE(run.install(host.panel("aircraft/a"), "Radio", host.window_file()).replaced());
    ASSERT_TRUE(run.install(host.panel("aircraft/b"), "Radio", host.window_file()).replaced());
    EXPECT_EQ(in_child(other_rewrite), 1) << "not held after the third rewrite";
    EXPECT_EQ(test::split_lines(host.dir.read("aircraft/a/panel.cfg")),
              (Lines{"[Window Titles]", "window00=Main", "window01=Radio", "", "[Window00]", "a", "", "[Window01]",
                     "//Radio", "k=r"}));
  }
  EXPECT_EQ(in_child(other_rewrite), 0) << "still held after the run ended";

  // Held from outside: the run gives up once, and every rewrite says why.
  const std::string b_before = host.dir.read("aircraft/b/panel.cfg");
  std::unique_ptr<platform::FileLock> held;
  ASSERT_EQ(native().lock(host.temp(), std::chrono::milliseconds(0), held), 0);
  const int status = in_child([&] {
    RewriteRun run(native(), {host.temp(), std::chrono::milliseconds(0)});
    const std::string reason = run.hold();
    if (reason.find("tivak.tmp") == std::string::npos) return 2;
    const RewriteOutcome first = run.remove(host.panel("aircraft/b"), "Radio");
    const RewriteOutcome second = run.install(host.panel("aircraft/b"), "Other", host.window_file());
    return first.reason == reason && second.reason == reason && !first.replaced() && !second.replaced() ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(host.dir.read("aircraft/b/panel.cfg"), b_before);
}

#endif  // !_WIN32

// A file error carries the failing call's code, whichever step failed, for
// a caller that tells the user what to do about it.
TEST(RewriteRun, AFileErrorCarriesTheFailingCallsCode) {
  for (FsOp op : {FsOp::Lock, FsOp::Open, FsOp::Create, FsOp::Replace}) {
    SCOPED_TRACE(fs_op_name(op));
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", join_lines(kBefore));
    FaultFileSystem fs(native());
    fs.fail(op, 1, EACCES);
    RewriteRun run(fs, {host.temp()});
    const RewriteOutcome outcome = run.remove(host.panel("aircraft/a"), "Clock");
    EXPECT_EQ(outcome.status, RewriteStatus::FileError);
    EXPECT_EQ(outcome.code, EACCES);
    EXPECT_FALSE(outcome.reason.empty());
    EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), join_lines(kBefore));
  }
}

// A list rewritten by several workers, or by the calling thread alone:
// every outcome told once, in the order of the list, and a Cancel asked
// before each file is handed out leaves exactly the first files of the
// list done (the files in hand finish), whatever the workers.
TEST(RewriteRun, AListIsToldInItsOrderAndCancelLeavesExactlyItsFirstFilesDone) {
  const std::string plain = join_lines({"[Window Titles]", "window00=Main", "", "[Window00]", "a"});
  constexpr std::size_t kFiles = 40;
  for (const unsigned workers : {1u, 4u}) {
    for (const std::size_t cancel_after : {kFiles, std::size_t{3}}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, cancelled after " + std::to_string(cancel_after));
      test::Host host;
      host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
      RewriteList list;
      list.title = "Clock";
      list.window_file = host.window_file();
      for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string folder = "aircraft/a" + std::to_string(i);
        host.dir.write(folder + "/panel.cfg", plain);
        list.files.push_back({host.panel(folder), true});
      }
      RewriteOptions options{host.temp()};
      options.workers = workers;
      RewriteRun run(native(), options);
      std::vector<std::size_t> told;
      const std::size_t done = run.rewrite_all(
          list,
          [&](std::size_t index, const RewriteOutcome& outcome) {
            EXPECT_TRUE(outcome.replaced()) << index << ": " << outcome.reason;
            told.push_back(index);
          },
          [&] { return told.size() >= cancel_after; });
      std::vector<std::size_t> in_order(done);
      for (std::size_t i = 0; i < done; ++i) in_order[i] = i;
      EXPECT_EQ(told, in_order);
      EXPECT_GE(done, std::min(cancel_after, kFiles));
      if (cancel_after < kFiles) {
        EXPECT_LT(done, kFiles);
      }
      for (std::size_t i = 0; i < kFiles; ++i) {
        const bool installed = host.dir.read("aircraft/a" + std::to_string(i) + "/panel.cfg") != plain;
        EXPECT_EQ(installed, i < done) << "file " << i;
      }
    }
  }
}

// The native file system, seen from the rewrites of a run on several
// workers: which files are open for reading, and whether a replace found
// the file it replaces open in another rewrite (which Windows refuses:
// "Access denied"). The replace of the panel file in the folder named
// `slow_target` waits up to a second for such a reading to show, and the
// opening of the folder `slow_folder` until that replace is done, so that a rewrite later in the list meets the
// replace while an earlier one has not yet claimed anything.
class OpenFilesWatch : public FileSystem {
 public:
  std::string slow_folder, slow_target;
  bool replaced_an_open_file = false;

  ErrorCode open_folder(const std::string& path, std::unique_ptr<platform::Folder>& folder) override {
    std::unique_ptr<platform::Folder> opened;
    const ErrorCode code = native().open_folder(path, opened);
    if (code == 0) folder = std::make_unique<Watched>(*this, std::move(opened));
    return code;
  }
  ErrorCode list_folder(const std::string& path, std::vector<platform::FolderEntry>& entries) override {
    return native().list_folder(path, entries);
  }
  ErrorCode open_read(const std::string& path, std::unique_ptr<platform::ReadFile>& file) override {
    return native().open_read(path, file);
  }
  ErrorCode create_new(const std::string& path, const platform::FileIdentity* like,
                       std::unique_ptr<platform::WriteFile>& file) override {
    return native().create_new(path, like, file);
  }
  ErrorCode may_write(const std::string& path) override { return native().may_write(path); }
  ErrorCode remove(const std::string& path) override { return native().remove(path); }
  ErrorCode move(const std::string& from, const std::string& to) override { return native().move(from, to); }
  ErrorCode link_or_copy(const std::string& from, const platform::FileIdentity& from_id, const std::string& to,
                         platform::FileIdentity& made) override {
    return native().link_or_copy(from, from_id, to, made);
  }
  ErrorCode replace(const std::string& from, const platform::FileIdentity& from_id, const std::string& to,
                    const platform::FileIdentity& to_was) override {
    return native().replace(from, from_id, to, to_was);
  }
  ErrorCode flush_folder(const std::string& path) override { return native().flush_folder(path); }
  ErrorCode lock(const std::string& path, std::chrono::milliseconds wait,
                 std::unique_ptr<platform::FileLock>& held) override {
    return native().lock(path, wait, held);
  }
  bool hold_outlives_file() const override { return native().hold_outlives_file(); }
  unsigned calls_at_once() const override { return native().calls_at_once(); }
  std::string describe(ErrorCode code) const override { return native().describe(code); }
  bool is_not_found(ErrorCode code) const override { return native().is_not_found(code); }

 private:
  static std::string key(const platform::FileIdentity& id) {
    return std::to_string(id.device) + ":" + std::to_string(id.number);
  }
  class Reading : public platform::ReadFile {
   public:
    Reading(OpenFilesWatch& watch, std::unique_ptr<platform::ReadFile> inner, std::string key)
        : watch_(watch), inner_(std::move(inner)), key_(std::move(key)) {}
    ~Reading() override { close(); }
    ErrorCode read(char* buffer, std::size_t capacity, std::size_t& got) override {
      return inner_->read(buffer, capacity, got);
    }
    ErrorCode identity(platform::FileIdentity& id) override { return inner_->identity(id); }
    ErrorCode close() override {
      const ErrorCode code = inner_->close();
      if (!key_.empty()) {
        const std::lock_guard<std::mutex> lock(watch_.mutex_);
        --watch_.open_[key_];
        key_.clear();
      }
      return code;
    }

   private:
    OpenFilesWatch& watch_;
    std::unique_ptr<platform::ReadFile> inner_;
    std::string key_;
  };
  class Watched : public platform::Folder {
   public:
    Watched(OpenFilesWatch& watch, std::unique_ptr<platform::Folder> inner) : watch_(watch), inner_(std::move(inner)) {}
    const std::string& path() const override { return inner_->path(); }
    ErrorCode list(std::vector<platform::FolderEntry>& entries) override { return inner_->list(entries); }
    ErrorCode open_folder(const std::string& name, platform::Links links,
                          std::unique_ptr<platform::Folder>& folder) override {
      if (name == watch_.slow_folder) {
        std::unique_lock<std::mutex> lock(watch_.mutex_);
        watch_.changed_.wait(lock, [&] { return watch_.slow_replaced_; });
      }
      std::unique_ptr<platform::Folder> opened;
      const ErrorCode code = inner_->open_folder(name, links, opened);
      if (code == 0) folder = std::make_unique<Watched>(watch_, std::move(opened));
      return code;
    }
    ErrorCode open_read(const std::string& name, platform::Links links,
                        std::unique_ptr<platform::ReadFile>& file) override {
      std::unique_ptr<platform::ReadFile> opened;
      const ErrorCode code = inner_->open_read(name, links, opened);
      platform::FileIdentity id;
      if (code != 0 || opened->identity(id) != 0) {
        file = std::move(opened);
        return code;
      }
      {
        const std::lock_guard<std::mutex> lock(watch_.mutex_);
        ++watch_.open_[key(id)];
      }
      watch_.changed_.notify_all();
      file = std::make_unique<Reading>(watch_, std::move(opened), key(id));
      return 0;
    }
    ErrorCode create_new(const std::string& name, const platform::FileIdentity* like,
                         std::unique_ptr<platform::WriteFile>& file) override {
      return inner_->create_new(name, like, file);
    }
    ErrorCode may_write(const std::string& name) override { return inner_->may_write(name); }
    ErrorCode remove(const std::string& name) override { return inner_->remove(name); }
    ErrorCode move(const std::string& from, const std::string& to) override { return inner_->move(from, to); }
    ErrorCode link_or_copy(const std::string& from, const platform::FileIdentity& from_id, platform::Folder& into,
                           const std::string& to, platform::FileIdentity& made) override {
      return inner_->link_or_copy(from, from_id, into, to, made);
    }
    ErrorCode replace(const std::string& from, const platform::FileIdentity& from_id, const std::string& to,
                      const platform::FileIdentity& to_was) override {
      const std::string& folder = inner_->path();
      const bool slow =
          to == kPanelFileName && folder.size() > watch_.slow_target.size() &&
          folder.compare(folder.size() - watch_.slow_target.size(), std::string::npos, watch_.slow_target) == 0 &&
          platform::is_path_separator(folder[folder.size() - watch_.slow_target.size() - 1]);
      {
        std::unique_lock<std::mutex> lock(watch_.mutex_);
        if (slow)
          watch_.changed_.wait_for(lock, std::chrono::seconds(1), [&] { return watch_.open_[key(to_was)] > 0; });
        if (watch_.open_[key(to_was)] > 0) watch_.replaced_an_open_file = true;
      }
      const ErrorCode code = inner_->replace(from, from_id, to, to_was);
      if (slow) {
        {
          const std::lock_guard<std::mutex> lock(watch_.mutex_);
          watch_.slow_replaced_ = true;
        }
        watch_.changed_.notify_all();
      }
      return code;
    }
    ErrorCode flush() override { return inner_->flush(); }
    ErrorCode lock(const std::string& name, std::chrono::milliseconds wait,
                   std::unique_ptr<platform::FileLock>& held) override {
      return inner_->lock(name, wait, held);
    }
    ErrorCode identity(platform::FileIdentity& id) override { return inner_->identity(id); }

   private:
    OpenFilesWatch& watch_;
    std::unique_ptr<platform::Folder> inner_;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, int> open_;
  bool slow_replaced_ = false;
};

// No rewrite of a run holds open a panel file that an earlier rewrite of the
// run is replacing: a rewrite whose folder an earlier one has in hand opens
// nothing in it until that one has told its outcome, also where a rewrite
// between them in the list is slow to start.
TEST(RewriteRun, NoRewriteHoldsAFileOpenThatAnEarlierOneReplaces) {
  test::Host host;
  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  const std::string plain = join_lines({"[Window Titles]", "window00=Main", "", "[Window00]", "a"});
  host.dir.write("aircraft/a/panel.cfg", plain);
  host.dir.write("aircraft/b/panel.cfg", plain);
  OpenFilesWatch fs;
  fs.slow_folder = "b";
  fs.slow_target = "a";
  RewriteOptions options{host.temp()};
  options.workers = 3;
  RewriteRun run(fs, options);
  RewriteList list{
      {{host.panel("aircraft/a"), true}, {host.panel("aircraft/b"), true}, {host.panel("aircraft/a"), false}},
      "Clock",
      host.window_file(),
      {}};
  std::vector<RewriteStatus> got;
  run.rewrite_all(list, [&](std::size_t, const RewriteOutcome& outcome) {
    got.push_back(outcome.status);
    EXPECT_TRUE(outcome.replaced()) << outcome.reason;
  });
  EXPECT_EQ(got.size(), 3u);
  EXPECT_FALSE(fs.replaced_an_open_file);
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg").find("Clock"), std::string::npos);
  EXPECT_NE(host.dir.read("aircraft/b/panel.cfg").find("Clock"), std::string::npos);
}

// Two rewrites are never in hand on one panel file or one panel folder at
// once: each is done after the one before it in the list, as it would be
// by one rewrite after the other. The same file named again is found
// installed (and a panel file that is a link to it is refused, never
// followed); two panel files of one folder (which share its staging name)
// are both rewritten.
TEST(RewriteRun, RewritesOfOneFileOrOneFolderTakeTurnsInTheOrderOfTheList) {
  const std::string plain = join_lines({"[Window Titles]", "window00=Main", "", "[Window00]", "a"});
  test::Host host;
  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  host.dir.write("aircraft/a/panel.cfg", plain);
  RewriteList list;
  list.title = "Clock";
  list.window_file = host.window_file();
  std::vector<RewriteStatus> expected;
  for (int i = 0; i < 6; ++i) {
    list.files.push_back({host.panel("aircraft/a"), true});
    expected.push_back(i == 0 ? RewriteStatus::Replaced : RewriteStatus::AlreadyInstalled);
  }
#if !defined(_WIN32)
  // A folder whose panel.cfg is a link to a's.
  std::filesystem::create_directories(std::filesystem::u8path(host.dir.at("aircraft/l")));
  std::filesystem::create_symlink(std::filesystem::u8path(host.panel("aircraft/a")),
                                  std::filesystem::u8path(host.panel("aircraft/l")));
  list.files.push_back({host.panel("aircraft/l"), true});
  expected.push_back(RewriteStatus::FileError);
  // Two panel files, told apart by case, in one folder.
  for (int i = 0; i < 3; ++i) {
    const std::string folder = "aircraft/b" + std::to_string(i);
    host.dir.write(folder + "/panel.cfg", plain);
    host.dir.write(folder + "/PANEL.CFG", plain);
    list.files.push_back({host.panel(folder), true});
    list.files.push_back({host.dir.at(folder + "/PANEL.CFG"), true});
    expected.insert(expected.end(), {RewriteStatus::Replaced, RewriteStatus::Replaced});
  }
#endif
  RewriteOptions options{host.temp()};
  options.workers = 8;
  RewriteRun run(native(), options);
  std::vector<RewriteStatus> got;
  run.rewrite_all(list, [&](std::size_t, const RewriteOutcome& outcome) {
    got.push_back(outcome.status);
    EXPECT_TRUE(outcome.replaced() || outcome.status == RewriteStatus::AlreadyInstalled ||
                outcome.reason == "panel.cfg is a link; not followed")
        << outcome.reason;
  });
  EXPECT_EQ(got, expected);
  const std::string installed = host.dir.read("aircraft/a/panel.cfg");
  EXPECT_NE(installed, plain);
#if !defined(_WIN32)
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(host.dir.read("aircraft/b" + std::to_string(i) + "/panel.cfg"), installed);
    EXPECT_EQ(host.dir.read("aircraft/b" + std::to_string(i) + "/PANEL.CFG"), installed);
  }
#endif
}
}  // namespace
}  // namespace sembrix::panelcfg
