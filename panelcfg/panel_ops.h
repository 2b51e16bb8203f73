// The operations on aircraft panel configuration files: the folder scan and
// window probe, installing the window and removing it with renumbering, and
// reading the window title from a window definition file. None of them
// throws for a file error or shows anything; the rewrites say what happened.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

using platform::ErrorCode;
using platform::FileSystem;

// The temporary file of every rewrite, in the current folder.
inline constexpr const char* kTempFileName = "tivak.tmp";
// The name a rewritten panel configuration file gets.
inline constexpr const char* kPanelFileName = "panel.cfg";
// The default window definition file, in the current folder.
inline constexpr const char* kDefaultWindowFile = "tivak.cfg";

// The folder path joined with the panel file name.
std::string panel_path(std::string_view folder);
// The panel file that the folder really holds: "panel.cfg" itself where it
// exists, else its first case variant (the file the scan lists); the
// folder's panel_path when there is neither.
std::string existing_panel_file(FileSystem& fs, const std::string& folder);

// --- Scan and probe -------------------------------------------------------

struct ProbeResult {
  // The file has a window titles section that is not its last line.
  bool has_section = false;
  // A window entry of the title stands in that section.
  bool installed = false;
};

// Reads the file up to the end of its first window titles section. The path
// names the panel file as the caller built it; where no file of exactly that
// name exists, a case variant in the same folder is read.
ProbeResult check_panel(FileSystem& fs, const std::string& path, std::string_view title);

// Searches the folder and every folder below it, depth first, each folder's
// entries in the order of Windows' own file system (names compared without
// regard to case, names.h) on every system, and hands each usable panel
// file's list entry to `append` as it is found: "# " or two blanks, then the
// folder path.
void find_panels(FileSystem& fs, const std::string& folder, std::string_view title,
                 const std::function<void(std::string entry)>& append);

// --- Folders named by a user ----------------------------------------------

struct NamedFolder {
  // The folder lies below the root once "." and ".." are resolved, and
  // every folder on the way down from the root is a folder, not a link.
  bool below_root = false;
  // Why its panel file cannot be rewritten ("no such folder", "no panel
  // file", "panel.cfg: not a regular file"); empty when it can.
  std::string reason;
  // The folder as a scan from the root names it, when below the root.
  std::string folder;
  bool usable() const { return below_root && reason.empty(); }
};

// Checks a folder that a user named ("aircraft/trainer", either separator)
// against the scan root it must lie below ("aircraft", as named on disk):
// only what a scan could list is rewritten. Each name is found as written,
// else in another letter case (find_entry).
NamedFolder check_named_folder(FileSystem& fs, std::string_view root, const std::string& folder);

// --- Rewrites ---------------------------------------------------------------

enum class RewriteStatus {
  Replaced,          // the panel file now holds the new content
  FileError,         // a file operation failed; `reason` is the system's text
  NoTitlesSection,   // install: no window titles section to add an entry to
  NumberPastLimit,   // install: the new window number would pass 99
  TitleNotOneLine,   // install: the title holds a CR, LF or byte 26, which no line can
  NotText,           // the panel file begins with FF FE but is not UTF-16 LE text
  AlreadyInstalled,  // install: the file read holds the window entry of the title
  NotInstalled,      // remove: the file read holds no window entry of the title
};

struct RewriteOutcome {
  RewriteStatus status = RewriteStatus::FileError;
  std::string reason;  // empty when replaced
  // Install, replaced: the new window's number, and the lowest number below
  // it that no window entry or window section of the file carries (-1 when
  // there is none).
  int window_number = -1;
  int first_gap = -1;
  bool replaced() const { return status == RewriteStatus::Replaced; }
};

// The highest window number that the hosts show: they make panel windows
// from Window00 upwards until Window63 or the first missing number.
inline constexpr int kHighestShownNumber = 63;

// Where an install's new window may not show in the host, why:
// "window21: after a gap at 05, the host may not show it",
// "window64: past 63, the host may not show it", or both reasons joined by
// "and"; empty where nothing stands in its way (or nothing was installed).
std::string hidden_window_notice(const RewriteOutcome& outcome);

struct RewriteOptions {
  // The temporary file; relative paths are taken against the current folder.
  std::string temp_path = kTempFileName;
  // How long a rewrite waits for another process's rewrite to let go of the
  // temporary file.
  std::chrono::milliseconds lock_wait{10000};
};

struct WindowBody;

// A run of rewrites made from one current folder, as one command over many
// panel files makes them: the temporary file is held from the first rewrite
// (or from hold()) until the run ends, so no other process's rewrite comes
// between two of the run's, and a window definition file is read once for
// all the installs that use it. Each rewrite is install_window() or
// remove_window() in every other respect. On a file system whose hold ends
// with the temporary file (FileSystem::hold_outlives_file), each rewrite
// takes and drops its own hold instead.
class RewriteRun {
 public:
  explicit RewriteRun(FileSystem& fs, RewriteOptions options = {});
  ~RewriteRun();
  RewriteRun(const RewriteRun&) = delete;
  RewriteRun& operator=(const RewriteRun&) = delete;

  // Takes the temporary file, waiting as long as the options say; empty, or
  // the reason it could not be taken. A run that could not take it does not
  // wait again: each of its rewrites then fails with that reason.
  std::string hold();
  RewriteOutcome install(const std::string& path, std::string_view title, const std::string& window_file);
  RewriteOutcome remove(const std::string& path, std::string_view title);

 private:
  FileSystem& fs_;
  RewriteOptions options_;
  std::unique_ptr<platform::FileLock> hold_;
  bool tried_ = false;
  bool temp_left_ = false;  // the last rewrite could not remove the temporary file
  std::string hold_failure_;
  std::unique_ptr<WindowBody> body_;
};

// Adds a window entry for `title` to the window titles section, numbered one
// above the highest entry number there, and appends the window section with
// the lines of the window definition file as its body.
RewriteOutcome install_window(FileSystem& fs, const std::string& path, std::string_view title,
                              const std::string& window_file,
                              const RewriteOptions& options = {});

// Removes the window entry of `title` and the window section of its number,
// and lowers by one every window entry and window section header numbered
// above it.
RewriteOutcome remove_window(FileSystem& fs, const std::string& path, std::string_view title,
                             const RewriteOptions& options = {});

// --- Previews ----------------------------------------------------------------

// What install_window and remove_window would write, without writing
// anything: a unified diff of `path` (its old content against the bytes the
// rewrite would write) on `diff`, nothing when no byte would change. The
// outcome is the rewrite's (Replaced: the file would be replaced).
RewriteOutcome preview_install(FileSystem& fs, const std::string& path, std::string_view title,
                               const std::string& window_file, std::ostream& diff);
RewriteOutcome preview_remove(FileSystem& fs, const std::string& path, std::string_view title,
                              std::ostream& diff);

// --- Window definition file -------------------------------------------------

struct WindowFileTitle {
  bool readable = false;  // the file was opened, its first line read, and closed
  std::string title;      // empty when the first line gives none
  platform::ErrorCode error = 0;  // why it is not readable
};

// Reads the first line of a window definition file and takes its title.
WindowFileTitle read_window_title(FileSystem& fs, const std::string& path);

}  // namespace sembrix::panelcfg
