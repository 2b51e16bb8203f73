// The file system as the panel configuration engine sees it: one narrow
// interface, one implementation per platform (POSIX, Win32), and a wrapper
// that passes every call on, for the file systems that change a few
// (the tests' fault-injecting and recording ones, the engine's view of one
// open folder). Nothing above this header assumes POSIX or
// Windows. Paths and names are UTF-8 on every platform; either separator
// may be used in a path given to these calls on Windows. Each call below
// says what it guarantees on its own; the order in which a rewrite of a
// panel file uses them, and what each failure leaves, is written once at
// the top of panelcfg/rewrite/rewrite.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sembrix::platform {

// 0 is success; a positive value is the platform's own error code, a
// negative one a code of this layer's own (below).
using ErrorCode = int;

// The object at a name is no regular file (a FIFO, a device, a socket): it
// is never opened for reading, so that nothing blocks on it.
inline constexpr ErrorCode kNotRegularFile = -1;
// A file is no longer what an earlier call saw (FileIdentity): another
// program changed, replaced or planted it in between.
inline constexpr ErrorCode kChangedByOther = -2;
// The user may not write the file (FileSystem::may_write).
inline constexpr ErrorCode kReadOnly = -3;
// The name is a symbolic link (or a junction, a reparse point) where a
// call was asked not to follow one (Links::NotFollowed).
inline constexpr ErrorCode kIsLink = -4;
// The name leads to something else than the folder a call was asked for.
inline constexpr ErrorCode kNotFolder = -5;
// The file lies on a file system of the kernel's own (/proc, /sys), whose
// files are no panel or window files and whose reads may block forever.
inline constexpr ErrorCode kSystemFile = -6;
// Another process still held the temporary file when the wait was over
// (FileSystem::lock).
inline constexpr ErrorCode kHeldByOther = -7;
// Another program holds the file open for writing, so that it may still
// write into it at any instant (FileSystem::replace, where the system tells).
inline constexpr ErrorCode kOpenForWriting = -8;
// A file read or written as UTF-16 LE text (its mark FF FE first) whose
// bytes are not such text: an odd byte count, a lone surrogate, or bytes to
// be written that are not UTF-8. The engine's text files give it, through
// a ReadFile or WriteFile of their own over this layer's.
inline constexpr ErrorCode kNotUtf16Text = -9;
// A file larger than the call reads whole (the undo journal's files).
inline constexpr ErrorCode kTooLarge = -10;
// A folder that belongs to another user (or that others may write to),
// where the caller keeps what only it and the owner of the folder around it
// may change (the undo journal).
inline constexpr ErrorCode kOtherOwner = -11;

// The text of this layer's own codes; empty for a platform's code.
inline std::string own_error_text(ErrorCode code) {
  switch (code) {
    case kNotRegularFile: return "not a regular file";
    case kChangedByOther: return "changed by another program during the rewrite; left as it is";
    case kReadOnly: return "read-only";
    case kIsLink: return "is a link; not followed";
    case kNotFolder: return "not a folder";
    case kSystemFile: return "a file of the system (/proc, /sys); not read";
    case kHeldByOther: return "another run holds this host";
    case kOpenForWriting: return "open for writing in another program; left as it is";
    case kNotUtf16Text: return "not UTF-16 LE text";
    case kTooLarge: return "too large";
    case kOtherOwner: return "belongs to another user, or others may write to it; not used";
    default: return {};
  }
}

// One file as an open handle or a name shows it: which file it is (its
// device or volume and its number there), and the state of its content
// (size and last modification). owner, group and mode are the POSIX ones
// (0 on Windows).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the platform's finest unit
  std::uint32_t links = 0;    // how many names the file has
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  // Where a reading took it (a ReadFile's bytes passed through a
  // ContentChecksum): the checksum of the file's first `checksummed` bytes
  // as they were read. FileSystem::replace compares it with the file's
  // content; a checksummed of 0 means none was taken.
  std::uint64_t checksum = 0;
  std::uint64_t checksummed = 0;
  // Where the reading that took the checksum had it from the system (a
  // ReadFile's watch_writes() before its first byte): the proof, while it
  // stands, that nobody has opened the file to write since, so that a
  // replace need not read the file again to compare it.
  std::shared_ptr<const class WriteWatch> watch = {};

  bool same_file(const FileIdentity& other) const { return device == other.device && number == other.number; }
  // The same file, and its content unchanged as far as size and time tell.
  bool same_state(const FileIdentity& other) const {
    return same_file(other) && size == other.size && modified == other.modified;
  }
};

