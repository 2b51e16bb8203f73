#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <random>
#include <thread>

#include "platform/fs/file_system.h"
#include "tests/support/child_process.h"
#include "tests/support/race_rounds.h"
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

// The file at `path` as a handle on it shows it.
// Whether the file system of the file at `path` grants a read lease on it,
// the proof the replace takes that nobody wrote a file since it was read.
bool grants_read_leases(const std::string& path) {
  const int probe = ::open(path.c_str(), O_RDONLY);
  if (probe < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return false;
  }
  const bool leases = ::fcntl(probe, F_SETLEASE, F_RDLCK) == 0;
  ::close(probe);
  return leases;
}

FileIdentity identity_of(const std::string& path) {
  std::unique_ptr<ReadFile> file;
  FileIdentity id;
  EXPECT_EQ(fs().open_read(path, file), 0) << path;
  if (file) {
    EXPECT_EQ(file->identity(id), 0) << path;
  }
  return id;
}

// The file at `path` as a reading of it shows it: its identity, and the
// checksum of every byte read.
FileIdentity read_whole(const std::string& path) {
  std::unique_ptr<ReadFile> file;
  FileIdentity id;
  EXPECT_EQ(fs().open_read(path, file), 0) << path;
  if (!file) return id;
  EXPECT_EQ(file->identity(id), 0) << path;
  ContentChecksum sum;
  char buffer[4096];
  for (std::size_t got = 0; file->read(buffer, sizeof buffer, got) == 0 && got > 0;) sum.add(buffer, got);
  id.checksum = sum.value();
  id.checksummed = sum.bytes();
  return id;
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
  const std::map<std::string, EntryKind> expected{{"panel.cfg", EntryKind::File},  {"sub", EntryKind::Folder},
                                                  {"to-folder", EntryKind::Other}, {"to-file", EntryKind::File},
                                                  {"dangling", EntryKind::Other},  {"pipe", EntryKind::Other}};
  EXPECT_EQ(kinds, expected);

  entries.push_back({"stale", EntryKind::File});
  const ErrorCode missing = fs().list_folder(dir.at("missing"), entries);
  EXPECT_TRUE(fs().is_not_found(missing)) << fs().describe(missing);
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(fs().is_not_found(fs().list_folder(dir.at("panel.cfg/x"), entries)));
  EXPECT_FALSE(fs().describe(missing).empty());
}

