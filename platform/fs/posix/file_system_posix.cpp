// The file system on POSIX systems (Linux, macOS): thin wrappers over the
// system calls, with the few extra checks that make every platform behave
// alike (read-only files are refused, targets are never overwritten by a
// move, a lock always names the file it holds) and those that keep a
// rewrite to its own files while other programs change the folder: the
// temporary file is created exclusively and never through a link, and what
// takes a panel file's place is checked to be the very file written.
#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fs/file_system.h"

namespace sembrix::platform {
namespace {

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

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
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

// True when `path` itself (a link not followed) is the regular file `id`.
bool names_file(const std::string& path, const FileIdentity& id) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && identity_of(info).same_file(id);
}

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

bool is_no_hard_link_code(ErrorCode code) {
  return code == EXDEV || code == EPERM || code == ENOTSUP || code == EOPNOTSUPP ||
         code == EMLINK;
}

// Copies `from` to the new file `to` (never an existing one, never through
// a link) and syncs it. With `expected`, `from` must be that file, not
// reached through a link; `made` is the copy. On any failure the partial
// target is removed.
ErrorCode copy_to_new_file(const std::string& from, const std::string& to, const FileIdentity* expected = nullptr,
                           FileIdentity* made = nullptr) {
  Fd source(open_retrying(from.c_str(), O_RDONLY | O_NONBLOCK | (expected != nullptr ? O_NOFOLLOW : 0)));
  if (!source.valid()) return expected != nullptr && errno == ELOOP ? kChangedByOther : errno;
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return kNotRegularFile;
  if (expected != nullptr && !identity_of(info).same_file(*expected)) return kChangedByOther;

  Fd target(open_retrying(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, info.st_mode & 07777));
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
    ::unlink(to.c_str());
    return error;
  }
  return 0;
}

// Copies across file systems, then deletes the source; if the source cannot
// be deleted the copy goes again, so a failed move changes nothing.
ErrorCode copy_then_delete(const std::string& from, const std::string& to) {
  if (const ErrorCode copied = copy_to_new_file(from, to); copied != 0) return copied;
  if (::unlink(from.c_str()) != 0) {
    const ErrorCode error = errno;
    ::unlink(to.c_str());
    return error;
  }
  return 0;
}

// Renames without ever replacing an existing target. Returns ENOSYS when
// neither the kernel nor the file system can do that in one step.
ErrorCode rename_no_replace(const std::string& from, const std::string& to) {
#if defined(SYS_renameat2)
  constexpr unsigned kRenameNoReplace = 1u;
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kRenameNoReplace) == 0)
    return 0;
  const ErrorCode error = errno;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
#endif
  return ENOSYS;
}

// Swaps the two names in one step. ENOSYS where neither the kernel nor the
// file system can.
ErrorCode exchange(const std::string& from, const std::string& to) {
#if defined(SYS_renameat2)
  constexpr unsigned kRenameExchange = 2u;
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kRenameExchange) == 0) return 0;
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