// A checksum of a file's bytes, taken in pieces as they are read, to tell
// whether a file still holds what was read when its size and time cannot
// tell (a write of the same size within the clock's step). It finds
// accidental changes, as another program's edit is; it is no defence
// against one that seeks a collision. The same bytes give the same value
// however they are split into pieces.
//
// The bytes are taken in parts of 4 KiB from the start, each mixed on its
// own and the parts' values added up, so that a writer can put bytes in
// before it knows them (add_blank) and give them later (fill_in): only the
// part or two that hold them are mixed again, from the bytes kept since the
// blank began (at most 4 KiB and the blank).
class ContentChecksum {
 public:
  void add(const char* data, std::size_t size) {
    if (blank_pending_) keep_after_blank(data, size);
    now_.add(data, size);
  }
  // Bytes that stand for others of the same length, which fill_in() gives
  // before the value is taken; until then the value counts these. One blank
  // at a time.
  void add_blank(const char* data, std::size_t size) {
    before_blank_ = now_;
    blank_.assign(data, size);
    after_blank_.clear();
    const std::uint64_t end = now_.total + size;
    blank_parts_end_ = (end + kPart - 1) / kPart * kPart;
    blank_pending_ = true;
    now_.add(data, size);
  }
  // The bytes the blank stands for, as many as it holds.
  void fill_in(const char* data) {
    if (!blank_pending_) return;
    blank_pending_ = false;
    Stream right = before_blank_;
    right.sum = 0;
    right.add(data, blank_.size());
    right.add(after_blank_.data(), after_blank_.size());
    if (now_.total < blank_parts_end_) {
      // Every byte since the blank is kept: the state is made again.
      right.sum += before_blank_.sum;
      now_ = right;
    } else {
      // The parts that hold the blank are done: their values change.
      Stream wrong = before_blank_;
      wrong.sum = 0;
      wrong.add(blank_.data(), blank_.size());
      wrong.add(after_blank_.data(), after_blank_.size());
      now_.sum += right.sum - wrong.sum;
    }
    blank_.clear();
    after_blank_.clear();
  }
  // How many bytes were added.
  std::uint64_t bytes() const { return now_.total; }
  std::uint64_t value() const {
    std::uint64_t h = now_.sum;
    if (now_.part_bytes > 0) h += now_.part_value();
    return avalanche(h ^ (now_.total * kPrime1));
  }

