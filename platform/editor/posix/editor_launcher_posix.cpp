#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/editor/posix/editor_launcher_posix.h"

namespace sembrix::platform {

namespace {

// An executable regular file.
bool can_run(const std::string& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

// An executable regular file at `folder`/`name`; its full path, or empty.
std::string find_in(const std::string& search_path, const std::string& name) {
  std::size_t start = 0;
  while (start <= search_path.size()) {
    std::size_t end = search_path.find(':', start);
    if (end == std::string::npos) end = search_path.size();
    const std::string folder = search_path.substr(start, end - start);
    start = end + 1;
    // An empty element would mean the current folder: a file there is not
    // taken for an editor.
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (can_run(candidate)) return candidate;
  }
  return {};
}

// The words of a command as the user wrote it in $VISUAL or $EDITOR.
std::vector<std::string> words_of(const std::string& command) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = command.find_first_not_of(" \t", at)) != std::string::npos) {
    const std::size_t end = command.find_first_of(" \t", at);
    words.push_back(command.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  return words;
}

// The desktops' text editors, in the order looked for.
const std::vector<std::string>& desktop_editors() {
  static const std::vector<std::string> editors = {
      "gedit", "gnome-text-editor", "kate", "kwrite", "mousepad", "pluma", "xed", "leafpad", "featherpad", "geany"};
  return editors;
}

constexpr const char* kOpener = "xdg-open";

// Writes errno to the pipe; safe after a fork.
void tell_error(int fd) {
  const int error = errno;
  [[maybe_unused]] const ssize_t written = ::write(fd, &error, sizeof error);
}

class PosixEditorLauncher final : public EditorLauncher {
 public:
  bool start(const std::string& path) override {
    auto variable = [](const char* name) {
      const char* value = std::getenv(name);
      return std::string(value ? value : "");
    };
    return start_detached(editor_command(variable("PATH"), path, {variable("VISUAL"), variable("EDITOR")}));
  }
};

}  // namespace

const std::vector<std::string>& known_editors() {
  static const std::vector<std::string> editors = [] {
    std::vector<std::string> all = {"$VISUAL", "$EDITOR"};
    all.insert(all.end(), desktop_editors().begin(), desktop_editors().end());
    all.push_back(kOpener);
    return all;
  }();
  return editors;
}

std::vector<std::string> editor_command(const std::string& search_path, const std::string& path,
                                        const std::vector<std::string>& chosen) {
  for (const std::string& choice : chosen) {
    std::vector<std::string> command = words_of(choice);
    if (command.empty()) continue;
    const std::string program = command[0].find('/') != std::string::npos ? (can_run(command[0]) ? command[0] : "")
                                                                          : find_in(search_path, command[0]);
    if (program.empty()) continue;
    command[0] = program;
    if (!path.empty()) command.push_back(path);
    return command;
  }
  for (const std::string& editor : desktop_editors()) {
    const std::string program = find_in(search_path, editor);
    if (program.empty()) continue;
    if (path.empty()) return {program};
    return {program, path};
  }
  if (path.empty()) return {};
  const std::string opener = find_in(search_path, kOpener);
  if (opener.empty()) return {};
  return {opener, path};
}

bool start_detached(const std::vector<std::string>& command) {
  if (command.empty()) return false;
  // Everything the children need is made before the fork: after it, only
  // calls that are safe in the child of a threaded process.
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // The grandchild writes its errno here when it cannot run the program; a
  // successful exec closes the pipe without a word.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;

  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::close(report[0]);
    // The intermediate child: a grandchild in a session of its own runs the
    // editor, so the editor outlives us and is never our zombie.
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::setsid();
      const int null_in = ::open("/dev/null", O_RDONLY);
      if (null_in >= 0) {
        ::dup2(null_in, STDIN_FILENO);
        if (null_in != STDIN_FILENO) ::close(null_in);
      }
      ::execv(argv[0], argv.data());
      tell_error(report[1]);
      ::_exit(127);
    }
    if (grandchild < 0) tell_error(report[1]);
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got = 0;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  return got == 0;
}

EditorLauncher& native_editor_launcher() {
  static PosixEditorLauncher launcher;
  return launcher;
}

}  // namespace sembrix::platform
