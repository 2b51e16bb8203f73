// The file system on POSIX systems (Linux, macOS): thin wrappers over the
// system calls, with the few extra checks that make every platform behave
// alike (read-only files are refused, targets are never overwritten by a
// move, a lock always names the file it holds) and those that keep a
// rewrite to its own files while other programs change the folder: the
// temporary file is created exclusively and never through a link, and what
// takes a panel file's place is checked to be the very file written.
#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdint>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fs/file_system.h"

namespace sembrix::platform {
namespace {

// 4 calls for each core this process may run on, at least 4, at most 16.
unsigned calls_for_cores() {
  long cores = 0;
#if defined(__linux__)
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (::sched_getaffinity(0, sizeof usable, &usable) == 0) cores = CPU_COUNT(&usable);
#endif
  if (cores <= 0) cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  return static_cast<unsigned>(std::min(16L, std::max(4L, 4 * cores)));
}

// Owns one file descriptor; closes it silently unless released first.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor to a new owner without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  void adopt(int fd) {
    reset();
    fd_ = fd;
  }
  // Closes and reports the result; EBADF when already closed.
  ErrorCode close() {
    if (fd_ < 0) return EBADF;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// A name as the system calls take it: relative to an open folder, or to the
// current folder (AT_FDCWD) for a path.
struct At {
  int dir;
  const char* name;
};

At at_path(const std::string& path) { return {AT_FDCWD, path.c_str()}; }

int open_retrying(At at, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(at.dir, at.name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ErrorCode write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

ErrorCode fsync_fd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

FileIdentity identity_of(const struct stat& info) {
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(info.st_dev);
  id.number = static_cast<std::uint64_t>(info.st_ino);
  id.size = static_cast<std::uint64_t>(info.st_size);
#if defined(__APPLE__)
  id.modified = static_cast<std::int64_t>(info.st_mtimespec.tv_sec) * 1000000000 + info.st_mtimespec.tv_nsec;
#else
  id.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
  id.links = static_cast<std::uint32_t>(info.st_nlink);
  id.mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  id.owner = static_cast<std::uint32_t>(info.st_uid);
  id.group = static_cast<std::uint32_t>(info.st_gid);
  return id;
}

ErrorCode identity_of_fd(int fd, FileIdentity& id) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  id = identity_of(info);
  return 0;
}

int stat_at(At at, struct stat& info, bool follow) {
  return ::fstatat(at.dir, at.name, &info, follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

int unlink_at(At at) { return ::unlinkat(at.dir, at.name, 0); }

// True when the name itself (a link not followed) is the regular file `id`.
bool names_file(At at, const FileIdentity& id) {
  struct stat info {};
  return stat_at(at, info, false) == 0 && S_ISREG(info.st_mode) && identity_of(info).same_file(id);
}

// The type of the file system that the open file or folder lies on (Linux:
// its magic number); nullopt where the system cannot tell.
std::optional<long> file_system_type(int fd) {
#if defined(__linux__)
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return std::nullopt;
  return static_cast<long>(info.f_type);
#else
  (void)fd;
  return std::nullopt;
#endif
}

// True for a file system of the kernel's own, whose "regular" files may
// block a read forever (/proc/kmsg) or change under it.
bool is_system_file_system(std::optional<long> type) {
#if defined(__linux__)
  constexpr long kProc = 0x9fa0;       // PROC_SUPER_MAGIC
  constexpr long kSys = 0x62656572;    // SYSFS_MAGIC
  constexpr long kDebug = 0x64626720;  // DEBUGFS_MAGIC
  constexpr long kTrace = 0x74726163;  // TRACEFS_MAGIC
  return type == kProc || type == kSys || type == kDebug || type == kTrace;
#else
  (void)type;
  return false;
#endif
}

// The file system of an open folder, as far as it is known without asking
// the system again. A device number names one mounted file system for as
// long as anything on it is open, and two file systems mounted at the same
// instant never share one. So a file or folder opened through the folder's
// handle (both open at that instant) lies on the folder's file system
// exactly when its device is the folder's, and takes its type from it: one
// question per file system met, not one per file.
struct FolderFileSystem {
  std::optional<std::uint64_t> device;  // the folder's own, from its handle
  std::optional<long> type;             // of the file system of `device`
};

// Gives the file open as `fd` the owner, group and mode of `like`, as far
// as this process may: a user who is not root cannot give a file away, and
// that is no reason to refuse the rewrite. The owner goes first, since a
// change of owner clears the set-user and set-group bits.
void take_owner_and_mode(int fd, const FileIdentity& like) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return;
  bool set = true;
  if (now.st_uid != like.owner || now.st_gid != like.group) {
    // Failing both, the file stays the user's, in the user's group.
    set = ::fchown(fd, like.owner, like.group) == 0 || ::fchown(fd, static_cast<uid_t>(-1), like.group) == 0;
  }
  if ((now.st_mode & 07777) != (like.mode & 07777)) set = ::fchmod(fd, like.mode & 07777) == 0 && set;
  (void)set;
}

// A new file is made readable and writable by its owner alone; the rights of
// the file it stands for are given to it afterwards, before its first byte.
constexpr mode_t kNewFileMode = 0600;

bool is_no_hard_link_code(ErrorCode code) {
  return code == EXDEV || code == EPERM || code == ENOTSUP || code == EOPNOTSUPP || code == EMLINK;
}

// Copies `from` to the new file `to` (never an existing one, never through
// a link) and syncs it. With `expected`, `from` must be that file, not
// reached through a link; `made` is the copy. On any failure the partial
// target is removed.
ErrorCode copy_to_new_file(At from, At to, const FileIdentity* expected = nullptr, FileIdentity* made = nullptr) {
  Fd source(open_retrying(from, O_RDONLY | O_NONBLOCK | (expected != nullptr ? O_NOFOLLOW : 0)));
  if (!source.valid()) return expected != nullptr && errno == ELOOP ? kChangedByOther : errno;
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return kNotRegularFile;
  if (expected != nullptr && !identity_of(info).same_file(*expected)) return kChangedByOther;

  Fd target(open_retrying(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, kNewFileMode));
  if (!target.valid()) return errno;
  take_owner_and_mode(target.get(), identity_of(info));

  ErrorCode error = 0;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    error = write_all(target.get(), buffer.data(), static_cast<std::size_t>(got));
    if (error != 0) break;
  }
  if (error == 0) error = fsync_fd(target.get());
  if (error == 0 && made != nullptr) error = identity_of_fd(target.get(), *made);
  const ErrorCode closed = target.close();
  if (error == 0) error = closed;
  if (error != 0) {
    unlink_at(to);
    return error;
  }
  return 0;
}

// Copies across file systems, then deletes the source; if the source cannot
// be deleted the copy goes again, so a failed move changes nothing.
ErrorCode copy_then_delete(At from, At to) {
  if (const ErrorCode copied = copy_to_new_file(from, to); copied != 0) return copied;
  if (unlink_at(from) != 0) {
    const ErrorCode error = errno;
    unlink_at(to);
    return error;
  }
  return 0;
}

// Renames without ever replacing an existing target. Returns ENOSYS when
// neither the kernel nor the file system can do that in one step.
ErrorCode rename_no_replace(At from, At to) {
#if defined(SYS_renameat2)
  constexpr unsigned kRenameNoReplace = 1u;
  if (::syscall(SYS_renameat2, from.dir, from.name, to.dir, to.name, kRenameNoReplace) == 0) return 0;
  const ErrorCode error = errno;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
#else
  (void)from;
  (void)to;
#endif
  return ENOSYS;
}

// Swaps the two names in one step. ENOSYS where neither the kernel nor the
// file system can.
ErrorCode exchange(At from, At to) {
#if defined(SYS_renameat2)
  constexpr unsigned kRenameExchange = 2u;
  if (::syscall(SYS_renameat2, from.dir, from.name, to.dir, to.name, kRenameExchange) == 0) return 0;
  const ErrorCode error = errno;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
#else
  (void)from;
  (void)to;
#endif
  return ENOSYS;
}

// Whether another program may still write into the file open as `fd`
// (read-only) through a handle of its own. Where the system grants this
// process a read lease (Linux: the file's owner, or root), none has the file
// open for writing (nor mapped so) when the lease is given (Writers::None);
// while the lease lasts (until `fd` is closed), a program that opens it to
// write waits, and writer_waits() tells so. The system's notice of that goes
// to SIGURG, which is ignored unless handled.
enum class Writers { None, Open, Unknown };
Writers writers_of(int fd) {
#if defined(F_SETLEASE) && defined(F_SETSIG)
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return Writers::Unknown;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return Writers::None;
  if (errno == EAGAIN) return Writers::Open;
#else
  (void)fd;
#endif
  return Writers::Unknown;
}

// True when a program is opening the file to write under the lease that
// writers_of() took on `fd` (it had found the file's name before): it
// waits for the lease (which then stands to be broken), or has just been
// given write access on its way there (the lease, asked for again, is
// refused). Let go, it would write into the file.
bool writer_waits(int fd) {
#if defined(F_GETLEASE) && defined(F_SETLEASE)
  return ::fcntl(fd, F_GETLEASE) != F_RDLCK || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0;
#else
  (void)fd;
  return false;
#endif
}

// A read lease held on a descriptor of its own (a duplicate of the reading's,
// so that the lease, which belongs to the opening, outlives the reading's
// close): the proof that nobody has opened the file to write since the
// lease was granted, as long as the lease stands unbroken. A program that
// opens the file to write meanwhile waits on the lease, at most until this
// goes (the system's lease-break-time, 45 s by default, bounds it too).
class PosixWriteWatch final : public WriteWatch {
 public:
  explicit PosixWriteWatch(int fd) : fd_(fd) {}
  // The lease was broken, or is being broken, or is asked for again in
  // vain (a program was just given write access on its way to the lease).
  bool unbroken() const override { return !writer_waits(fd_.get()); }
  int fd() const { return fd_.get(); }

 private:
  Fd fd_;
};

// File systems whose every write goes through this system's kernel, which
// breaks the lease of a local reader: not a network or FUSE file system,
// whose files another machine or process may write past it.
bool leases_see_every_write(int fd) {
#if defined(__linux__)
  constexpr long kExt = 0xEF53;        // EXT2/3/4_SUPER_MAGIC
  constexpr long kTmpfs = 0x01021994;  // TMPFS_MAGIC
  constexpr long kXfs = 0x58465342;    // XFS_SUPER_MAGIC
  constexpr long kBtrfs = 0x9123683E;  // BTRFS_SUPER_MAGIC
  constexpr long kF2fs = 0xF2F52010;   // F2FS_SUPER_MAGIC
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return false;
  const long type = static_cast<long>(info.f_type);
  return type == kExt || type == kTmpfs || type == kXfs || type == kBtrfs || type == kF2fs;
#else
  (void)fd;
  return false;
#endif
}

// True when the file open as `fd` is still the file `was` as read: the
// same file, size and time, and where `was` carries a checksum, the same
// first bytes. Looked at before and after its bytes are read, so that a
// write landing during the look is seen too. With `unwritten`, the system
// has just said that nobody opened the file to write since before its
// reading began (its watch, unbroken): its bytes are as read, and are not
// read again.
bool holds_as_read(int fd, const FileIdentity& was, bool unwritten = false) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !identity_of(info).same_state(was)) return false;
  if (was.checksummed == 0 || unwritten) return true;
  ContentChecksum sum;
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(was.checksummed, 64 * 1024)));
  while (sum.bytes() < was.checksummed) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), was.checksummed - sum.bytes()));
    const ssize_t got = ::read(fd, buffer.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    sum.add(buffer.data(), static_cast<std::size_t>(got));
  }
  if (sum.value() != was.checksum) return false;
  return ::fstat(fd, &info) == 0 && identity_of(info).same_state(was);
}