 private:
  static constexpr std::size_t kBlock = 32;
  static constexpr std::uint64_t kPart = 4096;  // a multiple of kBlock
  static constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full,
                                 kPrime3 = 0x165667B19E3779F9ull, kPrime5 = 0x27D4EB2F165667C5ull;
  static std::uint64_t rotate(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
  static std::uint64_t avalanche(std::uint64_t h) {
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
  }
  // Eight bytes as a little-endian number.
  static std::uint64_t word(const unsigned char* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
#else
    std::uint64_t w = 0;
    for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
    return w;
#endif
  }

  // The mixing of the bytes in order: the values of the parts done, added
  // up, and the state of the part under way.
  struct Stream {
    std::uint64_t sum = 0;
    std::uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    unsigned char block[kBlock] = {};
    std::size_t held = 0;          // bytes in `block`
    std::uint64_t part_bytes = 0;  // bytes of the part under way
    std::uint64_t total = 0;

    void add(const char* data, std::size_t size) {
      while (size > 0) {
        const std::size_t take = static_cast<std::size_t>(size < kPart - part_bytes ? size : kPart - part_bytes);
        add_to_part(reinterpret_cast<const unsigned char*>(data), take);
        data += take;
        size -= take;
        if (part_bytes == kPart) {
          const std::uint64_t done = sum + part_value(), at = total;
          *this = Stream();
          sum = done;
          total = at;
        }
      }
    }
    void add_to_part(const unsigned char* data, std::size_t size) {
      total += size;
      part_bytes += size;
      if (held > 0) {
        const std::size_t take = size < kBlock - held ? size : kBlock - held;
        for (std::size_t i = 0; i < take; ++i) block[held + i] = data[i];
        held += take;
        data += take;
        size -= take;
        if (held < kBlock) return;
        mix_block(block);
        held = 0;
      }
      for (; size >= kBlock; data += kBlock, size -= kBlock) mix_block(data);
      for (std::size_t i = 0; i < size; ++i) block[i] = data[i];
      held = size;
    }
    void mix_block(const unsigned char* p) {
      for (int lane = 0; lane < 4; ++lane)
        lanes[lane] = rotate(lanes[lane] + word(p + 8 * lane) * kPrime2, 31) * kPrime1;
    }
    // The part under way's value, mixed with its place in the file.
    std::uint64_t part_value() const {
      std::uint64_t h = rotate(lanes[0], 1) + rotate(lanes[1], 7) + rotate(lanes[2], 12) + rotate(lanes[3], 18);
      h += part_bytes;
      for (std::size_t i = 0; i < held; ++i) h = rotate(h ^ (block[i] * kPrime5), 11) * kPrime1;
      const std::uint64_t place = (total - part_bytes) / kPart;
      return avalanche(h ^ (place * kPrime3 + kPrime5));
    }
  };

  // The bytes after the blank, as far as the parts that hold it reach.
  void keep_after_blank(const char* data, std::size_t size) {
    if (now_.total >= blank_parts_end_) return;
    const std::uint64_t room = blank_parts_end_ - now_.total;
    after_blank_.append(data, static_cast<std::size_t>(size < room ? size : room));
  }

  Stream now_;
  Stream before_blank_;
  bool blank_pending_ = false;
  std::uint64_t blank_parts_end_ = 0;
  std::string blank_;
  std::string after_blank_;
};

// The separator that joins a folder path and a name on this platform, and
// the separators a path given by a user may hold.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
inline constexpr const char* kPathSeparators = "/\\";
inline bool is_path_separator(char c) { return c == '/' || c == '\\'; }
// A path that begins with a drive, "C:" with or without its root: how a
// Windows path names where it starts. A POSIX folder path has none.
inline bool begins_with_drive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }
// A full path on this platform, not one that leads from the current
// folder: it begins with a separator or, on Windows, with a drive.
inline bool is_full_path(const std::string& path) {
  if (!path.empty() && is_path_separator(path[0])) return true;
#if defined(_WIN32)
  return begins_with_drive(path);
#else
  return false;
#endif
}
// The path with each "/" and "\\" turned into this platform's separator.
inline std::string with_native_separators(std::string path) {
  for (char& c : path)
    if (is_path_separator(c)) c = kPathSeparator;
  return path;
}

enum class EntryKind { Folder, File, Other };

struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::Other;
};

// A file open for reading. Destroying it closes it without a report.
// The system's word that nobody has opened a file to write since the watch
// began (Linux: a read lease, which the system grants only while no program
// has the file open to write or mapped so, and breaks as soon as one opens
// it to write or truncates it). Held, it keeps the file as it was opened.
class WriteWatch {
 public:
  virtual ~WriteWatch() = default;
  // True while nobody has opened the file to write since the watch began, nor
  // is opening it now: the lease stands, never broken.
  virtual bool unbroken() const = 0;
};

class ReadFile {
 public:
  virtual ~ReadFile() = default;
  // Asked before the first byte is read: a watch on the file from now on,
  // where the system can prove that every write to it would break the
  // watch (Linux: a read lease, granted, on a file system whose every
  // write goes through this system's kernel); else none. The file need not
  // stay open for the watch to hold.
  virtual std::shared_ptr<const WriteWatch> watch_writes() { return nullptr; }
  // Reads up to `capacity` bytes into `buffer`; `got` is 0 at the end of the
  // file. On failure `got` is 0 and the code is returned.
  virtual ErrorCode read(char* buffer, std::size_t capacity, std::size_t& got) = 0;
  // The file open here, whatever its name leads to by now.
  virtual ErrorCode identity(FileIdentity& id) = 0;
  // The file's size as its opening found it on the handle, where the
  // opening looked (POSIX), else as identity() tells it now: for a bound
  // on what is read, taken before the first byte.
  virtual ErrorCode size_when_opened(std::uint64_t& size) {
    FileIdentity id;
    if (const ErrorCode code = identity(id)) return code;
    size = id.size;
    return 0;
  }
  virtual ErrorCode close() = 0;
};

