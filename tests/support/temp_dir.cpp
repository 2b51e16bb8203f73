#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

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
  }
  fs::remove(path, ignored);
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/sembrix-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr)
    throw std::runtime_error("cannot create a temporary folder from " + pattern);
  path_ = buffer.data();
}

TempDir::~TempDir() { remove_tree(path_); }

std::string TempDir::at(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void TempDir::write(std::string_view relative, std::string_view bytes) const {
  const fs::path target = at(relative);
  fs::create_directories(target.parent_path());
  write_file(target.string(), bytes);
}

std::string TempDir::read(std::string_view relative) const { return read_file(at(relative)); }

bool TempDir::exists(std::string_view relative) const {
  std::error_code ignored;
  return fs::symlink_status(at(relative), ignored).type() != fs::file_type::not_found &&
         !ignored;
}

void TempDir::make_folder(std::string_view relative) const { fs::create_directories(at(relative)); }

CurrentFolder::CurrentFolder(const std::string& path) : previous_(fs::current_path().string()) {
  fs::current_path(path);
}

CurrentFolder::~CurrentFolder() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return bytes;
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string corpus_dir() { return SEMBRIX_CORPUS_DIR; }

std::string corpus_file(std::string_view name) {
  return read_file(corpus_dir() + "/" + std::string(name));
}

}  // namespace sembrix::testing
