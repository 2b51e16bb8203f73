// The file system on Windows: the wide-character Win32 calls, with UTF-8
// strings everywhere above this file. Paths are converted here and only
// here, so any folder name works, whatever the system's ANSI code page, and
// paths longer than MAX_PATH are passed in their "\\?\" form.
#include "platform/win32/windows_api.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/win32/wide_text.h"

namespace sembrix::platform {
namespace {

// 4 calls for each core this process may run on, at least 4, at most 16.
unsigned calls_for_cores() {
  DWORD_PTR process = 0, system = 0;
  unsigned cores = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) {
    for (; process != 0; process &= process - 1) ++cores;
  }
  return std::min(16u, std::max(4u, 4 * cores));
}

using win32::narrow;
using win32::widen;

// The attribute of a volume label in a folder listing. Current headers no
// longer name it, but old file systems still report it.
constexpr DWORD kVolumeLabelAttribute = 0x8;

// Where the lock of a temporary file lives: one byte far beyond any data the
// file will ever hold, so the lock never stands in the way of the file's own
// reads and writes.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

// Below this many characters a path goes to the system as it is; from here
// on (CreateDirectoryW stops at 248) it is made absolute and given the
// "\\?\" prefix that lifts the MAX_PATH limit.
constexpr std::size_t kLongPathFrom = 240;

ErrorCode last_error() {
  const DWORD code = ::GetLastError();
  return code == 0 ? ERROR_GEN_FAILURE : static_cast<ErrorCode>(code);
}

bool valid_utf8(const std::string& text) {
  return text.empty() || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

// The path as the wide-character calls take it. Empty when the text is no
// valid UTF-8 (the caller reports ERROR_INVALID_NAME).
std::wstring system_path(const std::string& path) {
  if (!valid_utf8(path)) return {};
  std::wstring wide = widen(path);
  if (wide.size() < kLongPathFrom || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // GetFullPathNameW makes the path absolute and turns "/" into "\", which
  // the prefixed form needs: the system then takes every character as given.
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (written == 0 || written >= size) return wide;
  full.resize(written);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

// The path joined with the pattern that lists a folder's entries.
std::wstring listing_pattern(const std::string& folder) {
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  return system_path(pattern);
}

// Owns one handle; closes it silently unless closed with a report first.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  // Hands the handle to a new owner without closing it.
  HANDLE release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void reset() {
    if (valid()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  ErrorCode close() {
    if (!valid()) return ERROR_INVALID_HANDLE;
    const BOOL closed = ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? 0 : last_error();
  }

 private:
  HANDLE handle_;
};

// Every open of ours lets other handles read, write and delete: the
// temporary file is written while its lock is held through another handle,
// and a file being read may be replaced. Programs that open a file without
// sharing still keep us away from it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE open_path(const std::string& path, DWORD access, DWORD disposition, DWORD flags = 0) {
  const std::wstring wide = system_path(path);
  if (wide.empty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// The attributes of a path, or INVALID_FILE_ATTRIBUTES with the error set.
DWORD attributes_of(const std::string& path) {
  const std::wstring wide = system_path(path);
  if (wide.empty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return INVALID_FILE_ATTRIBUTES;
  }
  return ::GetFileAttributesW(wide.c_str());
}

ErrorCode write_all(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, data, chunk, &written, nullptr)) return last_error();
    if (written == 0) return ERROR_WRITE_FAULT;
    data += written;
    size -= written;
  }
  return 0;
}

// The file open as `handle`, as FileSystem's calls compare files.
ErrorCode identity_of(HANDLE handle, FileIdentity& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return last_error();
  id = FileIdentity{};
  id.device = info.dwVolumeSerialNumber;
  id.number = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  id.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                          info.ftLastWriteTime.dwLowDateTime);
  id.links = info.nNumberOfLinks;
  return 0;
}

// True when the path names a device rather than a file: a device
// namespace path (\\.\COM1, \\?\GLOBALROOT\Device\...), or a last name
// that Windows takes for a device in any folder (CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9, CONIN$, CONOUT$, with any extension or trailing
// blanks). Such a path is never opened as a file.
bool is_device_path(const std::string& path) {
  auto upper = [](std::string text) {
    for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
  };
  const std::string whole = upper(path);
  if (whole.rfind("\\\\.\\", 0) == 0 || whole.rfind("//./", 0) == 0 || whole.rfind("\\\\?\\GLOBALROOT", 0) == 0)
    return true;
  std::string name = whole.substr(whole.find_last_of("/\\:") == std::string::npos ? 0 : whole.find_last_of("/\\:") + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" || name == "CONOUT$")
    return true;
  return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && name[3] >= '1' &&
         name[3] <= '9';
}

// What the path itself is by its attributes, a reparse point not followed:
// a reparse point of a file or a folder counts as a link. 0, or the
// system's error.
ErrorCode kind_of_path(const std::string& path, NameKind& kind) {
  if (is_device_path(path)) {
    kind = NameKind::Other;
    return 0;
  }
  const DWORD attributes = attributes_of(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? NameKind::Link
         : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? NameKind::Folder
         : (attributes & FILE_ATTRIBUTE_DEVICE)      ? NameKind::Other
                                                     : NameKind::File;
  return 0;
}

// True when `path` itself (a reparse point not followed) is a plain file,
// the file `id`.
bool names_file(const std::string& path, const FileIdentity& id) {
  Handle named(open_path(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
  if (!named.valid()) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(named.get(), &info)) return false;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
  FileIdentity now;
  return identity_of(named.get(), now) == 0 && now.same_file(id);
}

// Copies `from` to the new file `to` (never an existing one) and flushes it
// to the disk. With `expected`, `from` must be that file, no reparse point
// followed; `made` is the copy. On any failure the partial target is removed.
ErrorCode copy_to_new_file(const std::string& from, const std::string& to, const FileIdentity* expected = nullptr,
                           FileIdentity* made = nullptr) {
  Handle source(open_path(from, GENERIC_READ, OPEN_EXISTING, expected != nullptr ? FILE_FLAG_OPEN_REPARSE_POINT : 0));
  if (!source.valid()) return last_error();
  if (expected != nullptr) {
    FileIdentity now;
    if (identity_of(source.get(), now) != 0 || !now.same_file(*expected)) return kChangedByOther;
  }
  Handle target(open_path(to, GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT));
  if (!target.valid()) return last_error();

  ErrorCode error = 0;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(source.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      error = last_error();
      break;
    }
    if (got == 0) break;
    error = write_all(target.get(), buffer.data(), got);
    if (error != 0) break;
  }
  if (error == 0 && !::FlushFileBuffers(target.get())) error = last_error();
  if (error == 0 && made != nullptr) error = identity_of(target.get(), *made);
  const ErrorCode closed = target.close();
  if (error == 0) error = closed;
  if (error != 0) {
    ::DeleteFileW(system_path(to).c_str());
    return error;
  }
  return 0;
}

// True when the file at `path` (a link followed, as a reading follows it)
// still gives the checksum that `was` carries over its first `checksummed`
// bytes, and is still in the state `was` after they are read (true where no
// checksum was taken).
bool content_as_read(const std::string& path, const FileIdentity& was) {
  if (was.checksummed == 0) return true;
  Handle file(open_path(path, GENERIC_READ, OPEN_EXISTING));
  if (!file.valid()) return false;
  ContentChecksum sum;
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(was.checksummed, 64 * 1024)));
  while (sum.bytes() < was.checksummed) {
    const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(buffer.size(), was.checksummed - sum.bytes()));
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer.data(), want, &got, nullptr) || got == 0) return false;
    sum.add(buffer.data(), got);
  }
  FileIdentity now;
  return sum.value() == was.checksum && identity_of(file.get(), now) == 0 && now.same_state(was);
}