// A file open for writing. close() returns only once the written bytes have
// reached the disk; destroying an open file closes it without a report.
class WriteFile {
 public:
  virtual ~WriteFile() = default;
  virtual ErrorCode write(const char* data, std::size_t size) = 0;
  // Writes bytes that stand for others of the same length, known only
  // later, and sets `at` to where they begin in the file; fill_in() writes
  // those in their place, before the file is closed, so that what close()
  // flushes holds them. The file's end stays where write() left it.
  virtual ErrorCode write_blank(const char* data, std::size_t size, std::uint64_t& at) = 0;
  virtual ErrorCode fill_in(std::uint64_t at, const char* data, std::size_t size) = 0;
  // The file open here, whatever its name leads to by now.
  virtual ErrorCode identity(FileIdentity& id) = 0;
  virtual ErrorCode close() = 0;
};

// Exclusive hold of a temporary file by one rewrite at a time; released
// when destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Whether a call that opens a name goes through a symbolic link (or a
// junction) found at it.
enum class Links { NotFollowed, Followed };

// What a name stands for, looked at without following a link: a regular
// file, a folder, a link (a symbolic link, a junction, any reparse point)
// whatever it leads to, or anything else (a FIFO, a device, a socket).
enum class NameKind { File, Folder, Link, Other };

// An open folder: the folder it was opened on, whatever is renamed, moved
// or put at its path afterwards. Every name given to its calls is one name
// in this folder (no separator, never "." or ".."), looked up in the folder
// itself, never through the path it was opened by. Each call guarantees
// what the FileSystem call of the same name does for a path, and what it
// says here besides. Destroying it closes it; on Windows, while it is open,
// the folder cannot be renamed or removed.
class Folder {
 public:
  virtual ~Folder() = default;

  // The folder's path as it was opened, for messages and for calls that
  // take a path.
  virtual const std::string& path() const = 0;

