// What the stress drivers share: running sembrix-cli and the generator as
// child processes, and a host folder's panel files as a map from folder to
// bytes, compared and restored as a whole.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sembrix::stress {

namespace fs = std::filesystem;

// Panel file bytes by folder, the folder relative to the host folder.
using Snapshot = std::map<std::string, std::string>;

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "FAIL: %s\n", what.c_str());
  std::exit(1);
}

inline std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) fail("cannot write " + path.string());
}

// A fresh folder under $SEMBRIX_STRESS_DIR, else tmpfs where there is one,
// removed at the end. A SIGKILL reaches a process the same way on tmpfs as
// on a disk: what the kill can tear is the process's own sequence of steps.
class WorkFolder {
 public:
  // `outside_dev`: never below /dev (a host's add-on folder there is not
  // searched), so /tmp where $SEMBRIX_STRESS_DIR names no folder.
  explicit WorkFolder(bool outside_dev = false) {
    const char* chosen = std::getenv("SEMBRIX_STRESS_DIR");
    std::string base = chosen != nullptr && *chosen != '\0'              ? chosen
                       : !outside_dev && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                                         : "/tmp";
    std::string pattern = base + "/sembrix-stress-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a work folder under " + base);
    path_ = pattern;
  }
  ~WorkFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Child {
  pid_t pid = -1;
};

// A driver's arguments: its own, then after "--" the runner that starts the
// program under test (for a Windows build, Wine with its prefix). A runner
// must replace itself with the program, as Wine's loader does, so that a
// signal sent to the child reaches the program.
struct DriverArgs {
  std::vector<std::string> own;
  std::vector<std::string> runner;

  DriverArgs(int argc, char** argv) : own(argv + 1, argv + argc) {
    const auto dashes = std::find(own.begin(), own.end(), "--");
    if (dashes == own.end()) return;
    runner.assign(dashes + 1, own.end());
    own.erase(dashes, own.end());
  }
  std::string own_or(std::size_t index, const char* otherwise) const {
    return index < own.size() ? own[index] : otherwise;
  }
  // The command line that runs `program` with `args` through the runner.
  std::vector<std::string> command(const std::string& program, std::vector<std::string> args) const {
    std::vector<std::string> line = runner;
    line.push_back(program);
    line.insert(line.end(), args.begin(), args.end());
    return line;
  }
};

// Starts a program in `folder` with its output sent to the files named
// (or to /dev/null).
inline Child start(const std::vector<std::string>& argv, const fs::path& folder, const std::string& out = "/dev/null",
                   const std::string& err = "/dev/null") {
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0) ::_exit(126);
    ::dup2(o, 1);
    ::dup2(e, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());  // a runner such as "env" is found on the PATH
    ::_exit(127);
  }
  return {pid};
}

// The exit code, or 128 + the signal that ended the child.
inline int wait_for(const Child& child) {
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// The exit code (as wait_for gives it) once the child has ended, else none
// and the child runs on.
inline std::optional<int> exit_status_if_ended(const Child& child) {
  int status = 0;
  const pid_t ended = ::waitpid(child.pid, &status, WNOHANG);
  if (ended != child.pid) return std::nullopt;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

inline int run(const std::vector<std::string>& argv, const fs::path& folder, const std::string& out = "/dev/null",
               const std::string& err = "/dev/null") {
  return wait_for(start(argv, folder, out, err));
}

// The one panel file in a folder, in any letter case; none when there is
// none; a failure when there are two.
inline std::optional<fs::path> panel_file_in(const fs::path& folder) {
  std::optional<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name != "PANEL.CFG") continue;
    if (found) fail("two panel files in " + folder.string());
    found = entry.path();
  }
  return found;
}

// Every panel file below host/aircraft, by folder.
inline Snapshot snapshot(const fs::path& host) {
  Snapshot files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(host / "aircraft")) {
    if (!entry.is_directory()) continue;
    if (const std::optional<fs::path> panel = panel_file_in(entry.path()))
      files[fs::relative(entry.path(), host).string()] = read_bytes(*panel);
  }
  return files;
}

// Puts the panel files of `wanted` back where they differ from `now`.
inline void restore(const fs::path& host, const Snapshot& now, const Snapshot& wanted) {
  for (const auto& [folder, bytes] : wanted) {
    const auto found = now.find(folder);
    if (found != now.end() && found->second == bytes) continue;
    if (const std::optional<fs::path> panel = panel_file_in(host / folder)) fs::remove(*panel);
    write_bytes(host / folder / "panel.cfg", bytes);
  }
}

// How `bytes` stand against a content it might have been: the same, or its
// size against the other's and the first byte where they part. A failure
// names the file's state this way, so that a torn, cut short or doubled
// rewrite can be told apart from another run's whole one.
inline std::string compared(const std::string& bytes, const std::string& expected) {
  if (bytes == expected) return "the same";
  std::size_t at = 0;
  while (at < bytes.size() && at < expected.size() && bytes[at] == expected[at]) ++at;
  return std::to_string(bytes.size()) + " bytes against " + std::to_string(expected.size()) + ", parting at byte " +
         std::to_string(at);
}

// Copies a host folder: the panel files and the window definition file.
inline void copy_host(const fs::path& from, const fs::path& to) { fs::copy(from, to, fs::copy_options::recursive); }

}  // namespace sembrix::stress
