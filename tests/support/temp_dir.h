// Helpers for tests that work on real files: a temporary folder that is
// removed with everything in it, whole-file reads and writes, and the few
// things that POSIX and Windows spell differently. Paths are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The relative path, written with "/", as this platform writes it: the scan's
// list entries and the program's messages use "\\" on Windows.
std::string native_path(std::string_view path);
// Takes the write permission away (on Windows: sets the read-only
// attribute), or gives it back to the owner.
void set_read_only(const std::string& path, bool read_only = true);

// The names in a folder exactly as stored, sorted: on Windows a file opens
// under any letter case, so only the listing tells the case of its name.
std::vector<std::string> names_in(const std::string& folder);

// True when the program runs on Wine, not on Windows itself: the few
// places where Wine is known to differ (a replaced file keeps its old letter
// case, read-only files can be opened for writing by root) check it.
bool running_under_wine();

#if defined(_WIN32)
// Gives a file or folder the hidden or the system attribute, which the scan
// passes over on Windows.
enum class Attribute { Hidden, System };
void set_attribute(const std::string& path, Attribute attribute);

// Another program's hold on a file, as a running host application keeps its
// panel files: open for reading, letting others read it but neither write,
// rename nor delete it. Windows only: POSIX has no such hold.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool held() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};
#endif

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);
// The real panel files of the optional tests (SEMBRIX_CORPUS_DIR), which
// are not part of the project. corpus_missing() is empty when they are
// there, else the reason to give when skipping a test that needs them.
std::string corpus_missing();
// The bytes of one of the real panel files, by name (for example "real-a.cfg").
std::string corpus_file(std::string_view name);
std::string corpus_dir();

// The bytes of one of the project's own fixtures below tests/fixtures (for
// example "panels/gaps-crlf.cfg").
std::string fixture_file(std::string_view relative);
std::string fixture_dir();

}  // namespace sembrix::testing