  // As FileSystem::list_folder.
  virtual ErrorCode list(std::vector<FolderEntry>& entries) = 0;
  // The folder `name` in this one. With Links::NotFollowed, a link (or a
  // junction) there is refused with kIsLink, and anything else that is not
  // a folder with kNotFolder, so that the folder opened is one that lies
  // inside this one.
  virtual ErrorCode open_folder(const std::string& name, Links links, std::unique_ptr<Folder>& folder) = 0;
  // As FileSystem::open_read; with Links::NotFollowed a link is refused
  // (kIsLink).
  virtual ErrorCode open_read(const std::string& name, Links links, std::unique_ptr<ReadFile>& file) = 0;
  virtual ErrorCode create_new(const std::string& name, const FileIdentity* like, std::unique_ptr<WriteFile>& file) = 0;
  virtual ErrorCode may_write(const std::string& name) = 0;
  virtual ErrorCode remove(const std::string& name) = 0;
  // Both names in this folder.
  virtual ErrorCode move(const std::string& from, const std::string& to) = 0;
  // `to` is a name in the folder `into`, an open folder of the same file
  // system (this one or another).
  virtual ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, Folder& into,
                                 const std::string& to, FileIdentity& made) = 0;
  // Both names in this folder.
  virtual ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                            const FileIdentity& to_was) = 0;
  // As FileSystem::flush_folder for this folder.
  virtual ErrorCode flush() = 0;
  // As FileSystem::lock for the temporary file `name` in this folder.
  virtual ErrorCode lock(const std::string& name, std::chrono::milliseconds wait, std::unique_ptr<FileLock>& held) = 0;
  // Makes the folder `name` in this one, open to its maker alone (POSIX:
  // 0700); the platform's "file exists" where anything stands at the name.
  virtual ErrorCode create_folder(const std::string& name) {
    (void)name;
    return kNotFolder;
  }
  // Removes the empty folder `name` in this one, never a link's target.
  virtual ErrorCode remove_folder(const std::string& name) {
    (void)name;
    return kNotFolder;
  }
  // Which folder this is (its device or volume and its number there), from
  // the handle: two handles on one folder, by whatever names they were
  // opened, give the same. kNotFolder from a folder that cannot tell.
  virtual ErrorCode identity(FileIdentity& id) {
    id = {};
    return kNotFolder;
  }
  // True when `name` is one that list() leaves out (POSIX: a name beginning
  // with ".") and the last listing made through this handle showed nothing
  // there, so that a caller looking for it right after that listing may
  // take it as absent as of the listing, without a look of its own. False
  // where the folder cannot tell: not listed whole, or a folder that keeps
  // no such names.
  virtual bool listed_absent(const std::string& name) const {
    (void)name;
    return false;
  }
  // What stands at `name` in this folder, a link not followed, found without
  // opening it (POSIX: fstatat without following; Windows: the name's own
  // attributes); the platform's "not found" where nothing does. Where the
  // folder cannot look without opening, it opens the name without
  // following a link.
  virtual ErrorCode look(const std::string& name, NameKind& kind) {
    std::unique_ptr<Folder> folder;
    ErrorCode code = open_folder(name, Links::NotFollowed, folder);
    if (code == 0) {
      kind = NameKind::Folder;
      return 0;
    }
    if (code == kIsLink) {
      kind = NameKind::Link;
      return 0;
    }
    std::unique_ptr<ReadFile> file;
    code = open_read(name, Links::NotFollowed, file);
    kind = code == kIsLink                                  ? NameKind::Link
           : code == kNotRegularFile || code == kSystemFile ? NameKind::Other
                                                            : NameKind::File;
    return code == kIsLink || code == kNotRegularFile || code == kSystemFile ? 0 : code;
  }
  // The folder that holds this one, found from the handle (POSIX: the
  // folder's own ".."), whatever path this one was opened by: the walk up
  // from a folder to the root of its file system, which holds itself.
  // kNotFolder from a folder that cannot tell.
  virtual ErrorCode open_parent(std::unique_ptr<Folder>& parent) {
    parent.reset();
    return kNotFolder;
  }
  // The folder's full path as the system names it now, from the handle,
  // with no link on it (Linux: the kernel's name of the open folder;
  // Windows: its final path). kNotFolder from a folder that cannot tell.
  virtual ErrorCode real_path(std::string& path) {
    path.clear();
    return kNotFolder;
  }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens the folder at `path` as the system resolves it, links included:
  // the folder a user started in, or one named by its whole path. kNotFolder
  // when the path leads to anything else.
  virtual ErrorCode open_folder(const std::string& path, std::unique_ptr<Folder>& folder) = 0;

  // The entries of a folder in the platform's own order, except hidden ones
  // (on POSIX: names that begin with "."; on Windows: entries with the
  // hidden, system or volume-label attribute), and never "." or "..". A
  // symbolic link (or a junction) is delivered with the kind Other when it
  // leads to a folder, so that a scan does not follow it; a link to a file
  // is a File.
  virtual ErrorCode list_folder(const std::string& path, std::vector<FolderEntry>& entries) = 0;

  // Opens a regular file for reading, following a symbolic link. Anything
  // else at the name is refused before it is opened, so that opening it
  // has no effect and nothing waits on it: a folder (the platform's "is a
  // directory"), a FIFO, device or socket (kNotRegularFile, also a device
  // path on Windows), a file of /proc or /sys (kSystemFile). The file opened
  // must be the one looked at (kChangedByOther), and it never becomes the
  // process's terminal.
  virtual ErrorCode open_read(const std::string& path, std::unique_ptr<ReadFile>& file) = 0;
  // As open_read, for a file that another user or program may have put at
  // its name (a host's settings, a package's add-on.xml): a link at the name
  // is not followed either (kIsLink), found before anything is opened. A
  // file system that cannot look first opens it as open_read does.
  virtual ErrorCode open_settings(const std::string& path, std::unique_ptr<ReadFile>& file) {
    return open_read(path, file);
  }
  // As Folder::listed_absent, for the last name of `path` in the folder a
  // file system of one folder stands for; false from any other.
  virtual bool listed_absent(const std::string& path) {
    (void)path;
    return false;
  }
  // As Folder::look, for the last name of `path`.
  virtual ErrorCode look(const std::string& path, NameKind& kind) {
    std::unique_ptr<Folder> folder;
    if (open_folder(path, folder) == 0) {
      kind = NameKind::Folder;
      return 0;
    }
    std::unique_ptr<ReadFile> file;
    const ErrorCode code = open_read(path, file);
    kind = code == kNotRegularFile || code == kSystemFile ? NameKind::Other : NameKind::File;
    return code == kNotRegularFile || code == kSystemFile ? 0 : code;
  }
  // Creates `path` as a new, empty file for writing that is this process's
  // alone: a leftover file or link at the name is removed first (a folder is
  // refused), then the name is created exclusively, never through a link
  // (POSIX: O_EXCL and O_NOFOLLOW; Windows: CREATE_NEW, no reparse point
  // followed). Whatever another program puts at the name in between makes
  // it fail with the platform's "file exists". On Windows a plain file with
  // one name at `path` is taken as it is (the hold of lock() has it open)
  // and emptied through the new handle. The file is made with no rights for
  // group and others (POSIX: 0600); with `like`, it then gets the owner and
  // group of that file where the process may set them, and its mode, all
  // before this returns, so that it is never open to more users than the
  // file it stands for (what cannot be set is left as made).
  virtual ErrorCode create_new(const std::string& path, const FileIdentity* like, std::unique_ptr<WriteFile>& file) = 0;

  // 0 when the user of this process may write the existing file `path`:
  // its owner has write permission (a file that Windows would call
  // read-only is refused everywhere alike) and the system grants the
  // program's real user write access to it, whoever owns it or its folder.
  // kReadOnly when not (on Windows, where the refusal comes from the file's
  // access list and not from its read-only attribute, the system's "access
  // denied", which the front ends explain); the platform's code when the
  // file cannot be looked at.
  virtual ErrorCode may_write(const std::string& path) = 0;

  // Refuses a read-only file (no write permission for its owner).
  virtual ErrorCode remove(const std::string& path) = 0;
  // Refuses an existing target; across file systems it copies, then deletes.
  virtual ErrorCode move(const std::string& from, const std::string& to) = 0;
  // Makes `to` a new file with the content of the file `from`, which must
  // still be the file `from_id` (kChangedByOther when the name leads
  // elsewhere by now, a link included, which is never followed): a hard
  // link where the file system allows one, else a copy that has reached
  // the disk. Refuses an existing target. `made` is the file `to` names:
  // `from_id` itself, or the copy. `from` must not be written again
  // afterwards.
  virtual ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, const std::string& to,
                                 FileIdentity& made) = 0;
  // Puts the file `from` in the place of the existing file `to` in one
  // step: at every instant, a crash included, `to` names either its old or
  // its new content. `from` must be the file `from_id` (checked without
  // following a link) and already on the disk (a closed WriteFile, or what
  // link_or_copy made of one); the new name reaches the disk once the
  // folder is flushed (flush_folder), so a power cut before that may leave
  // the old content (on Windows the rename is written through as far as
  // the system allows). Both lie in the same folder. Refuses, leaving both files as they were: a read-only
  // `to`, a `to` whose file (a link's target, for a link) is no longer in
  // the state `to_was` (kChangedByOther: written, replaced or appended to
  // since it was read), and a `from` that is no longer `from_id`
  // (kChangedByOther). Where the system can exchange two names in one step,
  // both are checked again after the exchange, and what another program did
  // in the meantime stands (kChangedByOther): a file it saved at `to` just
  // before or just after the exchange is left at `to`, and a link, special
  // file or file of two names it put at `from`, before the exchange or
  // after it, never stays at `to`. Where `to_was` carries a checksum, the
  // old file is held open from before the exchange until its name is
  // settled and read again right after the exchange (where the system
  // cannot exchange names: right before the rename): it must still give
  // that checksum over its first `checksummed` bytes, which tells a write
  // of the same size within the clock's step; it is not read again where
  // `to_was.watch` (the reading's, taken before its first byte) is a watch
  // of this file system's own on that very file and still unbroken then; where the system grants a
  // read lease (Linux: to the file's owner or root), no other program may
  // have it open to write when the lease is taken, before the exchange
  // (kOpenForWriting, nothing exchanged), nor wait to open it so when its
  // name is settled. Else the exchange is undone (kChangedByOther). What cannot be told: a program that found the
  // file by its name before the exchange but reaches the opening for
  // writing only after the name is settled; without a lease, a write
  // through a handle opened before the exchange that lands after the last
  // look. Else `from` is then removed. A `to` that was a link becomes a
  // file; the file it led to is left alone.
  virtual ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                            const FileIdentity& to_was) = 0;

  // Returns once every change made to the names in the folder `path` (a
  // name made, linked, renamed or removed in it) has reached the disk, so
  // that a power cut no longer undoes it: on POSIX the folder is opened and
  // flushed (fsync). On Windows, where replace() writes its rename through,
  // the folder's handle is flushed where the system lets a folder be
  // flushed; a system that refuses (access denied, not supported) is no
  // failure there. An empty path is the current folder.
  virtual ErrorCode flush_folder(const std::string& path) = 0;

  // Takes the temporary file at `path` for this process alone, waiting up to
  // `wait` while another process holds it (kHeldByOther when it still does). The file may or may not exist
  // afterwards. On POSIX the hold is a lock on the folder and nothing at
  // `path` is touched. On Windows the hold lives on the file itself: a file
  // at `path` with a second name is one that its holder is handing on (it
  // has become a panel file too) or one that a stopped holder left so; no
  // hold is taken on it, its name is removed and the hold is taken on a new
  // file.
  virtual ErrorCode lock(const std::string& path, std::chrono::milliseconds wait, std::unique_ptr<FileLock>& held) = 0;
  // True when a hold from lock() stays while the file at its path is
  // created, linked, removed and created again, so that one hold can span
  // many rewrites. Where it is false, a hold ends with the file's removal,
  // and each rewrite takes its own.
  virtual bool hold_outlives_file() const { return false; }
  // How many calls may usefully wait on this file system at once, each from
  // a thread of its own: calls on different files, and the opening of names
  // in one open Folder (one open file, and the listing of one Folder, take
  // one thread at a time). The native file systems say 4 for each core the
  // process may run on, at least 4 and at most 16, since such a call mostly
  // waits for the disk; 1, calls from one thread only, is the default, for a
  // file system that counts or records its calls without a lock.
  virtual unsigned calls_at_once() const { return 1; }
  // The user the program acts as, as FileIdentity::owner names users
  // (POSIX: the effective user id); none where owners are not told
  // (Windows, whose files' owner is 0 here).
  virtual std::optional<std::uint32_t> user() const { return std::nullopt; }

  // The platform's own text for an error code (own_error_text() for this
  // layer's codes).
  virtual std::string describe(ErrorCode code) const = 0;
  // True when the code says that the file or folder does not exist.
  virtual bool is_not_found(ErrorCode code) const = 0;
};