// A folder flush that the system refuses rather than fails: a folder that
// cannot be opened for writing, or a file system that flushes no folder.
bool is_refused_flush(ErrorCode code) {
  return code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED ||
         code == ERROR_INVALID_PARAMETER;
}

bool is_no_hard_link_code(ErrorCode code) {
  return code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED || code == ERROR_NOT_SAME_DEVICE ||
         code == ERROR_TOO_MANY_LINKS || code == ERROR_CALL_NOT_IMPLEMENTED;
}

class Win32ReadFile final : public ReadFile {
 public:
  explicit Win32ReadFile(HANDLE handle) : handle_(handle) {}

  ErrorCode read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = 0;
    if (!handle_.valid()) return ERROR_INVALID_HANDLE;
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
    if (!::ReadFile(handle_.get(), buffer, chunk, &n, nullptr)) return last_error();
    got = n;
    return 0;
  }
  ErrorCode identity(FileIdentity& id) override {
    return handle_.valid() ? identity_of(handle_.get(), id) : ERROR_INVALID_HANDLE;
  }
  ErrorCode close() override { return handle_.close(); }

 private:
  Handle handle_;
};

class Win32WriteFile final : public WriteFile {
 public:
  explicit Win32WriteFile(HANDLE handle) : handle_(handle) {}