// A regular file of one name: what a program that saves a file by renaming
// a new one onto its name leaves there.
bool is_saved_file(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_nlink == 1; }

// After `from` and `to` swapped names in replace(): `to` should now be the
// file written (`from_id`), and `from` the entry that stood at `to` when it
// was checked (`to_entry`, a link or the file itself), its file still as
// read (`to_was`, its content too where a checksum was taken). What another
// program did around the exchange stands:
// - a save at `to` between the check and the exchange went to `from`: it is
//   swapped back, so the save stands and the file written does not;
// - a write to the file as read since the check: swapped back likewise;
// - a save at `to` after the exchange stays where it is;
// - anything else found at `to` (a link, a special file, a second name of
//   another file) was put at `from` before the exchange, and anything else
//   found at `from` was put there after it: neither ever stays at `to`.
// 0 when the file written stays at `to`; kChangedByOther otherwise.
// `old` is the file as read, opened before the exchange where a checksum
// was taken (else -1), under a read lease where `leased`; `watch`, where
// set, is the reading's own lease, held on `old` since before the reading
// began.
ErrorCode settle_exchange(At from, const FileIdentity& from_id, At to, const FileIdentity& to_entry,
                          const FileIdentity& to_was, int old, bool leased, const PosixWriteWatch* watch) {
  struct stat info {};
  if (!names_file(to, from_id)) {
    if (stat_at(to, info, false) != 0 || !is_saved_file(info)) (void)exchange(from, to);
    return kChangedByOther;
  }
  if (stat_at(from, info, false) != 0) return 0;  // already gone: nothing left to drop
  bool put_back = false;
  if (identity_of(info).same_file(to_entry)) {
    struct stat file = info;
    bool seen = true;
    if (S_ISLNK(info.st_mode)) {
      // A link's file is looked at through the link, which must still be the
      // one that stood at `to` afterwards.
      struct stat again {};
      seen =
          stat_at(from, file, true) == 0 && stat_at(from, again, false) == 0 && identity_of(again).same_file(to_entry);
    }
    put_back = seen && !identity_of(file).same_state(to_was);
    // The content is read again where a checksum was taken while reading:
    // a write of the same size within the clock's step leaves size and
    // time as they were. Only where the name still leads to the file held
    // open; where it leads elsewhere by now, what stands there came after
    // the exchange.
    // Not read again where the reading's lease still stands, asked here,
    // after the exchange: nobody opened the file to write since before its
    // first byte was read, so its bytes are those the checksum was taken of.
    struct stat opened {};
    if (seen && !put_back && old >= 0 && ::fstat(old, &opened) == 0 && identity_of(opened).same_file(identity_of(file)))
      put_back = !holds_as_read(old, to_was, watch != nullptr && watch->unbroken());
  } else {
    put_back = is_saved_file(info);
  }
  // A program that found the old file by its name before the exchange and
  // opens it to write meanwhile waits for the lease: the old file goes back
  // to its name, so that what it writes lands there. The lease ends after
  // the name is settled, when the caller closes `old`.
  if (!put_back && leased && writer_waits(old)) put_back = true;
  if (put_back) {
    (void)exchange(from, to);
    return kChangedByOther;
  }
  unlink_at(from);  // the old file's name; a leftover is removed by the next rewrite
  return 0;
}

