#include "tests/support/temp_dir.h"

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

#include "tests/support/utf8_path.h"

namespace sembrix::testing {
namespace fs = std::filesystem;

namespace {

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

TempDir::TempDir() : TempDir(fs::temp_directory_path().u8string()) {}  // $TMPDIR, %TEMP% or /tmp

TempDir::TempDir(const std::string& under) {
  const fs::path base = to_path(under);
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

std::string TempDir::at(std::string_view relative) const { return path_ + "/" + std::string(relative); }

void TempDir::write(std::string_view relative, std::string_view bytes) const {
  const fs::path target = to_path(at(relative));
  fs::create_directories(target.parent_path());
  write_file(target.u8string(), bytes);
}

std::string TempDir::read(std::string_view relative) const { return read_file(at(relative)); }

bool TempDir::exists(std::string_view relative) const {
  std::error_code ignored;
  return fs::symlink_status(to_path(at(relative)), ignored).type() != fs::file_type::not_found && !ignored;
}

void TempDir::make_folder(std::string_view relative) const { fs::create_directories(to_path(at(relative))); }

std::string native_path(std::string_view path) {
  std::string native(path);
#if defined(_WIN32)
  for (char& c : native)
    if (c == '/') c = '\\';
#endif
  return native;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(to_path(folder)))
    names.push_back(entry.path().filename().u8string());
  std::sort(names.begin(), names.end());
  return names;
}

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

}  // namespace sembrix::testing