  ErrorCode write(const char* data, std::size_t size) override {
    if (!handle_.valid()) return ERROR_INVALID_HANDLE;
    const ErrorCode code = write_all(handle_.get(), data, size);
    if (code == 0) written_ += size;
    return code;
  }
  ErrorCode write_blank(const char* data, std::size_t size, std::uint64_t& at) override {
    at = written_;
    return write(data, size);
  }
  // A write at a place moves the file's pointer past it: it goes back to the
  // file's end, where the next write() belongs.
  ErrorCode fill_in(std::uint64_t at, const char* data, std::size_t size) override {
    if (!handle_.valid()) return ERROR_INVALID_HANDLE;
    if (at > written_ || size > written_ - at) return ERROR_INVALID_PARAMETER;
    LARGE_INTEGER place{};
    place.QuadPart = static_cast<LONGLONG>(at);
    if (!::SetFilePointerEx(handle_.get(), place, nullptr, FILE_BEGIN)) return last_error();
    const ErrorCode code = write_all(handle_.get(), data, size);
    place.QuadPart = static_cast<LONGLONG>(written_);
    const ErrorCode back = ::SetFilePointerEx(handle_.get(), place, nullptr, FILE_BEGIN) ? 0 : last_error();
    return code != 0 ? code : back;
  }
  ErrorCode identity(FileIdentity& id) override {
    return handle_.valid() ? identity_of(handle_.get(), id) : ERROR_INVALID_HANDLE;
  }
  ErrorCode close() override {
    if (!handle_.valid()) return ERROR_INVALID_HANDLE;
    const ErrorCode flushed = ::FlushFileBuffers(handle_.get()) ? 0 : last_error();
    const ErrorCode closed = handle_.close();
    return flushed != 0 ? flushed : closed;
  }

 private:
  Handle handle_;
  std::uint64_t written_ = 0;
};

// Opens the regular file at `path` for reading, taken for what it is first:
// a device path or a device by its attributes is refused before it is
// opened, as is a folder, and with Links::NotFollowed a reparse point; the
// handle then shows a file of the disk, the name itself where no link is
// followed.
ErrorCode open_file_for_reading(const std::string& path, Links links, std::unique_ptr<ReadFile>& file) {
  file.reset();
  NameKind kind = NameKind::Other;
  if (ErrorCode code = kind_of_path(path, kind)) return code;
  if (kind == NameKind::Other) return kNotRegularFile;
  if (kind == NameKind::Folder) return ERROR_DIRECTORY;
  if (kind == NameKind::Link && links == Links::NotFollowed) return kIsLink;
  const DWORD no_follow = links == Links::NotFollowed ? FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS : 0;
  Handle handle(open_path(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | no_follow));
  if (!handle.valid()) return last_error();
  // A device or a pipe under a file's name is no file to read.
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK) return kNotRegularFile;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.get(), &info)) return last_error();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_DIRECTORY;
  if (links == Links::NotFollowed && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return kIsLink;
  file = std::make_unique<Win32ReadFile>(handle.release());
  return 0;
}

