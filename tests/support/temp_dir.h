// Helpers for tests that work on real files: a temporary folder that is
// removed with everything in it, and whole-file reads and writes.
#pragma once

#include <string>
#include <string_view>

namespace sembrix::testing {

class TempDir {
 public:
  TempDir();  // a new empty folder under the system's temporary folder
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

// Changes the process's current folder for the life of the object.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& path);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::string previous_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);
// The bytes of one of the real panel files, by name (for example "real-a.cfg").
std::string corpus_file(std::string_view name);
std::string corpus_dir();

}  // namespace sembrix::testing