class PosixReadFile final : public ReadFile {
 public:
  // `size`: the file's size as the opening's look at the handle found it.
  PosixReadFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  std::shared_ptr<const WriteWatch> watch_writes() override {
    if (!fd_.valid() || !leases_see_every_write(fd_.get()) || writers_of(fd_.get()) != Writers::None) return nullptr;
    const int held = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    if (held < 0) return nullptr;
    return std::make_shared<PosixWriteWatch>(held);
  }

  ErrorCode read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = 0;
    if (!fd_.valid()) return EBADF;
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer, capacity);
      if (n >= 0) {
        got = static_cast<std::size_t>(n);
        return 0;
      }
      if (errno != EINTR) return errno;
    }
  }
  ErrorCode identity(FileIdentity& id) override { return fd_.valid() ? identity_of_fd(fd_.get(), id) : EBADF; }
  ErrorCode size_when_opened(std::uint64_t& size) override {
    size = size_;
    return fd_.valid() ? 0 : EBADF;
  }
  ErrorCode close() override { return fd_.close(); }

 private:
  Fd fd_;
  std::uint64_t size_;
};

class PosixWriteFile final : public WriteFile {
 public:
  explicit PosixWriteFile(int fd) : fd_(fd) {}

  ErrorCode write(const char* data, std::size_t size) override {
    if (!fd_.valid()) return EBADF;
    const ErrorCode code = write_all(fd_.get(), data, size);
    if (code != 0) return code;
    written_ += size;
    start_write_back();
    return 0;
  }
  ErrorCode write_blank(const char* data, std::size_t size, std::uint64_t& at) override {
    at = written_;
    return write(data, size);
  }
  ErrorCode fill_in(std::uint64_t at, const char* data, std::size_t size) override {
    if (!fd_.valid()) return EBADF;
    if (at > written_ || size > written_ - at) return EINVAL;
    while (size > 0) {
      const ssize_t put = ::pwrite(fd_.get(), data, size, static_cast<off_t>(at));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      if (put == 0) return EIO;
      data += put;
      size -= static_cast<std::size_t>(put);
      at += static_cast<std::uint64_t>(put);
    }
    return 0;
  }
  ErrorCode identity(FileIdentity& id) override { return fd_.valid() ? identity_of_fd(fd_.get(), id) : EBADF; }
  ErrorCode close() override {
    if (!fd_.valid()) return EBADF;
    const ErrorCode synced = fsync_fd(fd_.get());
    const ErrorCode closed = fd_.close();
    return synced != 0 ? synced : closed;
  }