// A folder that passes every call to another, `target`, which it owns: a
// folder of a file system that changes a few calls (FileSystemWrapper)
// derives from it and overrides only those. A folder of the same kind given
// to link_or_copy is passed on as its target.
class FolderWrapper : public Folder {
 public:
  explicit FolderWrapper(std::unique_ptr<Folder> target) : target_(std::move(target)) {}
  Folder& target() const { return *target_; }

  const std::string& path() const override { return target_->path(); }
  ErrorCode list(std::vector<FolderEntry>& entries) override { return target_->list(entries); }
  ErrorCode open_folder(const std::string& name, Links links, std::unique_ptr<Folder>& folder) override {
    return target_->open_folder(name, links, folder);
  }
  ErrorCode open_read(const std::string& name, Links links, std::unique_ptr<ReadFile>& file) override {
    return target_->open_read(name, links, file);
  }
  ErrorCode create_new(const std::string& name, const FileIdentity* like, std::unique_ptr<WriteFile>& file) override {
    return target_->create_new(name, like, file);
  }
  ErrorCode may_write(const std::string& name) override { return target_->may_write(name); }
  ErrorCode remove(const std::string& name) override { return target_->remove(name); }
  ErrorCode create_folder(const std::string& name) override { return target_->create_folder(name); }
  ErrorCode remove_folder(const std::string& name) override { return target_->remove_folder(name); }
  ErrorCode move(const std::string& from, const std::string& to) override { return target_->move(from, to); }
  ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, Folder& into, const std::string& to,
                         FileIdentity& made) override {
    auto* wrapped = dynamic_cast<FolderWrapper*>(&into);
    return target_->link_or_copy(from, from_id, wrapped != nullptr ? wrapped->target() : into, to, made);
  }
  ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                    const FileIdentity& to_was) override {
    return target_->replace(from, from_id, to, to_was);
  }
  ErrorCode flush() override { return target_->flush(); }
  ErrorCode lock(const std::string& name, std::chrono::milliseconds wait, std::unique_ptr<FileLock>& held) override {
    return target_->lock(name, wait, held);
  }
  ErrorCode identity(FileIdentity& id) override { return target_->identity(id); }
  ErrorCode look(const std::string& name, NameKind& kind) override { return target_->look(name, kind); }
  // listed_absent() is not passed on: a wrapper that changes list() or
  // look() would answer for a listing or a look it did not make.
  ErrorCode open_parent(std::unique_ptr<Folder>& parent) override { return target_->open_parent(parent); }
  ErrorCode real_path(std::string& path) override { return target_->real_path(path); }

 private:
  std::unique_ptr<Folder> target_;
};