// A folder's handle tells which names left out of its listing the listing
// met: absent only for a hidden name the last whole listing did not meet,
// never before a listing or for a name the caller sees in the listing.
TEST(PosixFileSystem, AListingTellsWhichHiddenNamesItDidNotMeet) {
  TempDir dir;
  dir.write(".left", "x");
  ASSERT_EQ(::mkfifo(dir.at(".pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.at("missing").c_str(), dir.at(".link").c_str()), 0);
  dir.write("shown", "x");
  std::unique_ptr<Folder> folder;
  ASSERT_EQ(fs().open_folder(dir.path(), folder), 0);
  EXPECT_FALSE(folder->listed_absent(".gone")) << "before any listing";
  std::vector<FolderEntry> entries;
  ASSERT_EQ(folder->list(entries), 0);
  for (const char* name : {".left", ".pipe", ".link", "shown", "other", ".", ".."})
    EXPECT_FALSE(folder->listed_absent(name)) << name;
  EXPECT_TRUE(folder->listed_absent(".gone"));
  // Listed again, the handle tells of the new listing.
  ASSERT_EQ(::unlink(dir.at(".left").c_str()), 0);
  dir.write(".gone", "x");
  ASSERT_EQ(folder->list(entries), 0);
  EXPECT_TRUE(folder->listed_absent(".left"));
  EXPECT_FALSE(folder->listed_absent(".gone"));
}

TEST(PosixFileSystem, WritesReadsAndClosesFiles) {
  TempDir dir;
  const std::string path = dir.at("f.cfg");
  dir.write("f.cfg", "old content that is longer");

  ASSERT_EQ(::link(path.c_str(), dir.at("second name").c_str()), 0);

  std::unique_ptr<WriteFile> out;
  ASSERT_EQ(fs().create_new(path, nullptr, out), 0);
  const std::string bytes("new\0\r\n", 6);
  ASSERT_EQ(out->write(bytes.data(), bytes.size()), 0);
  FileIdentity written;
  ASSERT_EQ(out->identity(written), 0);
  EXPECT_EQ(out->close(), 0);
  EXPECT_EQ(out->close(), EBADF);
  EXPECT_EQ(out->write("x", 1), EBADF);
  EXPECT_EQ(dir.read("f.cfg"), bytes);
  // A new file: the old one, under its other name, is left as it was.
  EXPECT_EQ(dir.read("second name"), "old content that is longer");
  EXPECT_TRUE(identity_of(path).same_file(written));
  EXPECT_EQ(written.size, bytes.size());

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

// A FIFO would block the open until a writer came, a device would hand out
// bytes without end: neither is opened as a file, and nothing waits.
TEST(PosixFileSystem, OnlyRegularFilesOpenForReading) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.at("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.at("zero").c_str()), 0);
  ASSERT_EQ(::symlink(dir.at("pipe").c_str(), dir.at("to-pipe").c_str()), 0);
  dir.write("plain", "x");
  ASSERT_EQ(::symlink(dir.at("plain").c_str(), dir.at("to-plain").c_str()), 0);
  const int status = in_child([&] {
    for (const char* name : {"pipe", "zero", "to-pipe"}) {
      std::unique_ptr<ReadFile> in;
      if (fs().open_read(dir.at(name), in) != kNotRegularFile || in != nullptr) return 1;
    }
    std::unique_ptr<ReadFile> in;
    if (fs().open_read("/dev/null", in) != kNotRegularFile) return 2;
    if (fs().open_read(dir.at("to-plain"), in) != 0) return 3;
    // The descriptor reads as a file does: it waits for data, not "try again".
    char byte = 0;
    std::size_t got = 0;
    return in->read(&byte, 1, got) == 0 && got == 1 && byte == 'x' ? 0 : 4;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fs().describe(kNotRegularFile), "not a regular file");
}

#if defined(__linux__)
// The kernel's own files pass for regular ones but may block a read forever
// (/proc/kmsg): they are refused, also through a link.
TEST(PosixFileSystem, FilesOfProcAndSysAreNotRead) {
  TempDir dir;
  ASSERT_EQ(::symlink("/proc/self/status", dir.at("panel.cfg").c_str()), 0);
  for (const std::string& path : {std::string("/proc/self/status"), std::string("/proc/version"), dir.at("panel.cfg"),
                                  std::string("/sys/kernel/uevent_seqnum")}) {
    SCOPED_TRACE(path);
    if (::access(path.c_str(), R_OK) != 0) continue;  // not on every kernel
    std::unique_ptr<ReadFile> in;
    EXPECT_EQ(fs().open_read(path, in), kSystemFile);
    EXPECT_EQ(in, nullptr);
  }
  EXPECT_EQ(fs().describe(kSystemFile), "a file of the system (/proc, /sys); not read");
}
#endif

#if defined(__linux__)
// Through folder handles too, the kernel's files are refused wherever they
// are mounted: in a folder of the system's file system below an ordinary
// one, and as one file mounted over a name of an ordinary folder, after a
// file of that folder's own file system was read through the same handles.
TEST(PosixFileSystem, FilesOfProcAreNotReadThroughFolderHandlesWhereverMounted) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.at("panel").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.at("proc").c_str(), 0755), 0);
  dir.write("panel/panel.cfg", "[Window Titles]\n");
  dir.write("panel/over.cfg", "plain");
  const int status = sembrix::testing::in_child([&] {
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (::mount("/proc", dir.at("proc").c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return 77;
    if (::mount("/proc/version", dir.at("panel/over.cfg").c_str(), nullptr, MS_BIND, nullptr) != 0) return 77;
    std::unique_ptr<Folder> top, panel, proc;
    FileIdentity id;
    if (fs().open_folder(dir.path(), top) != 0 || top->identity(id) != 0) return 1;
    if (top->open_folder("panel", Links::NotFollowed, panel) != 0 || panel->identity(id) != 0) return 2;
    std::unique_ptr<ReadFile> in;
    if (panel->open_read("panel.cfg", Links::NotFollowed, in) != 0) return 3;
    if (panel->open_read("over.cfg", Links::NotFollowed, in) != kSystemFile || in != nullptr) return 4;
    if (top->open_folder("proc", Links::NotFollowed, proc) != 0 || proc->identity(id) != 0) return 5;
    if (proc->open_read("version", Links::NotFollowed, in) != kSystemFile || in != nullptr) return 6;
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "no mount namespace here (root only)";
  EXPECT_EQ(status, 0);
}
#endif

// Whatever a leftover at the name is, the new file is made in its place and
// only there: a link's target, another name of a leftover file, are never
// written. A folder is refused.
TEST(PosixFileSystem, CreateNewMakesAFileOfItsOwnAtTheName) {
  TempDir dir;
  dir.write("victim", "outside");
  ASSERT_EQ(::chmod(dir.at("victim").c_str(), 0600), 0);
  const std::string victim_before = dir.read("victim");
  ASSERT_EQ(::symlink(dir.at("victim").c_str(), dir.at("link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.at("nowhere").c_str(), dir.at("dangling").c_str()), 0);
  ASSERT_EQ(::link(dir.at("victim").c_str(), dir.at("hard").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.at("pipe").c_str(), 0600), 0);
  for (const char* name : {"link", "dangling", "hard", "pipe"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<WriteFile> out;
    ASSERT_EQ(fs().create_new(dir.at(name), nullptr, out), 0);
    ASSERT_EQ(out->write("ours", 4), 0);
    ASSERT_EQ(out->close(), 0);
    EXPECT_TRUE(S_ISREG(stat_of(dir.at(name)).st_mode));
    EXPECT_EQ(stat_of(dir.at(name)).st_nlink, 1u);
    EXPECT_EQ(dir.read(name), "ours");
    EXPECT_EQ(dir.read("victim"), victim_before);
  }
  EXPECT_FALSE(dir.exists("nowhere"));

  dir.make_folder("folder");
  std::unique_ptr<WriteFile> out;
  EXPECT_EQ(fs().create_new(dir.at("folder"), nullptr, out), EISDIR);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(dir.exists("folder"));
}

// Whatever the umask, the new file is open to its owner alone until it takes
// the mode of the file it stands for, and that before its first byte: no
// other user can open it in between.
TEST(PosixFileSystem, CreateNewIsNeverWiderThanTheFileItStandsFor) {
  TempDir dir;
  dir.write("private", "x");
  ASSERT_EQ(::chmod(dir.at("private").c_str(), 0600), 0);
  dir.write("shared", "x");
  ASSERT_EQ(::chmod(dir.at("shared").c_str(), 0644), 0);
  const FileIdentity private_file = identity_of(dir.at("private"));
  const FileIdentity shared_file = identity_of(dir.at("shared"));
  const struct {
    const char* what;
    const FileIdentity* like;
    mode_t mode;
  } cases[] = {{"like none", nullptr, 0600},
               {"like a 0600 file", &private_file, 0600},
               {"like a 0644 file", &shared_file, 0644}};
  const mode_t umask_before = ::umask(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<WriteFile> out;
    ASSERT_EQ(fs().create_new(dir.at("new"), c.like, out), 0);
    EXPECT_EQ(mode_of(dir.at("new")), c.mode);  // before a byte is written
    ASSERT_EQ(out->close(), 0);
  }
  ::umask(umask_before);
}

TEST(PosixFileSystem, CreateNewGivesTheFileTheModeOfAnother) {
  TempDir dir;
  dir.write("model", "x");
  ASSERT_EQ(::chmod(dir.at("model").c_str(), 0640), 0);
  const FileIdentity model = identity_of(dir.at("model"));
  std::unique_ptr<WriteFile> out;
  ASSERT_EQ(fs().create_new(dir.at("new"), &model, out), 0);
  ASSERT_EQ(out->close(), 0);
  EXPECT_EQ(mode_of(dir.at("new")), 0640u);
  EXPECT_EQ(stat_of(dir.at("new")).st_uid, stat_of(dir.at("model")).st_uid);
  EXPECT_EQ(stat_of(dir.at("new")).st_gid, stat_of(dir.at("model")).st_gid);
}

#if defined(__linux__)
// Root can give the new file the owner and group of the file it takes the
// place of; a user who is not root keeps what the system gave.
TEST(PosixFileSystem, CreateNewKeepsOwnerAndGroupWhereItMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files of another user";
  TempDir dir;
  dir.write("model", "x");
  ASSERT_EQ(::chown(dir.at("model").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(dir.at("model").c_str(), 0664), 0);
  const FileIdentity model = identity_of(dir.at("model"));
  std::unique_ptr<WriteFile> out;
  ASSERT_EQ(fs().create_new(dir.at("new"), &model, out), 0);
  ASSERT_EQ(out->close(), 0);
  EXPECT_EQ(stat_of(dir.at("new")).st_uid, 65534u);
  EXPECT_EQ(stat_of(dir.at("new")).st_gid, 65534u);
  EXPECT_EQ(mode_of(dir.at("new")), 0664u);
}

// Write access is asked for the real user, whoever owns the file or the
// folder: a file of another owner that the user may not write is read-only
// to this program even in a folder the user may write.
TEST(PosixFileSystem, MayWriteAsksForTheRealUser) {
  TempDir dir;
  dir.write("mine", "x");
  dir.write("ro", "x");
  ASSERT_EQ(::chmod(dir.at("ro").c_str(), 0444), 0);
  EXPECT_EQ(fs().may_write(dir.at("mine")), 0);
  EXPECT_EQ(fs().may_write(dir.at("ro")), kReadOnly);  // even for root
  EXPECT_TRUE(fs().is_not_found(fs().may_write(dir.at("missing"))));
  if (::geteuid() != 0) return;
  // As nobody, in a folder nobody may write, on files root owns.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  dir.write("roots", "x");
  ASSERT_EQ(::chmod(dir.at("roots").c_str(), 0644), 0);
  dir.write("shared", "x");
  ASSERT_EQ(::chmod(dir.at("shared").c_str(), 0666), 0);
  const int status = in_child([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 9;
    if (fs().may_write(dir.at("roots")) != kReadOnly) return 1;
    return fs().may_write(dir.at("shared")) == 0 ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}
#endif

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
  FileIdentity made;
  EXPECT_EQ(fs().link_or_copy(dir.at("from"), identity_of(dir.at("from")), dir.at("to"), made), EEXIST);
  EXPECT_EQ(dir.read("from"), "new");
  EXPECT_EQ(dir.read("to"), "old");

  EXPECT_EQ(fs().move(dir.at("from"), dir.at("moved")), 0);
  EXPECT_FALSE(dir.exists("from"));
  EXPECT_EQ(dir.read("moved"), "new");

  const FileIdentity moved = identity_of(dir.at("moved"));
  EXPECT_EQ(fs().link_or_copy(dir.at("moved"), moved, dir.at("linked"), made), 0);
  EXPECT_EQ(dir.read("moved"), "new");
  EXPECT_EQ(dir.read("linked"), "new");
  EXPECT_TRUE(made.same_file(moved));
}

// What is linked is the file the caller names by its identity: another file
// or a link put at the name since is refused, and no link is made.
TEST(PosixFileSystem, LinkOrCopyRefusesAFileThatIsNotTheOneExpected) {
  TempDir dir;
  dir.write("ours", "ours");
  const FileIdentity ours = identity_of(dir.at("ours"));
  ASSERT_EQ(::rename(dir.at("ours").c_str(), dir.at("kept").c_str()), 0);
  FileIdentity made;
  dir.write("ours", "planted");
  EXPECT_EQ(fs().link_or_copy(dir.at("ours"), ours, dir.at("to"), made), kChangedByOther);
  ASSERT_EQ(::unlink(dir.at("ours").c_str()), 0);
  ASSERT_EQ(::symlink(dir.at("kept").c_str(), dir.at("ours").c_str()), 0);
  EXPECT_EQ(fs().link_or_copy(dir.at("ours"), ours, dir.at("to"), made), kChangedByOther);
  EXPECT_FALSE(dir.exists("to"));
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

  FileIdentity made;
  ASSERT_EQ(fs().link_or_copy(other + "/moved", identity_of(other + "/moved"), dir.at("copied"), made), 0);
  EXPECT_EQ(dir.read("copied"), "content");
  EXPECT_EQ(stat_of(dir.at("copied")).st_nlink, 1u);
  EXPECT_TRUE(made.same_file(identity_of(dir.at("copied"))));
  EXPECT_EQ(mode_of(dir.at("copied")), 0640u);
}

TEST(PosixFileSystem, ReplaceRefusesReadOnlyTargetAndPutsTheNewFileInPlace) {
  TempDir dir;
  dir.write("new", "new");
  dir.write("ro", "old");
  ASSERT_EQ(::chmod(dir.at("ro").c_str(), 0444), 0);
  EXPECT_EQ(fs().replace(dir.at("new"), identity_of(dir.at("new")), dir.at("ro"), identity_of(dir.at("ro"))), EACCES);
  EXPECT_EQ(dir.read("new"), "new");
  EXPECT_EQ(dir.read("ro"), "old");

  dir.write("target", "old");
  const FileIdentity fresh = identity_of(dir.at("new"));
  ASSERT_EQ(fs().replace(dir.at("new"), fresh, dir.at("target"), identity_of(dir.at("target"))), 0);
  EXPECT_FALSE(dir.exists("new"));
  EXPECT_EQ(dir.read("target"), "new");
  EXPECT_TRUE(identity_of(dir.at("target")).same_file(fresh));

  dir.write("other", "x");
  EXPECT_TRUE(fs().is_not_found(fs().replace(dir.at("other"), identity_of(dir.at("other")), dir.at("absent"), {})));
  EXPECT_TRUE(dir.exists("other"));
}

// The target must still be the file read, unchanged; the file put in its
// place must be the one named. Otherwise both are left as they are.
TEST(PosixFileSystem, ReplaceRefusesWhatChangedSinceItWasSeen) {
  struct Case {
    const char* what;
    std::function<void(TempDir&)> change;
  };
  const Case cases[] = {
      {"target appended to", [](TempDir& dir) { dir.write("target", "old and more"); }},
      {"target written in place within the clock's step (same size, same time)",
       [](TempDir& dir) {
         struct stat before = stat_of(dir.at("target"));
         const int fd = ::open(dir.at("target").c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::pwrite(fd, "OLD", 3, 0), 3);
         const struct timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::futimens(fd, times), 0);
         ::close(fd);
       }},
      {"target replaced by a copy",
       [](TempDir& dir) {
         dir.write("copy", "old");
         ASSERT_EQ(::rename(dir.at("copy").c_str(), dir.at("target").c_str()), 0);
       }},
      {"source replaced by another file",
       [](TempDir& dir) {
         dir.write("planted", "planted");
         ASSERT_EQ(::rename(dir.at("planted").c_str(), dir.at("new").c_str()), 0);
       }},
      {"source replaced by a link to it",
       [](TempDir& dir) {
         ASSERT_EQ(::rename(dir.at("new").c_str(), dir.at("moved").c_str()), 0);
         ASSERT_EQ(::symlink(dir.at("moved").c_str(), dir.at("new").c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("new", "new");
    dir.write("target", "old");
    const FileIdentity fresh = identity_of(dir.at("new"));
    const FileIdentity read = read_whole(dir.at("target"));
    c.change(dir);
    const std::string target_before = dir.read("target");
    EXPECT_EQ(fs().replace(dir.at("new"), fresh, dir.at("target"), read), kChangedByOther);
    EXPECT_EQ(dir.read("target"), target_before);
    EXPECT_TRUE(S_ISREG(stat_of(dir.at("target")).st_mode));
    EXPECT_TRUE(dir.exists("new"));
  }
}

// A target that another program holds open for writing may take a write at
// any instant: it is not replaced, and the reason says what stands in the
// way, not that the file changed. Only where the system grants a read lease
// can that be told.
TEST(PosixFileSystem, ReplaceRefusesATargetOpenForWritingInAnotherProgram) {
  TempDir dir;
  dir.write("new", "new");
  dir.write("target", "old");
  if (!grants_read_leases(dir.at("target"))) GTEST_SKIP() << "no read lease on this file system";
  const FileIdentity fresh = identity_of(dir.at("new"));
  const FileIdentity read = read_whole(dir.at("target"));
  // Another program: opens the file for writing, says so, and holds it
  // until it is killed.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(dir.at("target").c_str(), O_WRONLY);
    const char opened = fd >= 0 ? 'y' : 'n';
    (void)!::write(ready[1], &opened, 1);
    ::pause();
    ::_exit(0);
  }
  char opened = 'n';
  (void)!::read(ready[0], &opened, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  const ErrorCode code = opened == 'y' ? fs().replace(dir.at("new"), fresh, dir.at("target"), read) : 0;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(opened, 'y') << "the other program could not open the file";
  EXPECT_EQ(code, kOpenForWriting);
  EXPECT_EQ(dir.read("target"), "old");
  EXPECT_EQ(dir.read("new"), "new");
}

// The file at `path` as a rewrite reads it: watched for writers from before
// its first byte where the system can (ReadFile::watch_writes), then read
// whole into a checksum.
FileIdentity read_watched(const std::string& path) {
  std::unique_ptr<ReadFile> file;
  FileIdentity id;
  EXPECT_EQ(fs().open_read(path, file), 0) << path;
  if (!file) return id;
  std::shared_ptr<const WriteWatch> watch = file->watch_writes();
  EXPECT_EQ(file->identity(id), 0) << path;
  ContentChecksum sum;
  char buffer[4096];
  for (std::size_t got = 0; file->read(buffer, sizeof buffer, got) == 0 && got > 0;) sum.add(buffer, got);
  id.checksum = sum.value();
  id.checksummed = sum.bytes();
  id.watch = std::move(watch);
  return id;
}

// An edit that only the bytes tell: the same size, written through `fd`,
// and the file's times put back as they were.
void edit_unseen(int fd) {
  struct stat before {};
  ASSERT_EQ(::fstat(fd, &before), 0);
  ASSERT_EQ(::pwrite(fd, "NEW", 3, 0), 3);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::futimens(fd, times), 0);
}

// How often the file at `path` is read from the moment this is made, as the
// system's notices tell (fanotify, root only); -1 where it cannot tell.
class ReadsOf {
 public:
  explicit ReadsOf(const std::string& path) : events_(::fanotify_init(FAN_CLASS_NOTIF | FAN_NONBLOCK, O_RDONLY)) {
    if (events_ >= 0 && ::fanotify_mark(events_, FAN_MARK_ADD, FAN_ACCESS, AT_FDCWD, path.c_str()) != 0) {
      ::close(events_);
      events_ = -1;
    }
  }
  ~ReadsOf() {
    if (events_ >= 0) ::close(events_);
  }
  int count() {
    if (events_ < 0) return -1;
    int reads = 0;
    fanotify_event_metadata events[16];
    for (ssize_t got; (got = ::read(events_, events, sizeof events)) > 0;) {
      for (auto* event = events; FAN_EVENT_OK(event, got); event = FAN_EVENT_NEXT(event, got)) {
        if (event->fd >= 0) ::close(event->fd);
        if ((event->mask & FAN_ACCESS) != 0 && event->pid == ::getpid()) ++reads;
      }
    }
    return reads;
  }

 private:
  int events_;
};

// The replace reads the old file again after the exchange, for its
// checksum, unless the reading's own read lease, taken before its first
// byte, still stands then: the proof that nobody has opened it to write
// since. Without that proof the second reading is never skipped, and an
// edit that only the bytes tell is seen: where a handle opened to write
// before the reading (no lease can be had while one is open), and on a file
// system whose every write a lease does not see (ramfs, in a mount
// namespace of its own, root only). With it, the old file is not read
// again (counted by the system's notices, root only); and a program that
// asks to write breaks the proof.
TEST(PosixFileSystem, ReplaceReadsTheOldFileAgainUnlessTheReadingsLeaseProvesNobodyWroteIt) {
  {
    TempDir dir;
    dir.write("new", "new");
    dir.write("target", "old");
    const int writer = ::open(dir.at("target").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const FileIdentity read = read_watched(dir.at("target"));
    EXPECT_EQ(read.watch, nullptr) << "a watch granted while a handle is open to write";
    edit_unseen(writer);
    ::close(writer);
    ReadsOf reads(dir.at("target"));
    EXPECT_EQ(fs().replace(dir.at("new"), identity_of(dir.at("new")), dir.at("target"), read), kChangedByOther);
    EXPECT_EQ(dir.read("target"), "NEW");
    EXPECT_NE(reads.count(), 0);
  }
  {
    // A file system that is none of those whose writes all go through the
    // leases of this kernel.
    TempDir dir;
    const int status = sembrix::testing::in_child([&] {
      if (::unshare(CLONE_NEWNS) != 0) return 77;
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
      if (::mount("none", dir.path().c_str(), "ramfs", 0, nullptr) != 0) return 77;
      dir.write("new", "new");
      dir.write("target", "old");
      const FileIdentity read = read_watched(dir.at("target"));
      if (read.watch != nullptr) return 1;
      const int writer = ::open(dir.at("target").c_str(), O_WRONLY);
      if (writer < 0) return 2;
      edit_unseen(writer);
      ::close(writer);
      if (fs().replace(dir.at("new"), identity_of(dir.at("new")), dir.at("target"), read) != kChangedByOther) return 3;
      return dir.read("target") == "NEW" ? 0 : 4;
    });
    if (status == 77) {
      std::cerr << "no mount namespace here (root only): the file system without leases is not tried\n";
    } else {
      EXPECT_EQ(status, 0);
    }
  }
  TempDir dir;
  dir.write("new", "new");
  dir.write("target", "old");
  const FileIdentity read = read_watched(dir.at("target"));
  if (read.watch == nullptr) GTEST_SKIP() << "no read lease on this file system";
  EXPECT_TRUE(read.watch->unbroken());
  {
    ReadsOf reads(dir.at("target"));
    EXPECT_EQ(fs().replace(dir.at("new"), identity_of(dir.at("new")), dir.at("target"), read), 0);
    EXPECT_EQ(dir.read("target"), "new");
    EXPECT_TRUE(reads.count() <= 0) << "read again under its unbroken lease";
  }
  dir.write("target", "old");
  const FileIdentity again = read_watched(dir.at("target"));
  ASSERT_NE(again.watch, nullptr);
  // Another program asks to write; it would wait on the lease, and is told so
  // at once here.
  const int status = sembrix::testing::in_child([&] {
    const int fd = ::open(dir.at("target").c_str(), O_WRONLY | O_NONBLOCK);
    return fd < 0 && errno == EWOULDBLOCK ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(again.watch->unbroken());
}

// A program that opens the file to write while a watched reading is under
// way (it found the file by its name before the replace) waits on the
// reading's lease, which it breaks: the replace must not take the reading
// for proof then, and leaves the old file at its name, where the write
// lands once the watch is let go. Taken for proof anyway, the replace would
// put the new file in its place and the write would go into the old one,
// which no longer has a name.
TEST(PosixFileSystem, AProgramThatAsksToWriteDuringAWatchedReadingKeepsItsEdit) {
  TempDir dir;
  dir.write("new", "new");
  const std::string old(64 * 1024, 'o');
  dir.write("target", old);
  const FileIdentity fresh = identity_of(dir.at("new"));
  // Made before the reading, so that it holds none of the reading's
  // descriptors (a lease lasts while any copy of its descriptor is open).
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    char byte = 0;
    if (::read(go[0], &byte, 1) != 1) ::_exit(2);
    const int fd = ::open(dir.at("target").c_str(), O_WRONLY);
    ::_exit(fd >= 0 && ::pwrite(fd, "NEW", 3, 0) == 3 ? 0 : 1);
  }
  std::unique_ptr<ReadFile> file;
  ASSERT_EQ(fs().open_read(dir.at("target"), file), 0);
  std::shared_ptr<const WriteWatch> watch = file->watch_writes();
  if (watch == nullptr) {
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    GTEST_SKIP() << "no read lease on this file system";
  }
  FileIdentity read;
  ASSERT_EQ(file->identity(read), 0);
  ContentChecksum sum;
  char buffer[4096];
  std::size_t got = 0;
  ASSERT_EQ(file->read(buffer, sizeof buffer, got), 0);
  sum.add(buffer, got);
  (void)!::write(go[1], "g", 1);
  // The reading goes on once the other program waits on the lease (at most
  // 10 s, so that one that never gets there fails the test).
  const std::string breaker = "BREAKER   WRITE " + std::to_string(other) + " ";
  bool waits = false;
  for (int tries = 0; tries < 10000 && !waits; ++tries) {
    waits = sembrix::testing::read_file("/proc/locks").find(breaker) != std::string::npos;
    if (!waits) std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(waits) << sembrix::testing::read_file("/proc/locks");
  while (file->read(buffer, sizeof buffer, got) == 0 && got > 0) sum.add(buffer, got);
  file.reset();
  read.checksum = sum.value();
  read.checksummed = sum.bytes();
  read.watch = std::move(watch);
  EXPECT_FALSE(read.watch->unbroken());
  const ErrorCode code = fs().replace(dir.at("new"), fresh, dir.at("target"), read);
  EXPECT_NE(code, 0);
  EXPECT_EQ(dir.read("target"), old);
  read.watch.reset();
  int status = 0;
  ::waitpid(other, &status, 0);
  ::close(go[0]);
  ::close(go[1]);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program could not write";
  EXPECT_EQ(dir.read("target"), "NEW" + old.substr(3));
}

// Another program that found the target by its name before the exchange
// and asks to write it right after, held by the system's permission events
// (fanotify, as root) at the replace's look at the file as read, after the
// exchange of names: the replace must see it both where it has been given
// write access but has not yet reached the lease, and where it waits on the
// lease; the old file goes back to its name and the write lands there. One
// that asks only once the replace is done writes into a file without a name:
// what rewrite.h says cannot be told, shown as it is.
TEST(PosixFileSystem, ReplaceSeesAProgramThatAsksToWriteTheOldFileBeforeItsNameIsSettled) {
  enum class Held { WithWriteAccess, OnTheLease, UntilTheReplaceIsDone };
  for (const Held held : {Held::WithWriteAccess, Held::OnTheLease, Held::UntilTheReplaceIsDone}) {
    SCOPED_TRACE(static_cast<int>(held));
    TempDir dir;
    dir.write("new", "new");
    dir.write("target", "old");
    if (!grants_read_leases(dir.at("target"))) GTEST_SKIP() << "no read lease on this file system";
    const int events = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (events < 0) GTEST_SKIP() << "no fanotify permission events here (root only)";
    const FileIdentity fresh = identity_of(dir.at("new"));
    const FileIdentity read = read_whole(dir.at("target"));
    // Every opening and reading of the old file from here on waits for an
    // answer, but where the other program asks only after the replace.
    const bool during = held != Held::UntilTheReplaceIsDone;
    ASSERT_TRUE(!during || ::fanotify_mark(events, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ACCESS_PERM, AT_FDCWD,
                                           dir.at("target").c_str()) == 0);
    int go[2], found_it[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(found_it), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      // Finds the file by its name now, and opens it to write when told. The
      // copy of the events' descriptor goes, so that closing the test's own
      // lets every held event through.
      ::close(events);
      const int found = ::open(dir.at("target").c_str(), O_PATH);
      char byte = 0;
      if (found < 0 || ::write(found_it[1], "f", 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(2);
      const int fd = ::open(("/proc/self/fd/" + std::to_string(found)).c_str(), O_WRONLY);
      ::_exit(fd >= 0 && ::pwrite(fd, "OLD", 3, 0) == 3 ? 0 : 1);
    }
    char found = 0;
    (void)!::read(found_it[0], &found, 1);
    ::close(found_it[0]);
    ::close(found_it[1]);
    auto answer = [&](const fanotify_event_metadata& event) {
      const fanotify_response allow{event.fd, FAN_ALLOW};
      (void)!::write(events, &allow, sizeof allow);
      ::close(event.fd);
    };
    auto waits_on_the_lease = [&] {
      const std::string breaker = "BREAKER   WRITE " + std::to_string(other) + " ";
      return sembrix::testing::read_file("/proc/locks").find(breaker) != std::string::npos;
    };
    // The answers, on a thread of their own while the replace waits for them.
    // The replace opens the old file, then reads it once the names are
    // exchanged: that reading is held while the other program asks.
    fanotify_event_metadata reading{}, writer{};
    bool reading_held = false, writer_held = false;
    std::atomic<bool> replaced{false};
    // Each event is waited for at most 10 s, so that a program that never
    // asks ends the test with a failure, not a hang.
    auto next_event = [&](fanotify_event_metadata& event) {
      pollfd ready{events, POLLIN, 0};
      return ::poll(&ready, 1, 10000) == 1 &&
             ::read(events, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
    };
    std::thread answers([&] {
      if (!during) return;
      fanotify_event_metadata event{};
      while (!writer_held && next_event(event)) {
        if (!reading_held && event.pid != other && (event.mask & FAN_ACCESS_PERM) != 0) {
          reading = event;
          reading_held = true;
          (void)!::write(go[1], "g", 1);
        } else if (reading_held && event.pid == other && (event.mask & FAN_OPEN_PERM) != 0) {
          writer = event;
          writer_held = true;
        } else {
          answer(event);
        }
      }
      if (held == Held::OnTheLease && writer_held) {
        answer(writer);
        writer_held = false;
        while (!waits_on_the_lease()) std::this_thread::sleep_for(1ms);
      }
      if (reading_held) answer(reading);
      // Whatever else comes is let through until the replace is done.
      while (!replaced) {
        pollfd ready{events, POLLIN, 0};
        if (::poll(&ready, 1, 10) == 1 && ::read(events, &event, sizeof event) == static_cast<ssize_t>(sizeof event))
          answer(event);
      }
    });
    const ErrorCode code = fs().replace(dir.at("new"), fresh, dir.at("target"), read);
    replaced = true;
    answers.join();
    // Where the replace never read the old file after the exchange, the other
    // program is let go all the same, so that the test fails, not hangs.
    if (!during || !reading_held) (void)!::write(go[1], "g", 1);
    if (writer_held) answer(writer);
    ::close(events);
    int status = 0;
    ::waitpid(other, &status, 0);
    ::close(go[0]);
    ::close(go[1]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program could not write";
    if (held == Held::UntilTheReplaceIsDone) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(dir.read("target"), "new");
    } else {
      EXPECT_EQ(code, kChangedByOther);
      EXPECT_EQ(dir.read("target"), "OLD");
    }
  }
}

// Another program acting at a random instant of a replace (race_rounds), in
// memory, where the renames are quick enough to interleave.
class ReplaceMeetsAnotherProgram : public ::testing::Test {
 protected:
  ReplaceMeetsAnotherProgram()
      : dir(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string()) {}

  bool can_exchange() {
    dir.write("a", "a");
    dir.write("b", "b");
    return ::syscall(SYS_renameat2, AT_FDCWD, dir.at("a").c_str(), AT_FDCWD, dir.at("b").c_str(), 2u) == 0;
  }

  // Each round: `prepare`, then `act` in the other process and a replace of
  // "target" by "new" here, then `check` with the replace's code.
  void race(const std::function<void()>& prepare, const std::function<void()>& act,
            const std::function<void(int round, ErrorCode code)>& check) {
    const std::string target = dir.at("target"), fresh = dir.at("new");
    FileIdentity written, read_as;
    ErrorCode code = 0;
    sembrix::testing::race_rounds(3000, {[&] {
                                           prepare();
                                           written = identity_of(fresh);
                                           read_as = identity_of(target);
                                         },
                                         act, [&] { code = fs().replace(fresh, written, target, read_as); },
                                         [&](int round) { check(round, code); }});
  }

  TempDir dir;
};

// A program that saves the target (a file of its own renamed onto it) keeps
// its save: the replace puts neither the file as read back over it nor the
// file written.
TEST_F(ReplaceMeetsAnotherProgram, ASaveOfTheTargetStands) {
  if (!can_exchange()) GTEST_SKIP() << "this file system cannot exchange two names in one step";
  race(
      [&] {
        dir.write("target", "old");
        dir.write("new", "new");
        dir.write("saved", "save");
      },
      [&] { ::rename(dir.at("saved").c_str(), dir.at("target").c_str()); },
      [&](int round, ErrorCode code) {
        ASSERT_EQ(dir.read("target"), "save") << "round " << round << ", replace gave " << code;
      });
}

// A link put at the new file's name never takes the target's place, before
// or after the exchange, and the file it leads to is never written.
TEST_F(ReplaceMeetsAnotherProgram, ALinkPutAtTheNewFilesNameNeverTakesTheTargetsPlace) {
  if (!can_exchange()) GTEST_SKIP() << "this file system cannot exchange two names in one step";
  dir.write("victim", "victim");
  race(
      [&] {
        dir.write("target", "old");
        ::unlink(dir.at("new").c_str());  // a link the last round left there is not written through
        dir.write("new", "new");
        ::unlink(dir.at("link").c_str());
        ASSERT_EQ(::symlink(dir.at("victim").c_str(), dir.at("link").c_str()), 0);
      },
      [&] { ::rename(dir.at("link").c_str(), dir.at("new").c_str()); },
      [&](int round, ErrorCode code) {
        ASSERT_TRUE(S_ISREG(stat_of(dir.at("target")).st_mode)) << "round " << round << ", replace gave " << code;
        const std::string now = dir.read("target");
        ASSERT_TRUE(now == "old" || now == "new") << "round " << round << ": " << now;
        ASSERT_EQ(dir.read("victim"), "victim");
      });
}

// A target that is a link becomes a file; the file it led to keeps its
// content.
TEST(PosixFileSystem, ReplaceOfALinkLeavesTheFileItLedTo) {
  TempDir dir;
  dir.write("real", "old");
  ASSERT_EQ(::symlink(dir.at("real").c_str(), dir.at("target").c_str()), 0);
  dir.write("new", "new");
  ASSERT_EQ(fs().replace(dir.at("new"), identity_of(dir.at("new")), dir.at("target"), identity_of(dir.at("target"))),
            0);
  EXPECT_TRUE(S_ISREG(stat_of(dir.at("target")).st_mode));
  EXPECT_EQ(dir.read("target"), "new");
  EXPECT_EQ(dir.read("real"), "old");
}

// A folder opened is entered without following a link where asked, and what
// is not a folder is refused without waiting on it.
TEST(PosixFileSystem, FoldersOpenWithoutFollowingALink) {
  TempDir dir;
  dir.make_folder("inside");
  dir.make_folder("outside");
  dir.write("file", "x");
  ASSERT_EQ(::symlink(dir.at("outside").c_str(), dir.at("link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.at("nowhere").c_str(), dir.at("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.at("pipe").c_str(), 0600), 0);
  std::unique_ptr<Folder> top;
  ASSERT_EQ(fs().open_folder(dir.path(), top), 0);
  const struct {
    const char* name;
    Links links;
    ErrorCode code;
  } cases[] = {
      {"inside", Links::NotFollowed, 0},
      {"link", Links::NotFollowed, kIsLink},
      {"dangling", Links::NotFollowed, kIsLink},
      {"pipe", Links::NotFollowed, kNotFolder},
      {"file", Links::NotFollowed, kNotFolder},
      {"missing", Links::NotFollowed, ENOENT},
      {"link", Links::Followed, 0},
      {"pipe", Links::Followed, kNotFolder},
      {"..", Links::Followed, EINVAL},
      {"inside/..", Links::Followed, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Folder> folder;
    EXPECT_EQ(top->open_folder(c.name, c.links, folder), c.code);
    EXPECT_EQ(folder != nullptr, c.code == 0);
  }
  std::unique_ptr<ReadFile> in;
  ASSERT_EQ(::symlink(dir.at("file").c_str(), dir.at("to-file").c_str()), 0);
  EXPECT_EQ(top->open_read("to-file", Links::NotFollowed, in), kIsLink);
  EXPECT_EQ(top->open_read("to-file", Links::Followed, in), 0);
  std::unique_ptr<Folder> file;
  EXPECT_EQ(fs().open_folder(dir.at("file"), file), kNotFolder);
}

// Every call of an open folder lands in that folder, whatever is renamed or
// linked at its path meanwhile: a folder swapped for a link to another one
// leads no file there.
TEST(PosixFileSystem, AnOpenFolderKeepsToItsFolderWhateverTakesItsPath) {
  TempDir dir;
  dir.write("host/tivak.tmp", "");
  dir.write("host/panel/panel.cfg", "old\r\n");
  dir.write("outside/panel.cfg", "outside\r\n");
  std::unique_ptr<Folder> host, panel;
  ASSERT_EQ(fs().open_folder(dir.at("host"), host), 0);
  ASSERT_EQ(host->open_folder("panel", Links::NotFollowed, panel), 0);
  ASSERT_EQ(::rename(dir.at("host/panel").c_str(), dir.at("host/moved").c_str()), 0);
  ASSERT_EQ(::symlink(dir.at("outside").c_str(), dir.at("host/panel").c_str()), 0);

  std::unique_ptr<ReadFile> in;
  ASSERT_EQ(panel->open_read("panel.cfg", Links::Followed, in), 0);
  FileIdentity read_as;
  ASSERT_EQ(in->identity(read_as), 0);
  ASSERT_EQ(in->close(), 0);
  std::unique_ptr<WriteFile> out;
  ASSERT_EQ(host->create_new("tivak.tmp", &read_as, out), 0);
  ASSERT_EQ(out->write("new\r\n", 5), 0);
  FileIdentity written;
  ASSERT_EQ(out->identity(written), 0);
  ASSERT_EQ(out->close(), 0);
  FileIdentity staged;
  ASSERT_EQ(host->link_or_copy("tivak.tmp", written, *panel, ".panel.cfg.new", staged), 0);
  ASSERT_EQ(panel->replace(".panel.cfg.new", staged, "panel.cfg", read_as), 0);
  ASSERT_EQ(panel->move("panel.cfg", "Panel.cfg"), 0);
  EXPECT_EQ(panel->may_write("Panel.cfg"), 0);
  std::vector<FolderEntry> entries;
  ASSERT_EQ(panel->list(entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Panel.cfg");

  EXPECT_EQ(dir.read("host/moved/Panel.cfg"), "new\r\n");
  EXPECT_EQ(dir.read("outside/panel.cfg"), "outside\r\n");
  std::vector<FolderEntry> outside;
  ASSERT_EQ(fs().list_folder(dir.at("outside"), outside), 0);
  EXPECT_EQ(outside.size(), 1u);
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

// A run stopped after its temporary file became a panel file too leaves
// both names on one file. The next run's hold touches neither, and the
// temporary file it makes under that hold is a file of its own.
TEST(PosixFileSystem, ATemporaryFileMadeUnderTheHoldNeverSharesAPanelFile) {
  TempDir dir;
  dir.write("panel.cfg", "window content");
  const std::string path = dir.at("panel.cfg.tmp");
  ASSERT_EQ(::link(dir.at("panel.cfg").c_str(), path.c_str()), 0);
  const auto panel_before = stat_of(dir.at("panel.cfg"));

  std::unique_ptr<FileLock> held;
  ASSERT_EQ(fs().lock(path, 0ms, held), 0);
  EXPECT_EQ(stat_of(dir.at("panel.cfg")).st_nlink, 2u) << "the hold changed the leftover";
  std::unique_ptr<WriteFile> out;
  ASSERT_EQ(fs().create_new(path, nullptr, out), 0);
  ASSERT_EQ(out->write("ours", 4), 0);
  ASSERT_EQ(out->close(), 0);
  const auto panel_after = stat_of(dir.at("panel.cfg"));
  EXPECT_EQ(dir.read("panel.cfg"), "window content");
  EXPECT_EQ(panel_after.st_ino, panel_before.st_ino);
  EXPECT_EQ(panel_after.st_nlink, 1u);
  EXPECT_EQ(dir.read("panel.cfg.tmp"), "ours");
}

}  // namespace
}  // namespace sembrix::platform
