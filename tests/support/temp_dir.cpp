#include "tests/support/temp_dir.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace sembrix::testing {
namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 strings in the program; std::filesystem would read a
// narrow string in the system's code page on Windows.
fs::path to_path(std::string_view utf8) { return fs::u8path(utf8.begin(), utf8.end()); }

// Removes a tree that a test may have made read-only or unreadable. Links
// are removed as links, never followed out of the tree.
void remove_tree(const fs::path& path) {
  std::error_code ignored;
  const fs::file_status status = fs::symlink_status(path, ignored);
  if (status.type() == fs::file_type::directory) {
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    std::vector<fs::path> children;
    for (fs::directory_iterator it(path, ignored), end; !ignored && it != end; it.increment(ignored))
      children.push_back(it->path());
    for (const fs::path& child : children) remove_tree(child);
  } else if (status.type() == fs::file_type::regular) {
    // Windows refuses to delete a read-only file.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  fs::remove(path, ignored);
}

}  // namespace

TempDir::TempDir() {
  const fs::path base = fs::temp_directory_path();  // $TMPDIR, %TEMP% or /tmp
  std::random_device seed;
  std::mt19937_64 random(seed() ^ static_cast<std::uint64_t>(std::hash<std::string>{}(base.u8string())));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("sembrix-" + std::to_string(random() % 1000000000));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.u8string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder under " + base.u8string());
}

TempDir::~TempDir() { remove_tree(to_path(path_)); }

std::string TempDir::at(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void TempDir::write(std::string_view relative, std::string_view bytes) const {
  const fs::path target = to_path(at(relative));
  fs::create_directories(target.parent_path());
  write_file(target.u8string(), bytes);
}

std::string TempDir::read(std::string_view relative) const { return read_file(at(relative)); }

bool TempDir::exists(std::string_view relative) const {
  std::error_code ignored;
  return fs::symlink_status(to_path(at(relative)), ignored).type() != fs::file_type::not_found &&
         !ignored;
}

void TempDir::make_folder(std::string_view relative) const {
  fs::create_directories(to_path(at(relative)));
}

CurrentFolder::CurrentFolder(const std::string& path) : previous_(fs::current_path().u8string()) {
  fs::current_path(to_path(path));
}

CurrentFolder::~CurrentFolder() {
  std::error_code ignored;
  fs::current_path(to_path(previous_), ignored);
}

std::string native_path(std::string_view path) {
  std::string native(path);
#if defined(_WIN32)
  for (char& c : native)
    if (c == '/') c = '\\';
#endif
  return native;
}

void set_read_only(const std::string& path, bool read_only) {
  constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(to_path(path), read_only ? kWrite : fs::perms::owner_write,
                  read_only ? fs::perm_options::remove : fs::perm_options::add);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(to_path(folder)))
    names.push_back(entry.path().filename().u8string());
  std::sort(names.begin(), names.end());
  return names;
}

bool running_under_wine() {
#if defined(_WIN32)
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

#if defined(_WIN32)
void set_attribute(const std::string& path, Attribute attribute) {
  const std::wstring wide = to_path(path).wstring();
  const DWORD before = ::GetFileAttributesW(wide.c_str());
  const DWORD added = attribute == Attribute::Hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_SYSTEM;
  if (before == INVALID_FILE_ATTRIBUTES || !::SetFileAttributesW(wide.c_str(), before | added))
    throw std::runtime_error("cannot set an attribute of " + path);
}

HeldOpen::HeldOpen(const std::string& path) {
  const HANDLE handle = ::CreateFileW(to_path(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) handle_ = handle;
}

HeldOpen::~HeldOpen() {
  if (handle_ != nullptr) ::CloseHandle(handle_);
}
#endif

std::string read_file(const std::string& path) {
  std::ifstream in(to_path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return bytes;
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(to_path(path), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string corpus_dir() { return SEMBRIX_CORPUS_DIR; }

std::string corpus_missing() {
  const std::string dir = corpus_dir();
  if (dir.empty()) return "no real panel files: configure with -DSEMBRIX_CORPUS_DIR=FOLDER to run this test";
  std::error_code ignored;
  if (!fs::is_regular_file(to_path(dir + "/real-a.cfg"), ignored))
    return "no real panel files in SEMBRIX_CORPUS_DIR " + dir + ": point it at the folder that holds them";
  return "";
}

std::string corpus_file(std::string_view name) {
  return read_file(corpus_dir() + "/" + std::string(name));
}

std::string fixture_dir() { return SEMBRIX_FIXTURE_DIR; }

std::string fixture_file(std::string_view relative) {
  return read_file(fixture_dir() + "/" + std::string(relative));
}

}  // namespace sembrix::testing