// One file's identity: the volume and the file's number on it.
struct FileId {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  DWORD links = 0;
  bool operator==(const FileId& other) const {
    return volume == other.volume && high == other.high && low == other.low;
  }
};

bool id_of(HANDLE handle, FileId& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.nNumberOfLinks};
  return true;
}

// True while `path` still names the file open as `handle`, and that file is
// not on its way out (deleted while other handles keep it open).
bool path_names(const std::string& path, HANDLE handle, FileId& held) {
  if (!id_of(handle, held)) return false;
  FILE_STANDARD_INFO standard{};
  if (::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending)
    return false;
  Handle named(open_path(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
  FileId now;
  return named.valid() && id_of(named.get(), now) && now == held;
}

bool lock_byte(HANDLE handle) {
  OVERLAPPED where{};
  where.Offset = 0;
  where.OffsetHigh = kLockOffsetHigh;
  return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
}

void unlock_byte(HANDLE handle) {
  OVERLAPPED where{};
  where.Offset = 0;
  where.OffsetHigh = kLockOffsetHigh;
  ::UnlockFileEx(handle, 0, 1, 0, &where);
}

// Gives the lock byte back before the handle is closed: the system frees the
// locks of a closed handle only when it gets round to it, and a waiting
// process would meanwhile find the byte still taken.
class Win32FileLock final : public FileLock {
 public:
  explicit Win32FileLock(HANDLE handle) : handle_(handle) {}
  ~Win32FileLock() override { unlock_byte(handle_.get()); }

 private:
  Handle handle_;
};

bool is_not_found_code(ErrorCode code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

bool is_busy_code(ErrorCode code) {
  // A held lock, or a file deleted by its holder that another waiter still
  // keeps open: both go away by themselves.
  return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING || code == ERROR_ACCESS_DENIED ||
         code == ERROR_SHARING_VIOLATION;
}

// A folder's handle, opened for nothing but to hold it: without
// FILE_SHARE_DELETE, so that nobody renames, moves or removes the folder
// (or, on Windows, a folder above it) while it is held, and with
// FILE_FLAG_OPEN_REPARSE_POINT where a link must not be followed, so that
// its attributes are those of the name itself.
HANDLE open_folder_handle(const std::string& path, Links links) {
  const std::wstring wide = system_path(path);
  if (wide.empty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (links == Links::NotFollowed ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       flags, nullptr);
}

// 0 when the handle is a folder's, not a reparse point's (a junction, a
// folder link).
ErrorCode check_folder_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return last_error();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return kIsLink;
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return kNotFolder;
  return 0;
}

bool is_one_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

class Win32Folder final : public Folder {
 public:
  Win32Folder(FileSystem& fs, HANDLE handle, std::string path) : fs_(fs), handle_(handle), path_(std::move(path)) {}

  const std::string& path() const override { return path_; }
  ErrorCode list(std::vector<FolderEntry>& entries) override { return fs_.list_folder(path_, entries); }
  ErrorCode open_folder(const std::string& name, Links links, std::unique_ptr<Folder>& folder) override {
    folder.reset();
    if (!is_one_name(name)) return ERROR_INVALID_NAME;
    const std::string path = at(name);
    Handle handle(open_folder_handle(path, links));
    if (!handle.valid()) {
      const ErrorCode error = last_error();
      return error == ERROR_DIRECTORY ? kNotFolder : error;
    }
    if (ErrorCode code = check_folder_handle(handle.get())) {
      if (code != kIsLink || links == Links::NotFollowed) return code;
    }
    folder = std::make_unique<Win32Folder>(fs_, handle.release(), path);
    return 0;
  }
  ErrorCode open_read(const std::string& name, Links links, std::unique_ptr<ReadFile>& file) override {
    file.reset();
    if (!is_one_name(name)) return ERROR_INVALID_NAME;
    return open_file_for_reading(at(name), links, file);
  }
  ErrorCode create_new(const std::string& name, const FileIdentity* like, std::unique_ptr<WriteFile>& file) override {
    file.reset();
    return is_one_name(name) ? fs_.create_new(at(name), like, file) : ERROR_INVALID_NAME;
  }
  ErrorCode may_write(const std::string& name) override {
    return is_one_name(name) ? fs_.may_write(at(name)) : ERROR_INVALID_NAME;
  }
  ErrorCode remove(const std::string& name) override {
    return is_one_name(name) ? fs_.remove(at(name)) : ERROR_INVALID_NAME;
  }
  ErrorCode create_folder(const std::string& name) override {
    if (!is_one_name(name)) return ERROR_INVALID_NAME;
    return ::CreateDirectoryW(system_path(at(name)).c_str(), nullptr) ? 0 : last_error();
  }
  ErrorCode remove_folder(const std::string& name) override {
    if (!is_one_name(name)) return ERROR_INVALID_NAME;
    // A junction or folder link at the name is removed as a name; what it
    // leads to is left alone.
    return ::RemoveDirectoryW(system_path(at(name)).c_str()) ? 0 : last_error();
  }
  ErrorCode move(const std::string& from, const std::string& to) override {
    return is_one_name(from) && is_one_name(to) ? fs_.move(at(from), at(to)) : ERROR_INVALID_NAME;
  }
  ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, Folder& into, const std::string& to,
                         FileIdentity& made) override {
    if (!is_one_name(from) || !is_one_name(to)) return ERROR_INVALID_NAME;
    return fs_.link_or_copy(at(from), from_id, into.path() + '\\' + to, made);
  }
  ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                    const FileIdentity& to_was) override {
    if (!is_one_name(from) || !is_one_name(to)) return ERROR_INVALID_NAME;
    return fs_.replace(at(from), from_id, at(to), to_was);
  }
  ErrorCode flush() override { return fs_.flush_folder(path_); }
  ErrorCode lock(const std::string& name, std::chrono::milliseconds wait, std::unique_ptr<FileLock>& held) override {
    held.reset();
    return is_one_name(name) ? fs_.lock(at(name), wait, held) : ERROR_INVALID_NAME;
  }
  ErrorCode identity(FileIdentity& id) override { return identity_of(handle_.get(), id); }
  ErrorCode look(const std::string& name, NameKind& kind) override {
    return is_one_name(name) ? kind_of_path(at(name), kind) : ERROR_INVALID_NAME;
  }
  ErrorCode real_path(std::string& path) override {
    path.clear();
    // The final path of the folder held, its links resolved, as a path of
    // a drive (\\?\C:\...) or of a share (\\?\UNC\server\...), without
    // that prefix.
    const DWORD needed = ::GetFinalPathNameByHandleW(handle_.get(), nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (needed == 0) return last_error();
    std::wstring wide(needed, L'\0');
    const DWORD got =
        ::GetFinalPathNameByHandleW(handle_.get(), wide.data(), needed, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (got == 0 || got >= needed) return got == 0 ? last_error() : ERROR_INSUFFICIENT_BUFFER;
    wide.resize(got);
    if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0) {
      wide = L"\\\\" + wide.substr(8);
    } else if (wide.rfind(L"\\\\?\\", 0) == 0) {
      wide = wide.substr(4);
    }
    path = narrow(wide.data(), wide.size());
    return 0;
  }

 private:
  // The folder's path stays this folder's while its handle is held: no
  // folder on it can be renamed or replaced meanwhile.
  std::string at(const std::string& name) const { return path_ + '\\' + name; }

  FileSystem& fs_;
  Handle handle_;
  std::string path_;
};

class Win32FileSystem final : public FileSystem {
 public:
  ErrorCode open_folder(const std::string& path, std::unique_ptr<Folder>& folder) override {
    folder.reset();
    const std::string named = path.empty() ? std::string(".") : path;
    Handle handle(open_folder_handle(named, Links::Followed));
    if (!handle.valid()) {
      const ErrorCode error = last_error();
      return error == ERROR_DIRECTORY ? kNotFolder : error;
    }
    if (ErrorCode code = check_folder_handle(handle.get()); code != 0 && code != kIsLink) return code;
    folder = std::make_unique<Win32Folder>(*this, handle.release(), named);
    return 0;
  }

  ErrorCode list_folder(const std::string& path, std::vector<FolderEntry>& entries) override {
    entries.clear();
    const std::wstring pattern = listing_pattern(path);
    if (pattern.empty()) return ERROR_INVALID_NAME;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
      const ErrorCode error = last_error();
      // An empty folder still lists "." and ".."; a drive root may list
      // nothing at all.
      return error == ERROR_FILE_NOT_FOUND && attributes_of(path) != INVALID_FILE_ATTRIBUTES ? 0 : error;
    }
    std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> closer(search, ::FindClose);
    for (;;) {
      deliver(found, entries);
      if (!::FindNextFileW(search, &found)) {
        const DWORD error = ::GetLastError();
        return error == ERROR_NO_MORE_FILES ? 0 : static_cast<ErrorCode>(error);
      }
    }
  }

  ErrorCode open_read(const std::string& path, std::unique_ptr<ReadFile>& file) override {
    return open_file_for_reading(path, Links::Followed, file);
  }
  ErrorCode open_settings(const std::string& path, std::unique_ptr<ReadFile>& file) override {
    return open_file_for_reading(path, Links::NotFollowed, file);
  }
  ErrorCode look(const std::string& path, NameKind& kind) override { return kind_of_path(path, kind); }

  ErrorCode create_new(const std::string& path, const FileIdentity*, std::unique_ptr<WriteFile>& file) override {
    file.reset();
    // Access rights come from the folder on Windows; there is no mode to
    // give the new file.
    for (int attempt = 0; attempt < 2; ++attempt) {
      HANDLE created = open_path(path, GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
      if (created != INVALID_HANDLE_VALUE) {
        file = std::make_unique<Win32WriteFile>(created);
        return 0;
      }
      const ErrorCode error = last_error();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
      if (attempt == 1) return error;  // put there again since the removal
      const DWORD attributes = attributes_of(path);
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
      // The hold of lock() keeps the file open, so it cannot be deleted and
      // made again: a plain file with this one name is emptied through a
      // handle on the file itself, never on what a reparse point leads to.
      Handle existing(
          open_path(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
      if (existing.valid()) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(existing.get(), &info)) return last_error();
        const bool plain = (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
        if (plain && info.nNumberOfLinks == 1) {
          LARGE_INTEGER start{};
          if (!::SetFilePointerEx(existing.get(), start, nullptr, FILE_BEGIN) || !::SetEndOfFile(existing.get()))
            return last_error();
          file = std::make_unique<Win32WriteFile>(existing.release());
          return 0;
        }
      }
      existing.reset();
      // A link, or a file with another name too: only this name goes.
      if (!::DeleteFileW(system_path(path).c_str())) {
        const ErrorCode deleted = last_error();
        if (!is_not_found_code(deleted)) return deleted;
      }
    }
    return ERROR_FILE_EXISTS;
  }

  ErrorCode may_write(const std::string& path) override {
    const DWORD attributes = attributes_of(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_DIRECTORY;
    if (attributes & FILE_ATTRIBUTE_READONLY) return kReadOnly;
    // Opening for writing asks the system for the user's access, whoever
    // owns the file or its folder; nothing is written. A file that another
    // program holds is not refused here: the replace says so.
    Handle handle(open_path(path, FILE_WRITE_DATA, OPEN_EXISTING));
    if (handle.valid()) return 0;
    const ErrorCode error = last_error();
    // The read-only attribute was looked at above: a refusal of a file
    // without it comes from its access list (as in Program Files), and is
    // told as the system's reason, which the front ends explain.
    if (error == ERROR_WRITE_PROTECT) return kReadOnly;
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return 0;
    return error;
  }

  ErrorCode remove(const std::string& path) override {
    const DWORD attributes = attributes_of(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_DIRECTORY;
    // Checked here, not left to the system: Windows refuses to delete a
    // read-only file, but not every implementation of these calls does.
    if (attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
    return ::DeleteFileW(system_path(path).c_str()) ? 0 : last_error();
  }

  ErrorCode move(const std::string& from, const std::string& to) override {
    const std::wstring source = system_path(from), target = system_path(to);
    if (source.empty() || target.empty()) return ERROR_INVALID_NAME;
    // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing target;
    // across volumes it copies, then deletes.
    return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED) ? 0 : last_error();
  }

  ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, const std::string& to,
                         FileIdentity& made) override {
    const std::wstring source = system_path(from), target = system_path(to);
    if (source.empty() || target.empty()) return ERROR_INVALID_NAME;
    if (!names_file(from, from_id)) return kChangedByOther;
    if (::CreateHardLinkW(target.c_str(), source.c_str(), nullptr)) {
      if (!names_file(to, from_id)) {
        ::DeleteFileW(target.c_str());
        return kChangedByOther;
      }
      made = from_id;
      return 0;
    }
    const ErrorCode error = last_error();
    // Gone since the check: taken away by another program.
    if (is_not_found_code(error) && !names_file(from, from_id)) return kChangedByOther;
    if (!is_no_hard_link_code(error)) return error;
    return copy_to_new_file(from, to, &from_id, &made);  // FAT and network folders have no hard links
  }

  ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                    const FileIdentity& to_was) override {
    const std::wstring source = system_path(from), target = system_path(to);
    if (source.empty() || target.empty()) return ERROR_INVALID_NAME;
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_DIRECTORY;
    if (attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
    {
      // The file as the rewrite read it, a link followed as the read did.
      Handle now(open_path(to, FILE_READ_ATTRIBUTES, OPEN_EXISTING));
      if (!now.valid()) return last_error();
      FileIdentity id;
      if (ErrorCode code = identity_of(now.get(), id)) return code;
      if (!id.same_state(to_was)) return kChangedByOther;
    }
    const DWORD source_attributes = ::GetFileAttributesW(source.c_str());
    if (source_attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    if (source_attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_DIRECTORY;
    if (!names_file(from, from_id)) return kChangedByOther;
    // No exchange of names here: the content is looked at right before the
    // rename.
    if (!content_as_read(to, to_was)) return kChangedByOther;
    // One rename within the folder: `to` names the old or the new file at
    // every instant, a crash included, since the new file's bytes were
    // flushed before. A file that another program holds open without
    // sharing its deletion is refused with that program's sharing
    // violation, and both files stay as they were.
    if (!::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return last_error();
    // MoveFileEx promises its write-through for a move made as a copy; for a
    // rename within one volume, flushing the file that now has the name
    // commits its metadata, the new name with it, on NTFS. A file that
    // another program has meanwhile opened without sharing its writing is
    // left to the folder's flush (flush_folder).
    Handle renamed(open_path(to, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
    if (!renamed.valid()) return names_file(to, from_id) ? 0 : kChangedByOther;
    FileIdentity now;
    if (identity_of(renamed.get(), now) != 0 || !now.same_file(from_id)) return kChangedByOther;
    if (!::FlushFileBuffers(renamed.get())) return last_error();
    return 0;
  }

  ErrorCode flush_folder(const std::string& path) override {
    Handle folder(open_path(path.empty() ? "." : path, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    ErrorCode code = 0;
    if (!folder.valid() || !::FlushFileBuffers(folder.get())) code = last_error();
    return is_refused_flush(code) ? 0 : code;
  }

  ErrorCode lock(const std::string& path, std::chrono::milliseconds wait, std::unique_ptr<FileLock>& held) override {
    held.reset();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    // Every waiter polls at the same short pace, and so does a holder that
    // comes back for its next file: a pause that grew with the wait would
    // let a process that rewrites file after file take the lock again and
    // again before the other one looks.
    constexpr std::chrono::milliseconds kPause(2);
    auto pause_or_give_up = [&]() {
      const auto now = Clock::now();
      if (now >= deadline) return false;
      std::this_thread::sleep_for(std::min<Clock::duration>(kPause, deadline - now));
      return true;
    };
    // Whoever holds the lock byte of the file that `path` names owns it. A
    // holder gives it up by deleting or renaming `path`, so a lock on a file
    // that `path` no longer names is worth nothing: open again.
    for (;;) {
      Handle handle(open_path(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT));
      if (!handle.valid()) {
        const ErrorCode error = last_error();
        // A deleted file that a waiting process still keeps open cannot be
        // opened until that process lets go of it.
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return error;
        // A folder at the name is denied at once and for good: no run holds it.
        const DWORD attributes = attributes_of(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return error;
        // Still refused when the wait is over: a file that another run
        // deleted stands only until that run has closed it, so a refusal
        // that lasts the whole wait is the system's own (an access list, as
        // in Program Files), and its reason is told, not a run's hold.
        if (!pause_or_give_up()) return error == ERROR_ACCESS_DENIED ? error : kHeldByOther;
        continue;
      }
      FileId info;
      bool locked = false;
      for (;;) {
        if (lock_byte(handle.get())) {
          locked = true;
          break;
        }
        const ErrorCode error = last_error();
        if (!is_busy_code(error)) return error;
        if (!pause_or_give_up()) return kHeldByOther;
        // The holder gives the file up by deleting its name, once the file
        // has become a panel file too (a second name). Where deleting an
        // open file only takes effect at its last close, the name stays as
        // long as a waiter keeps its handle: let go, and open again.
        if (!path_names(path, handle.get(), info) || info.links > 1) break;
      }
      if (!locked) continue;
      if (!path_names(path, handle.get(), info)) {
        unlock_byte(handle.get());
        continue;
      }
      if (info.links > 1) {
        // A run was stopped while the file was also linked as a panel file;
        // drop our name so the panel file is never held or written through.
        unlock_byte(handle.get());
        handle.reset();
        if (!::DeleteFileW(system_path(path).c_str())) {
          // Gone already: the name was only waiting for the last handle.
          const ErrorCode error = last_error();
          if (!is_not_found_code(error)) return error;
        }
        continue;
      }
      held = std::make_unique<Win32FileLock>(handle.release());
      return 0;
    }
  }

  unsigned calls_at_once() const override { return calls_for_cores(); }
  std::string describe(ErrorCode code) const override {
    if (code < 0) return own_error_text(code);
    wchar_t* text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? narrow(text, length) : std::string();
    if (text != nullptr) ::LocalFree(text);
    // The system's texts end with a line end, and often a full stop.
    while (!message.empty() &&
           (message.back() == '\r' || message.back() == '\n' || message.back() == ' ' || message.back() == '.'))
      message.pop_back();
    if (message.empty()) message = "error " + std::to_string(code);
    return message;
  }

  bool is_not_found(ErrorCode code) const override { return is_not_found_code(code); }

 private:
  static void deliver(const WIN32_FIND_DATAW& found, std::vector<FolderEntry>& entries) {
    const DWORD attributes = found.dwFileAttributes;
    if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | kVolumeLabelAttribute)) return;
    const std::string name = narrow(found.cFileName, wcslen(found.cFileName));
    if (name.empty() || name == "." || name == "..") return;
    EntryKind kind = EntryKind::File;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction or a folder link is not followed, so a scan cannot loop.
      kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Other : EntryKind::Folder;
    } else if (attributes & FILE_ATTRIBUTE_DEVICE) {
      kind = EntryKind::Other;
    }
    entries.push_back({name, kind});
  }
};

}  // namespace

FileSystem& native_file_system() {
  static Win32FileSystem file_system;
  return file_system;
}

}  // namespace sembrix::platform
