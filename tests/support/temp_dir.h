// A temporary folder for tests that work on real files, removed with
// everything in it, and whole-file reads and writes. Paths are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sembrix::testing {

class TempDir {
 public:
  TempDir();                                   // a new empty folder under the system's temporary folder
  explicit TempDir(const std::string& under);  // a new empty folder in the folder `under`
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() joined with a relative path.
  std::string at(std::string_view relative) const;
  // Writes the bytes, creating the folders on the way.
  void write(std::string_view relative, std::string_view bytes) const;
  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  void make_folder(std::string_view relative) const;

 private:
  std::string path_;
};

// The relative path, written with "/", as this platform writes it: the scan's
// list entries and the program's messages use "\\" on Windows.
std::string native_path(std::string_view path);

// The names in a folder exactly as stored, sorted: on Windows a file opens
// under any letter case, so only the listing tells the case of its name.
std::vector<std::string> names_in(const std::string& folder);

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

}  // namespace sembrix::testing