// True when the file open as `fd` is still the file `was` as read: the
// same file, size and time, and where `was` carries a checksum, the same
// first bytes. Looked at before and after its bytes are read, so that a
// write landing during the look is seen too.
bool holds_as_read(int fd, const FileIdentity& was) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !identity_of(info).same_state(was)) return false;
  if (was.checksummed == 0) return true;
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
// was taken (else -1), under a read lease where `leased`.
ErrorCode settle_exchange(const std::string& from, const FileIdentity& from_id, const std::string& to,
                          const FileIdentity& to_entry, const FileIdentity& to_was, int old, bool leased) {
  struct stat info {};
  if (!names_file(to, from_id)) {
    if (::lstat(to.c_str(), &info) != 0 || !is_saved_file(info)) (void)exchange(from, to);
    return kChangedByOther;
  }
  if (::lstat(from.c_str(), &info) != 0) return 0;  // already gone: nothing left to drop
  bool put_back = false;
  if (identity_of(info).same_file(to_entry)) {
    struct stat file = info;
    bool seen = true;
    if (S_ISLNK(info.st_mode)) {
      // A link's file is looked at through the link, which must still be the
      // one that stood at `to` afterwards.
      struct stat again {};
      seen = ::stat(from.c_str(), &file) == 0 && ::lstat(from.c_str(), &again) == 0 &&
             identity_of(again).same_file(to_entry);
    }
    put_back = seen && !identity_of(file).same_state(to_was);
    // The content is read again where a checksum was taken while reading:
    // a write of the same size within the clock's step leaves size and
    // time as they were. Only where the name still leads to the file held
    // open; where it leads elsewhere by now, what stands there came after
    // the exchange.
    struct stat opened {};
    if (seen && !put_back && old >= 0 && ::fstat(old, &opened) == 0 &&
        identity_of(opened).same_file(identity_of(file)))
      put_back = !holds_as_read(old, to_was);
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
  ::unlink(from.c_str());  // the old file's name; a leftover is removed by the next rewrite
  return 0;
}

class PosixReadFile final : public ReadFile {
 public:
  explicit PosixReadFile(int fd) : fd_(fd) {}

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
  ErrorCode close() override { return fd_.close(); }

 private:
  Fd fd_;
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



class PosixFileSystem final : public FileSystem {
 public:
  ErrorCode list_folder(const std::string& path, std::vector<FolderEntry>& entries) override {
    entries.clear();
    DIR* opened = ::opendir(path.c_str());
    if (opened == nullptr) return errno;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opened, ::closedir);
    const int folder_fd = ::dirfd(opened);
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(opened);
      if (entry == nullptr) return errno;
      if (entry->d_name[0] == '.') continue;
      entries.push_back({entry->d_name, kind_of(folder_fd, entry)});
    }
  }

  ErrorCode open_read(const std::string& path, std::unique_ptr<ReadFile>& file) override {
    file.reset();
    // Opened without waiting, so that a FIFO is refused rather than waited
    // on; the file is looked at through the open descriptor, so what is
    // checked is what is read.
    Fd fd(open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK));
    if (!fd.valid()) return errno;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return kNotRegularFile;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    file = std::make_unique<PosixReadFile>(fd.release());
    return 0;
  }

  ErrorCode create_new(const std::string& path, const FileIdentity* like,
                       std::unique_ptr<WriteFile>& file) override {
    file.reset();
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return EISDIR;
      // A leftover, or whatever another program put here: only the name
      // goes, a link's target is never touched.
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
    }
    const int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0) return errno;
    if (like != nullptr) take_owner_and_mode(fd, *like);
    file = std::make_unique<PosixWriteFile>(fd);
    return 0;
  }

  ErrorCode may_write(const std::string& path) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return kNotRegularFile;
    if ((info.st_mode & S_IWUSR) == 0) return kReadOnly;
    // access() asks for the real user, as the kernel would for a program
    // that is not set-user: the owner of the folder or of the program
    // makes no difference.
    if (::access(path.c_str(), W_OK) != 0) {
      const ErrorCode error = errno;
      return error == EACCES || error == EPERM || error == EROFS ? kReadOnly : error;
    }
    return 0;
  }

  ErrorCode remove(const std::string& path) override {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    // Checked by mode bits, not by the kernel: the owner (and root) may
    // delete a read-only file on POSIX, but not on Windows.
    if (!S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0) return EACCES;
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
  }

  ErrorCode move(const std::string& from, const std::string& to) override {
    ErrorCode error = rename_no_replace(from, to);
    if (error == ENOSYS) {
      // A hard link refuses an existing target in one step too.
      if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return 0;
        error = errno;
        ::unlink(to.c_str());
        return error;
      }
      error = errno;
      if (error != EXDEV && is_no_hard_link_code(error)) {
        struct stat existing {};
        if (::lstat(to.c_str(), &existing) == 0) return EEXIST;
        error = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
      }
    }
    if (error == EXDEV) return copy_then_delete(from, to);
    return error;
  }

  ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, const std::string& to,
                         FileIdentity& made) override {
    if (!names_file(from, from_id)) return kChangedByOther;
    // linkat without AT_SYMLINK_FOLLOW links the name itself: a link put at
    // `from` since the check gives a link to that link, which the check of
    // `to` then finds.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) {
      if (!names_file(to, from_id)) {
        ::unlink(to.c_str());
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

  ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                    const FileIdentity& to_was) override {
    // The entry at `to` (a link, or the file itself), and the file it leads to.
    struct stat entry {};
    if (::lstat(to.c_str(), &entry) != 0) return errno;
    struct stat target = entry;
    if (S_ISLNK(entry.st_mode) && ::stat(to.c_str(), &target) != 0) return errno;
    if (S_ISDIR(target.st_mode)) return EISDIR;
    if ((target.st_mode & S_IWUSR) == 0) return EACCES;
    if (!identity_of(target).same_state(to_was)) return kChangedByOther;
    if (!names_file(from, from_id)) return kChangedByOther;
    // Where its content is to be compared, the file as read is held open
    // from here until its name is settled, under a read lease where the
    // system grants one: a program that has it open to write now may write
    // at any later instant (a change already), and one that opens it to
    // write from now on waits, which settle_exchange() sees.
    Fd old;
    bool leased = false;
    if (to_was.checksummed > 0) {
      old.reset(open_retrying(to.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
      struct stat opened {};
      if (!old.valid() || ::fstat(old.get(), &opened) != 0 || !identity_of(opened).same_file(identity_of(target)))
        return kChangedByOther;
      const Writers writers = writers_of(old.get());
      if (writers == Writers::Open) return kChangedByOther;
      leased = writers == Writers::None;
    }
    // One step: `to` names the old or the new file at every instant, also
    // across a crash, since the new file's bytes are already on the disk.
    // An exchange keeps what stood at `to` at `from`, so that what another
    // program did in the meantime can be told and kept.
    const ErrorCode exchanged = exchange(from, to);
    if (exchanged == 0) return settle_exchange(from, from_id, to, identity_of(entry), to_was, old.get(), leased);
    if (exchanged != ENOSYS) return exchanged;
    // No exchange: the content is looked at right before the rename.
    if (old.valid() && (!holds_as_read(old.get(), to_was) || (leased && writer_waits(old.get()))))
      return kChangedByOther;
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    return names_file(to, from_id) ? 0 : kChangedByOther;
  }

  ErrorCode flush_folder(const std::string& path) override {
    Fd fd(open_retrying(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY));
    if (!fd.valid()) return errno;
    const ErrorCode synced = fsync_fd(fd.get());
    // EINVAL: a file system that cannot flush a folder (some network and
    // FUSE ones); there is nothing more this program can do.
    if (synced != 0 && synced != EINVAL) return synced;
    return fd.close();
  }

  ErrorCode lock(const std::string& path, std::chrono::milliseconds wait,
                 std::unique_ptr<FileLock>& held) override {
    held.reset();
    // The hold is a flock on the folder that holds the temporary file: the
    // folder stays where it is while the temporary file comes and goes (each
    // rewrite makes it, links it beside a panel file and removes it), so one
    // hold can span a whole run of rewrites.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    Fd fd(open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (!fd.valid()) return errno;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    std::chrono::milliseconds pause(2);
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      const ErrorCode error = errno;
      if (error == EINTR) continue;
      if (error != EWOULDBLOCK && error != EAGAIN) return error;
      const auto now = Clock::now();
      if (now >= deadline) return EWOULDBLOCK;
      std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    held = std::make_unique<PosixFileLock>(fd.release());
    return 0;
  }

  // The hold is on the folder (see lock()).
  bool hold_outlives_file() const override { return true; }

  std::string describe(ErrorCode code) const override {
    if (code < 0) return own_error_text(code);
    return std::generic_category().message(code);
  }
  bool is_not_found(ErrorCode code) const override { return code == ENOENT || code == ENOTDIR; }

 private:
  static EntryKind kind_of_mode(int folder_fd, const char* name, mode_t mode) {
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISLNK(mode)) {
      // A link counts as the file it leads to, but never as a folder.
      struct stat target {};
      if (::fstatat(folder_fd, name, &target, 0) == 0 && S_ISREG(target.st_mode))
        return EntryKind::File;
    }
    return EntryKind::Other;
  }

  static EntryKind kind_of(int folder_fd, const dirent* entry) {
#if defined(DT_UNKNOWN)
    switch (entry->d_type) {
      case DT_DIR: return EntryKind::Folder;
      case DT_REG: return EntryKind::File;
      case DT_LNK: return kind_of_mode(folder_fd, entry->d_name, S_IFLNK);
      case DT_UNKNOWN: break;
      default: return EntryKind::Other;
    }
#endif
    struct stat info {};
    if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
      return EntryKind::Other;
    return kind_of_mode(folder_fd, entry->d_name, info.st_mode);
  }
};

}  // namespace

FileSystem& native_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace sembrix::platform