// A file system that passes every call to another, `target`, as leveldb's
// EnvWrapper passes an Env's: a file system that changes a few calls (fails
// them, records them, looks names up in one open folder) derives from it
// and overrides only those, so that each call it does not change, one added
// to FileSystem later included, goes on as the target answers it:
// calls_at_once too, so that scans and runs through it use the workers they
// would use on the target. One that must take its calls from one thread says
// so by overriding calls_at_once.
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}
  FileSystem& target() const { return target_; }

  ErrorCode open_folder(const std::string& path, std::unique_ptr<Folder>& folder) override {
    return target_.open_folder(path, folder);
  }
  ErrorCode list_folder(const std::string& path, std::vector<FolderEntry>& entries) override {
    return target_.list_folder(path, entries);
  }
  ErrorCode open_read(const std::string& path, std::unique_ptr<ReadFile>& file) override {
    return target_.open_read(path, file);
  }
  ErrorCode open_settings(const std::string& path, std::unique_ptr<ReadFile>& file) override {
    return target_.open_settings(path, file);
  }
  ErrorCode look(const std::string& path, NameKind& kind) override { return target_.look(path, kind); }
  ErrorCode create_new(const std::string& path, const FileIdentity* like, std::unique_ptr<WriteFile>& file) override {
    return target_.create_new(path, like, file);
  }
  ErrorCode may_write(const std::string& path) override { return target_.may_write(path); }
  ErrorCode remove(const std::string& path) override { return target_.remove(path); }
  ErrorCode move(const std::string& from, const std::string& to) override { return target_.move(from, to); }
  ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, const std::string& to,
                         FileIdentity& made) override {
    return target_.link_or_copy(from, from_id, to, made);
  }
  ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                    const FileIdentity& to_was) override {
    return target_.replace(from, from_id, to, to_was);
  }
  ErrorCode flush_folder(const std::string& path) override { return target_.flush_folder(path); }
  ErrorCode lock(const std::string& path, std::chrono::milliseconds wait, std::unique_ptr<FileLock>& held) override {
    return target_.lock(path, wait, held);
  }
  bool hold_outlives_file() const override { return target_.hold_outlives_file(); }
  unsigned calls_at_once() const override { return target_.calls_at_once(); }
  std::optional<std::uint32_t> user() const override { return target_.user(); }
  std::string describe(ErrorCode code) const override { return target_.describe(code); }
  bool is_not_found(ErrorCode code) const override { return target_.is_not_found(code); }

 private:
  FileSystem& target_;
};

// The file system of the machine the program runs on.
FileSystem& native_file_system();

}  // namespace sembrix::platform
