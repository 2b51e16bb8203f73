#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/fs/file_system.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace sembrix::platform {
namespace {

using sembrix::testing::in_child;
using sembrix::testing::TempDir;
using namespace std::chrono_literals;

FileSystem& fs() { return native_file_system(); }

mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

struct stat stat_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

TEST(PosixFileSystem, ListsVisibleEntriesWithKindsAndNeverFollowsFolderLinks) {
  TempDir dir;
  dir.write("panel.cfg", "x");
  dir.write(".hidden.cfg", "x");
  dir.make_folder("sub");
  dir.make_folder(".git");
  ASSERT_EQ(::symlink(dir.at("sub").c_str(), dir.at("to-folder").c_str()), 0);
  ASSERT_EQ(::symlink(dir.at("panel.cfg").c_str(), dir.at("to-file").c_str()), 0);
  ASSERT_EQ(::symlink(dir.at("missing").c_str(), dir.at("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.at("pipe").c_str(), 0600), 0);

  std::vector<FolderEntry> entries;
  ASSERT_EQ(fs().list_folder(dir.path(), entries), 0);
  std::map<std::string, EntryKind> kinds;
  for (const auto& entry : entries) kinds[entry.name] = entry.kind;
  const std::map<std::string, EntryKind> expected{
      {"panel.cfg", EntryKind::File},   {"sub", EntryKind::Folder},
      {"to-folder", EntryKind::Other},  {"to-file", EntryKind::File},
      {"dangling", EntryKind::Other},   {"pipe", EntryKind::Other}};
  EXPECT_EQ(kinds, expected);

  entries.push_back({"stale", EntryKind::File});
  const ErrorCode missing = fs().list_folder(dir.at("missing"), entries);
  EXPECT_TRUE(fs().is_not_found(missing)) << fs().describe(missing);
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(fs().is_not_found(fs().list_folder(dir.at("panel.cfg/x"), entries)));
  EXPECT_FALSE(fs().describe(missing).empty());
}

TEST(PosixFileSystem, WritesReadsAndClosesFiles) {
  TempDir dir;
  const std::string path = dir.at("f.cfg");
  dir.write("f.cfg", "old content that is longer");

  std::unique_ptr<WriteFile> out;
  ASSERT_EQ(fs().create_write(path, out), 0);
  const std::string bytes("new\0\r\n", 6);
  ASSERT_EQ(out->write(bytes.data(), bytes.size()), 0);
  EXPECT_EQ(out->close(), 0);
  EXPECT_EQ(out->close(), EBADF);
  EXPECT_EQ(out->write("x", 1), EBADF);
  EXPECT_EQ(dir.read("f.cfg"), bytes);  // emptied first, not overwritten in place

  std::unique_ptr<ReadFile> in;
  ASSERT_EQ(fs().open_read(path, in), 0);
  std::string got;
  char buffer[4];
  for (std::size_t n = 1; n != 0;) {
    ASSERT_EQ(in->read(buffer, sizeof buffer, n), 0);
    got.append(buffer, n);
  }
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(in->close(), 0);
  EXPECT_EQ(in->close(), EBADF);

  dir.make_folder("folder");
  EXPECT_EQ(fs().open_read(dir.at("folder"), in), EISDIR);
  EXPECT_EQ(in, nullptr);
  EXPECT_TRUE(fs().is_not_found(fs().open_read(dir.at("missing"), in)));
}

TEST(PosixFileSystem, RemoveRefusesReadOnlyFilesAndFolders) {
  TempDir dir;
  dir.write("ro.cfg", "keep");
  ASSERT_EQ(::chmod(dir.at("ro.cfg").c_str(), 0444), 0);
  EXPECT_EQ(fs().remove(dir.at("ro.cfg")), EACCES);
  EXPECT_EQ(dir.read("ro.cfg"), "keep");

  dir.make_folder("folder");
  EXPECT_EQ(fs().remove(dir.at("folder")), EISDIR);
  EXPECT_TRUE(dir.exists("folder"));

  dir.write("rw.cfg", "x");
  EXPECT_EQ(fs().remove(dir.at("rw.cfg")), 0);
  EXPECT_FALSE(dir.exists("rw.cfg"));
  EXPECT_TRUE(fs().is_not_found(fs().remove(dir.at("rw.cfg"))));
}

TEST(PosixFileSystem, MoveAndLinkOrCopyRefuseAnExistingTarget) {
  TempDir dir;
  dir.write("from", "new");
  dir.write("to", "old");
  EXPECT_EQ(fs().move(dir.at("from"), dir.at("to")), EEXIST);
  EXPECT_EQ(fs().link_or_copy(dir.at("from"), dir.at("to")), EEXIST);
  EXPECT_EQ(dir.read("from"), "new");
  EXPECT_EQ(dir.read("to"), "old");

  EXPECT_EQ(fs().move(dir.at("from"), dir.at("moved")), 0);
  EXPECT_FALSE(dir.exists("from"));
  EXPECT_EQ(dir.read("moved"), "new");

  EXPECT_EQ(fs().link_or_copy(dir.at("moved"), dir.at("linked")), 0);
  EXPECT_EQ(dir.read("moved"), "new");
  EXPECT_EQ(dir.read("linked"), "new");
}

TEST(PosixFileSystem, MoveAcrossFileSystemsCopiesThenDeletes) {
  TempDir dir;
  std::string other = "/dev/shm/sembrix-XXXXXX";
  if (::access("/dev/shm", W_OK) != 0 || ::mkdtemp(other.data()) == nullptr)
    GTEST_SKIP() << "no second writable file system";
  struct Cleanup {
    std::string path;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } cleanup{other};
  if (stat_of(other).st_dev == stat_of(dir.path()).st_dev)
    GTEST_SKIP() << "/dev/shm is on the same file system as " << dir.path();

  dir.write("from", "content");
  ASSERT_EQ(::chmod(dir.at("from").c_str(), 0640), 0);
  sembrix::testing::write_file(other + "/taken", "old");
  EXPECT_EQ(fs().move(dir.at("from"), other + "/taken"), EEXIST);
  EXPECT_EQ(sembrix::testing::read_file(other + "/taken"), "old");
  EXPECT_EQ(dir.read("from"), "content");

  ASSERT_EQ(fs().move(dir.at("from"), other + "/moved"), 0);
  EXPECT_FALSE(dir.exists("from"));
  EXPECT_EQ(sembrix::testing::read_file(other + "/moved"), "content");
  EXPECT_EQ(mode_of(other + "/moved"), 0640u);

  ASSERT_EQ(fs().link_or_copy(other + "/moved", dir.at("copied")), 0);
  EXPECT_EQ(dir.read("copied"), "content");
  EXPECT_EQ(stat_of(dir.at("copied")).st_nlink, 1u);
}

TEST(PosixFileSystem, ReplaceRefusesReadOnlyTargetAndKeepsTheTargetsMode) {
  TempDir dir;
  dir.write("new", "new");
  dir.write("ro", "old");
  ASSERT_EQ(::chmod(dir.at("ro").c_str(), 0444), 0);
  EXPECT_EQ(fs().replace(dir.at("new"), dir.at("ro")), EACCES);
  EXPECT_EQ(dir.read("new"), "new");
  EXPECT_EQ(dir.read("ro"), "old");

  dir.write("target", "old");
  ASSERT_EQ(::chmod(dir.at("target").c_str(), 0640), 0);
  ASSERT_EQ(::chmod(dir.at("new").c_str(), 0600), 0);
  ASSERT_EQ(fs().replace(dir.at("new"), dir.at("target")), 0);
  EXPECT_FALSE(dir.exists("new"));
  EXPECT_EQ(dir.read("target"), "new");
  EXPECT_EQ(mode_of(dir.at("target")), 0640u);

  dir.write("other", "x");
  EXPECT_TRUE(fs().is_not_found(fs().replace(dir.at("other"), dir.at("absent"))));
  EXPECT_TRUE(dir.exists("other"));
}

TEST(PosixFileSystem, LockExcludesOtherProcessesUntilReleased) {
  TempDir dir;
  const std::string path = dir.at("panel.cfg.tmp");
  std::unique_ptr<FileLock> held;
  ASSERT_EQ(fs().lock(path, 0ms, held), 0);
  ASSERT_NE(held, nullptr);

  const auto try_lock = [&] {
    std::unique_ptr<FileLock> second;
    const ErrorCode code = fs().lock(path, 50ms, second);
    return code == 0 ? (second != nullptr ? 0 : 2) : 1;
  };
  EXPECT_EQ(in_child(try_lock), 1) << "a second process took a held lock";
  held.reset();
  EXPECT_EQ(in_child(try_lock), 0) << "the released lock could not be taken";
}

TEST(PosixFileSystem, LockHoldsWhileTheTemporaryFileComesAndGoes) {
  TempDir dir;
  const std::string path = dir.at("panel.cfg.tmp");
  std::unique_ptr<FileLock> held;
  ASSERT_EQ(fs().lock(path, 0ms, held), 0);
  const auto try_lock = [&] {
    std::unique_ptr<FileLock> second;
    return fs().lock(path, 50ms, second) == 0 ? 0 : 1;
  };
  // What a run of rewrites does with the file under one hold: made, linked
  // beside a panel file, removed; or renamed away.
  for (int i = 0; i < 2; ++i) {
    dir.write("panel.cfg.tmp", "new content");
    ASSERT_EQ(::link(path.c_str(), dir.at("panel.cfg.new").c_str()), 0);
    ASSERT_EQ(::rename(dir.at("panel.cfg.new").c_str(), dir.at("panel.cfg").c_str()), 0);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(in_child(try_lock), 1) << "the hold was lost when the file was removed";
    dir.write("panel.cfg.tmp", "new content");
    ASSERT_EQ(::rename(path.c_str(), dir.at("panel.cfg").c_str()), 0);
    EXPECT_EQ(in_child(try_lock), 1) << "the hold was lost when the file was renamed away";
  }
  held.reset();
  EXPECT_EQ(in_child(try_lock), 0);
}

TEST(PosixFileSystem, LockNeverHoldsAFileSharedWithAnotherName) {
  TempDir dir;
  dir.write("panel.cfg", "window content");
  const std::string path = dir.at("panel.cfg.tmp");
  ASSERT_EQ(::link(dir.at("panel.cfg").c_str(), path.c_str()), 0);
  const auto panel_before = stat_of(dir.at("panel.cfg"));

  std::unique_ptr<FileLock> held;
  ASSERT_EQ(fs().lock(path, 0ms, held), 0);
  const auto panel_after = stat_of(dir.at("panel.cfg"));
  EXPECT_EQ(dir.read("panel.cfg"), "window content");
  EXPECT_EQ(panel_after.st_ino, panel_before.st_ino);
  EXPECT_EQ(panel_after.st_nlink, 1u);
  EXPECT_FALSE(dir.exists("panel.cfg.tmp"));
}

}  // namespace
}  // namespace sembrix::platform