 private:
  // A large file is sent on to the disk while the rest of it is still being
  // written, so that the flush on closing waits for its last part only. This
  // only starts the write-back, and its failure changes nothing: the flush
  // on closing is what makes the bytes safe.
  void start_write_back() {
#if defined(SYNC_FILE_RANGE_WRITE)
    constexpr std::uint64_t kStep = 8u << 20;
    if (written_ - sent_ < kStep) return;
    (void)::sync_file_range(fd_.get(), static_cast<off_t>(sent_), static_cast<off_t>(written_ - sent_),
                            SYNC_FILE_RANGE_WRITE);
    sent_ = written_;
#endif
  }

  Fd fd_;
  std::uint64_t written_ = 0;
  std::uint64_t sent_ = 0;
};

class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}

 private:
  Fd fd_;  // closing it releases the flock
};

EntryKind kind_of_mode(int folder_fd, const char* name, mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISLNK(mode)) {
    // A link counts as the file it leads to, but never as a folder.
    struct stat target {};
    if (::fstatat(folder_fd, name, &target, 0) == 0 && S_ISREG(target.st_mode)) return EntryKind::File;
  }
  return EntryKind::Other;
}

// The kind of the entry `name` of the folder, from the type its listing gave
// (DT_UNKNOWN where the file system gives none).
EntryKind kind_of(int folder_fd, const char* name, unsigned char type) {
  switch (type) {
    case DT_DIR: return EntryKind::Folder;
    case DT_REG: return EntryKind::File;
    case DT_LNK: return kind_of_mode(folder_fd, name, S_IFLNK);
    case DT_UNKNOWN: break;
    default: return EntryKind::Other;
  }
  struct stat info {};
  if (::fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
  return kind_of_mode(folder_fd, name, info.st_mode);
}

// Whether a listing passes the name over: ".", ".." and every other name
// beginning with ".", which `hidden` keeps where it is given.
bool hidden_name(const char* name, std::vector<std::string>* hidden) {
  if (name[0] != '.') return false;
  if (hidden != nullptr && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) hidden->emplace_back(name);
  return true;
}

// Lists the folder open as `fd`, which the listing takes over.
ErrorCode list_fd(int fd, std::vector<FolderEntry>& entries, std::vector<std::string>* hidden) {
  entries.clear();
  DIR* opened = ::fdopendir(fd);
  if (opened == nullptr) {
    const ErrorCode error = errno;
    ::close(fd);
    return error;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opened, ::closedir);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(opened);
    if (entry == nullptr) return errno;
    if (hidden_name(entry->d_name, hidden)) continue;
    entries.push_back({entry->d_name, kind_of(fd, entry->d_name, entry->d_type)});
  }
}

#if defined(__linux__) && defined(SYS_getdents64)
// Lists the open folder from where its descriptor stands, as readdir() would
// but without a DIR of its own (which costs a copy of the descriptor and
// three more calls per folder).
ErrorCode list_entries_linux(int fd, std::vector<FolderEntry>& entries, std::vector<std::string>* hidden) {
  struct Record {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
  };
  alignas(8) static thread_local char buffer[32 * 1024];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    for (long at = 0; at < got;) {
      const auto* record = reinterpret_cast<const Record*>(buffer + at);
      at += record->length;
      if (hidden_name(record->name, hidden)) continue;
      entries.push_back({std::string(record->name), kind_of(fd, record->name, record->type)});
    }
  }
}
#endif

