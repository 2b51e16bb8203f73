// The file system as the panel configuration engine sees it: one narrow
// interface, one implementation per platform (POSIX, Win32), and a
// fault-injecting one for tests. Nothing above this header assumes POSIX or
// Windows. Paths and names are UTF-8 on every platform; either separator
// may be used in a path given to these calls on Windows.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace sembrix::platform {

// 0 is success; any other value is the platform's own error code.
using ErrorCode = int;

// The separator that joins a folder path and a name on this platform, and
// the separators a path given by a user may hold.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
inline constexpr const char* kPathSeparators = "/\\";
inline bool is_path_separator(char c) { return c == '/' || c == '\\'; }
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
class ReadFile {
 public:
  virtual ~ReadFile() = default;
  // Reads up to `capacity` bytes into `buffer`; `got` is 0 at the end of the
  // file. On failure `got` is 0 and the code is returned.
  virtual ErrorCode read(char* buffer, std::size_t capacity, std::size_t& got) = 0;
  virtual ErrorCode close() = 0;
};

// A file open for writing. close() returns only once the written bytes have
// reached the disk; destroying an open file closes it without a report.
class WriteFile {
 public:
  virtual ~WriteFile() = default;
  virtual ErrorCode write(const char* data, std::size_t size) = 0;
  virtual ErrorCode close() = 0;
};

// Exclusive hold of a temporary file by one rewrite at a time; released
// when destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The entries of a folder in the platform's own order, except hidden ones
  // (on POSIX: names that begin with "."; on Windows: entries with the
  // hidden, system or volume-label attribute), and never "." or "..". A
  // symbolic link (or a junction) is delivered with the kind Other when it
  // leads to a folder, so that a scan does not follow it; a link to a file
  // is a File.
  virtual ErrorCode list_folder(const std::string& path, std::vector<FolderEntry>& entries) = 0;

  virtual ErrorCode open_read(const std::string& path, std::unique_ptr<ReadFile>& file) = 0;
  // Creates the file, or empties an existing one.
  virtual ErrorCode create_write(const std::string& path, std::unique_ptr<WriteFile>& file) = 0;

  // Refuses a read-only file (no write permission for its owner).
  virtual ErrorCode remove(const std::string& path) = 0;
  // Refuses an existing target; across file systems it copies, then deletes.
  virtual ErrorCode move(const std::string& from, const std::string& to) = 0;
  // Makes `to` a new file with the content of `from`: a hard link where the
  // file system allows one, else a copy that has reached the disk. Refuses
  // an existing target. `from` must not be written again afterwards.
  virtual ErrorCode link_or_copy(const std::string& from, const std::string& to) = 0;
  // Puts `from` in the place of the existing file `to` in one step: at every
  // instant, a crash included, `to` names either its old or its new content.
  // `from` must already be on the disk (a closed WriteFile, or what
  // link_or_copy made of one); the rename itself may reach the disk later,
  // so a power cut right after can leave the old content. Both lie in the
  // same folder. Refuses a read-only `to` and leaves both files as they were.
  virtual ErrorCode replace(const std::string& from, const std::string& to) = 0;

  // Takes the temporary file at `path` for this process alone, waiting up to
  // `wait` while another process holds it. A leftover at `path` that shares
  // its content with another name is unlinked first. The file may or may not
  // exist afterwards.
  virtual ErrorCode lock(const std::string& path, std::chrono::milliseconds wait,
                         std::unique_ptr<FileLock>& held) = 0;
  // True when a hold from lock() stays while the file at its path is
  // created, linked, removed and created again, so that one hold can span
  // many rewrites. Where it is false, a hold ends with the file's removal,
  // and each rewrite takes its own.
  virtual bool hold_outlives_file() const { return false; }

  // The platform's own text for an error code.
  virtual std::string describe(ErrorCode code) const = 0;
  // True when the code says that the file or folder does not exist.
  virtual bool is_not_found(ErrorCode code) const = 0;
};

// The file system of the machine the program runs on.
FileSystem& native_file_system();

}  // namespace sembrix::platform