// Opens a folder; without following a link at the name itself when asked.
// What is not a folder is told apart from a link by a look at the name.
ErrorCode open_folder_fd(At at, Links links, Fd& folder) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | (links == Links::NotFollowed ? O_NOFOLLOW : 0);
  folder.reset();
  const int fd = open_retrying(at, flags);
  if (fd >= 0) {
    folder.adopt(fd);
    return 0;
  }
  const ErrorCode error = errno;
  if (error != ENOTDIR && error != ELOOP) return error;
  struct stat info {};
  if (links == Links::NotFollowed && stat_at(at, info, false) == 0 && S_ISLNK(info.st_mode)) return kIsLink;
  return kNotFolder;
}

ErrorCode open_read_at(At at, Links links, std::unique_ptr<ReadFile>& file, FolderFileSystem* in = nullptr);
ErrorCode look_at(At at, NameKind& kind);

ErrorCode create_new_at(At at, const FileIdentity* like, std::unique_ptr<WriteFile>& file);

ErrorCode may_write_at(At at) {
  struct stat info {};
  if (stat_at(at, info, true) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return kNotRegularFile;
  if ((info.st_mode & S_IWUSR) == 0) return kReadOnly;
  // faccessat() without flags asks for the real user, as the kernel would
  // for a program that is not set-user: the owner of the folder or of the
  // program makes no difference.
  if (::faccessat(at.dir, at.name, W_OK, 0) != 0) {
    const ErrorCode error = errno;
    return error == EACCES || error == EPERM || error == EROFS ? kReadOnly : error;
  }
  return 0;
}

ErrorCode remove_at(At at) {
  struct stat info {};
  if (stat_at(at, info, false) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  // Checked by mode bits, not by the kernel: the owner (and root) may
  // delete a read-only file on POSIX, but not on Windows.
  if (!S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0) return EACCES;
  return unlink_at(at) == 0 ? 0 : errno;
}

ErrorCode move_at(At from, At to) {
  ErrorCode error = rename_no_replace(from, to);
  if (error == ENOSYS) {
    // A hard link refuses an existing target in one step too.
    if (::linkat(from.dir, from.name, to.dir, to.name, 0) == 0) {
      if (unlink_at(from) == 0) return 0;
      error = errno;
      unlink_at(to);
      return error;
    }
    error = errno;
    if (error != EXDEV && is_no_hard_link_code(error)) {
      struct stat existing {};
      if (stat_at(to, existing, false) == 0) return EEXIST;
      error = ::renameat(from.dir, from.name, to.dir, to.name) == 0 ? 0 : errno;
    }
  }
  if (error == EXDEV) return copy_then_delete(from, to);
  return error;
}

ErrorCode link_or_copy_at(At from, const FileIdentity& from_id, At to, FileIdentity& made) {
  if (!names_file(from, from_id)) return kChangedByOther;
  // linkat without AT_SYMLINK_FOLLOW links the name itself: a link put at
  // `from` since the check gives a link to that link, which the check of
  // `to` then finds.
  if (::linkat(from.dir, from.name, to.dir, to.name, 0) == 0) {
    if (!names_file(to, from_id)) {
      unlink_at(to);
      return kChangedByOther;
    }
    made = from_id;
    return 0;
  }
  const ErrorCode error = errno;
  // Gone since the check: taken away by another program.
  if (error == ENOENT && !names_file(from, from_id)) return kChangedByOther;
  if (!is_no_hard_link_code(error)) return error;
  return copy_to_new_file(from, to, &from_id, &made);
}

ErrorCode replace_at(At from, const FileIdentity& from_id, At to, const FileIdentity& to_was) {
  // The entry at `to` (a link, or the file itself), and the file it leads to.
  struct stat entry {};
  if (stat_at(to, entry, false) != 0) return errno;
  struct stat target = entry;
  if (S_ISLNK(entry.st_mode) && stat_at(to, target, true) != 0) return errno;
  if (S_ISDIR(target.st_mode)) return EISDIR;
  if ((target.st_mode & S_IWUSR) == 0) return EACCES;
  if (!identity_of(target).same_state(to_was)) return kChangedByOther;
  // A staging file that is gone or another one by now was taken away or
  // planted by another program: the panel file is not what failed.
  if (!names_file(from, from_id)) return kChangedByOther;
  // Where its content is to be compared, the file as read is held open
  // from here until its name is settled, under a read lease where the
  // system grants one: a program that has it open to write now may write
  // at any later instant (a change already), and one that opens it to
  // write from now on waits, which settle_exchange() sees. Where the
  // reading took a lease before its first byte (to_was.watch) and it still
  // stands, that lease is the one held, on the reading's own file.
  Fd old;
  bool leased = false;
  const auto* watch = dynamic_cast<const PosixWriteWatch*>(to_was.watch.get());
  if (watch != nullptr) {
    struct stat watched {};
    if (to_was.checksummed == 0 || !watch->unbroken() || ::fstat(watch->fd(), &watched) != 0 ||
        !identity_of(watched).same_file(identity_of(target)))
      watch = nullptr;
  }
  if (watch != nullptr) {
    leased = true;
  } else if (to_was.checksummed > 0) {
    old.adopt(open_retrying(to, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    struct stat opened {};
    if (!old.valid() || ::fstat(old.get(), &opened) != 0 || !identity_of(opened).same_file(identity_of(target)))
      return kChangedByOther;
    const Writers writers = writers_of(old.get());
    if (writers == Writers::Open) return kOpenForWriting;
    leased = writers == Writers::None;
  }
  // One step: `to` names the old or the new file at every instant, also
  // across a crash, since the new file's bytes are already on the disk.
  // An exchange keeps what stood at `to` at `from`, so that what another
  // program did in the meantime can be told and kept.
  const int old_fd = watch != nullptr ? watch->fd() : old.get();
  const ErrorCode exchanged = exchange(from, to);
  if (exchanged == 0) return settle_exchange(from, from_id, to, identity_of(entry), to_was, old_fd, leased, watch);
  // Both names were there a moment ago: another program took one away.
  if (exchanged == ENOENT) return kChangedByOther;
  if (exchanged != ENOSYS) return exchanged;
  // No exchange: the content is looked at right before the rename.
  if (old_fd >= 0 &&
      (!holds_as_read(old_fd, to_was, watch != nullptr && watch->unbroken()) || (leased && writer_waits(old_fd))))
    return kChangedByOther;
  if (::renameat(from.dir, from.name, to.dir, to.name) != 0) return errno == ENOENT ? kChangedByOther : errno;
  return names_file(to, from_id) ? 0 : kChangedByOther;
}

// The hold is a flock on the folder that holds the temporary file: the
// folder stays where it is while the temporary file comes and goes (each
// rewrite makes it, links it beside a panel file and removes it), so one
// hold can span a whole run of rewrites. `folder` is opened anew, so that
// the lock is this hold's own.
ErrorCode lock_folder(At folder, std::chrono::milliseconds wait, std::unique_ptr<FileLock>& held) {
  held.reset();
  Fd fd(open_retrying(folder, O_RDONLY | O_DIRECTORY));
  if (!fd.valid()) return errno;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait;
  std::chrono::milliseconds pause(2);
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    const ErrorCode error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK && error != EAGAIN) return error;
    const auto now = Clock::now();
    if (now >= deadline) return kHeldByOther;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  held = std::make_unique<PosixFileLock>(fd.release());
  return 0;
}

class PosixFolder final : public Folder {
 public:
  PosixFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd() const { return fd_.get(); }
  const std::string& path() const override { return path_; }

  ErrorCode list(std::vector<FolderEntry>& entries) override {
    entries.clear();
    // Read from the folder's start, on the descriptor itself: no name is
    // looked up again, and a scan pays no more calls per folder than the
    // listing takes.
    listed_whole_ = false;
    hidden_.clear();
    if (listed_ && ::lseek(fd_.get(), 0, SEEK_SET) < 0) return errno;
    listed_ = true;
#if defined(__linux__) && defined(SYS_getdents64)
    const ErrorCode code = list_entries_linux(fd_.get(), entries, &hidden_);
#else
    const int copy = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    const ErrorCode code = list_fd(copy, entries, &hidden_);
#endif
    listed_whole_ = code == 0;
    return code;
  }
  bool listed_absent(const std::string& name) const override {
    return listed_whole_ && !name.empty() && name[0] == '.' && is_one_name(name) &&
           std::find(hidden_.begin(), hidden_.end(), name) == hidden_.end();
  }
  ErrorCode open_folder(const std::string& name, Links links, std::unique_ptr<Folder>& folder) override {
    folder.reset();
    if (!is_one_name(name)) return EINVAL;
    Fd fd;
    if (ErrorCode code = open_folder_fd(at(name), links, fd)) return code;
    auto opened = std::make_unique<PosixFolder>(fd.release(), path_ + '/' + name);
    // A folder whose device is known hands its file system's type on to
    // the folders opened through it, asked for once (see FolderFileSystem).
    if (file_system_.device) {
      if (!file_system_.type) file_system_.type = file_system_type(fd_.get());
      opened->parents_ = file_system_;
    }
    folder = std::move(opened);
    return 0;
  }
  ErrorCode open_read(const std::string& name, Links links, std::unique_ptr<ReadFile>& file) override {
    file.reset();
    if (!is_one_name(name)) return EINVAL;
    return open_read_at(at(name), links, file, &file_system_);
  }
  ErrorCode create_new(const std::string& name, const FileIdentity* like, std::unique_ptr<WriteFile>& file) override {
    file.reset();
    if (!is_one_name(name)) return EINVAL;
    return create_new_at(at(name), like, file);
  }
  ErrorCode may_write(const std::string& name) override { return is_one_name(name) ? may_write_at(at(name)) : EINVAL; }
  ErrorCode remove(const std::string& name) override { return is_one_name(name) ? remove_at(at(name)) : EINVAL; }
  ErrorCode create_folder(const std::string& name) override {
    if (!is_one_name(name)) return EINVAL;
    return ::mkdirat(fd_.get(), name.c_str(), 0700) == 0 ? 0 : errno;
  }
  ErrorCode remove_folder(const std::string& name) override {
    if (!is_one_name(name)) return EINVAL;
    return ::unlinkat(fd_.get(), name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
  }
  ErrorCode move(const std::string& from, const std::string& to) override {
    return is_one_name(from) && is_one_name(to) ? move_at(at(from), at(to)) : EINVAL;
  }
  ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, Folder& into, const std::string& to,
                         FileIdentity& made) override {
    auto* target = dynamic_cast<PosixFolder*>(&into);
    if (target == nullptr || !is_one_name(from) || !is_one_name(to)) return EINVAL;
    return link_or_copy_at(at(from), from_id, target->at(to), made);
  }
  ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                    const FileIdentity& to_was) override {
    if (!is_one_name(from) || !is_one_name(to)) return EINVAL;
    return replace_at(at(from), from_id, at(to), to_was);
  }
  ErrorCode flush() override {
    const ErrorCode synced = fsync_fd(fd_.get());
    // EINVAL: a file system that cannot flush a folder (see flush_folder).
    return synced == EINVAL ? 0 : synced;
  }
  ErrorCode lock(const std::string& name, std::chrono::milliseconds wait, std::unique_ptr<FileLock>& held) override {
    held.reset();
    if (!is_one_name(name)) return EINVAL;
    return lock_folder({fd_.get(), "."}, wait, held);
  }
  ErrorCode identity(FileIdentity& id) override {
    if (ErrorCode code = identity_of_fd(fd_.get(), id)) return code;
    if (!file_system_.device) {
      file_system_.device = id.device;
      if (parents_.device == id.device) file_system_.type = parents_.type;
    }
    return 0;
  }
  ErrorCode look(const std::string& name, NameKind& kind) override {
    return is_one_name(name) ? look_at(at(name), kind) : EINVAL;
  }
  ErrorCode open_parent(std::unique_ptr<Folder>& parent) override {
    parent.reset();
    Fd fd(open_retrying({fd_.get(), ".."}, O_RDONLY | O_DIRECTORY | O_NONBLOCK));
    if (!fd.valid()) return errno;
    parent = std::make_unique<PosixFolder>(fd.release(), path_ + "/..");
    return 0;
  }
  ErrorCode real_path(std::string& path) override {
    path.clear();
#if defined(__linux__)
    // The kernel's name of the open folder, as /proc shows it: every link
    // resolved, the names as they are now.
    const std::string link = "/proc/self/fd/" + std::to_string(fd_.get());
    std::vector<char> buffer(4096);
    for (;;) {
      const ssize_t got = ::readlink(link.c_str(), buffer.data(), buffer.size());
      if (got < 0) return errno;
      if (static_cast<std::size_t>(got) < buffer.size()) {
        path.assign(buffer.data(), static_cast<std::size_t>(got));
        break;
      }
      buffer.resize(buffer.size() * 2);
    }
    // A folder removed while open is named no more.
    if (path.empty() || path[0] != '/' || (path.size() > 10 && path.compare(path.size() - 10, 10, " (deleted)") == 0)) {
      path.clear();
      return kNotFolder;
    }
    return 0;
#elif defined(F_GETPATH)
    char buffer[PATH_MAX];
    if (::fcntl(fd_.get(), F_GETPATH, buffer) != 0) return errno;
    path = buffer;
    return 0;
#else
    return kNotFolder;
#endif
  }

 private:
  static bool is_one_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
  }
  At at(const std::string& name) const { return {fd_.get(), name.c_str()}; }

  Fd fd_;
  std::string path_;
  bool listed_ = false;
  // The names of the last listing that list() leaves out, where that
  // listing read the folder to its end.
  bool listed_whole_ = false;
  std::vector<std::string> hidden_;
  // This folder's file system, as far as it is known; and the one of the
  // folder it was opened through, taken over where the devices match.
  FolderFileSystem file_system_, parents_;
};

// With `in`, `at` names a file in that open folder, whose file system's
// type is taken from there where the file's device is the folder's (and
// recorded there once asked for).
ErrorCode open_read_at(At at, Links links, std::unique_ptr<ReadFile>& file, FolderFileSystem* in) {
  file.reset();
  // Looked at before it is opened: a FIFO, a device or a socket is never
  // opened, so that opening it has no effect (a terminal made the process's
  // own, a tape rewound, a watchdog armed) and nothing waits on it.
  struct stat seen {};
  if (stat_at(at, seen, links == Links::Followed) != 0) return errno;
  if (S_ISLNK(seen.st_mode)) return kIsLink;
  if (S_ISDIR(seen.st_mode)) return EISDIR;
  if (!S_ISREG(seen.st_mode)) return kNotRegularFile;
  // Opened without waiting and never as the process's terminal, whatever
  // another program puts at the name meanwhile; the file is looked at
  // through the open descriptor, so what is checked is what is read, and
  // it must be the file looked at before.
  Fd fd(open_retrying(at, O_RDONLY | O_NONBLOCK | O_NOCTTY | (links == Links::NotFollowed ? O_NOFOLLOW : 0)));
  if (!fd.valid()) {
    const ErrorCode error = errno;
    struct stat info {};
    if (links == Links::NotFollowed && error == ELOOP && stat_at(at, info, false) == 0 && S_ISLNK(info.st_mode))
      return kIsLink;
    return error;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode) || !identity_of(info).same_file(identity_of(seen))) return kChangedByOther;
  const bool on_folders = in != nullptr && in->device == static_cast<std::uint64_t>(info.st_dev);
  std::optional<long> type = on_folders && in->type ? in->type : file_system_type(fd.get());
  if (on_folders && !in->type) in->type = type;
  if (is_system_file_system(type)) return kSystemFile;
#if !defined(__linux__)
  // Linux reads a regular file alike with or without O_NONBLOCK; elsewhere
  // POSIX leaves it open, so the reads are made to wait as usual.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
#endif
  file = std::make_unique<PosixReadFile>(fd.release(), static_cast<std::uint64_t>(info.st_size));
  return 0;
}

ErrorCode look_at(At at, NameKind& kind) {
  struct stat info {};
  if (stat_at(at, info, false) != 0) return errno;
  kind = S_ISLNK(info.st_mode)   ? NameKind::Link
         : S_ISDIR(info.st_mode) ? NameKind::Folder
         : S_ISREG(info.st_mode) ? NameKind::File
                                 : NameKind::Other;
  return 0;
}

ErrorCode create_new_at(At at, const FileIdentity* like, std::unique_ptr<WriteFile>& file) {
  file.reset();
  struct stat info {};
  if (stat_at(at, info, false) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    // A leftover, or whatever another program put here: only the name
    // goes, a link's target is never touched.
    if (unlink_at(at) != 0 && errno != ENOENT) return errno;
  }
  Fd fd(open_retrying(at, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, kNewFileMode));
  if (!fd.valid()) return errno;
  // Owner and mode before the first byte: no other user can have opened
  // the file meanwhile, whatever the umask.
  if (like != nullptr) take_owner_and_mode(fd.get(), *like);
  file = std::make_unique<PosixWriteFile>(fd.release());
  return 0;
}

class PosixFileSystem final : public FileSystem {
 public:
  ErrorCode open_folder(const std::string& path, std::unique_ptr<Folder>& folder) override {
    folder.reset();
    const std::string named = path.empty() ? std::string(".") : path;
    Fd fd;
    if (ErrorCode code = open_folder_fd(at_path(named), Links::Followed, fd)) return code;
    folder = std::make_unique<PosixFolder>(fd.release(), named);
    return 0;
  }

  ErrorCode list_folder(const std::string& path, std::vector<FolderEntry>& entries) override {
    entries.clear();
    const int fd = open_retrying(at_path(path), O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    if (fd < 0) return errno;
    return list_fd(fd, entries, nullptr);
  }

  ErrorCode open_read(const std::string& path, std::unique_ptr<ReadFile>& file) override {
    return open_read_at(at_path(path), Links::Followed, file);
  }
  ErrorCode open_settings(const std::string& path, std::unique_ptr<ReadFile>& file) override {
    return open_read_at(at_path(path), Links::NotFollowed, file);
  }
  ErrorCode look(const std::string& path, NameKind& kind) override { return look_at(at_path(path), kind); }

  ErrorCode create_new(const std::string& path, const FileIdentity* like, std::unique_ptr<WriteFile>& file) override {
    return create_new_at(at_path(path), like, file);
  }

  ErrorCode may_write(const std::string& path) override { return may_write_at(at_path(path)); }

  ErrorCode remove(const std::string& path) override { return remove_at(at_path(path)); }

  ErrorCode move(const std::string& from, const std::string& to) override {
    return move_at(at_path(from), at_path(to));
  }

  ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, const std::string& to,
                         FileIdentity& made) override {
    return link_or_copy_at(at_path(from), from_id, at_path(to), made);
  }

  ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                    const FileIdentity& to_was) override {
    return replace_at(at_path(from), from_id, at_path(to), to_was);
  }

  ErrorCode flush_folder(const std::string& path) override {
    Fd fd(open_retrying(at_path(path.empty() ? std::string(".") : path), O_RDONLY | O_DIRECTORY));
    if (!fd.valid()) return errno;
    const ErrorCode synced = fsync_fd(fd.get());
    // EINVAL: a file system that cannot flush a folder (some network and
    // FUSE ones); there is nothing more this program can do.
    if (synced != 0 && synced != EINVAL) return synced;
    return fd.close();
  }

  ErrorCode lock(const std::string& path, std::chrono::milliseconds wait, std::unique_ptr<FileLock>& held) override {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return lock_folder(at_path(folder), wait, held);
  }

  // The hold is on the folder (see lock_folder()).
  bool hold_outlives_file() const override { return true; }
  unsigned calls_at_once() const override { return calls_for_cores(); }

  std::string describe(ErrorCode code) const override {
    if (code < 0) return own_error_text(code);
    return std::generic_category().message(code);
  }
  bool is_not_found(ErrorCode code) const override { return code == ENOENT || code == ENOTDIR; }
  std::optional<std::uint32_t> user() const override { return static_cast<std::uint32_t>(::geteuid()); }
};

}  // namespace

FileSystem& native_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace sembrix::platform
