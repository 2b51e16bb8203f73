#include "panelcfg/rewrite.h"

#include "panelcfg/panel_file.h"

namespace sembrix::panelcfg {
namespace {

// Beside the panel file, so that the last step is a rename within one
// folder; the leading dot keeps it out of every scan.
constexpr const char* kStagingName = ".panel.cfg.new";

RewriteOutcome file_error(const FileSystem& fs, ErrorCode code) {
  return {RewriteStatus::FileError, fs.describe(code)};
}

// Puts the content of the closed temporary file in the place of the panel
// file. The temporary file is renamed over the panel file in one step. Where
// that rename fails (the panel file lies on another file system, or is
// refused), the temporary file is linked (or copied) beside the panel file
// and that file replaces it, so that the last step is still one rename; the
// temporary file is removed after it.
RewriteOutcome put_in_place(FileSystem& fs, const std::string& temp, const std::string& panel_file,
                            const std::string& wanted_path) {
  std::string folder, name;
  split_path(panel_file, folder, name);
  const std::string staging =
      folder.empty() ? kStagingName : folder + platform::kPathSeparator + kStagingName;
  if (fs.replace(temp, panel_file) == 0) {
    fs.remove(staging);  // left by an earlier run that was stopped; mostly not there
  } else {
    fs.remove(staging);
    if (ErrorCode code = fs.link_or_copy(temp, staging)) return file_error(fs, code);
    if (ErrorCode code = fs.replace(staging, panel_file)) {
      fs.remove(staging);
      return file_error(fs, code);
    }
    fs.remove(temp);
  }
  // A panel file found under another letter case takes the name it was asked
  // for. It already holds the new content, so a refusal (another case variant
  // of the name exists) loses nothing.
  if (panel_file != wanted_path) fs.move(panel_file, wanted_path);
  return {RewriteStatus::Replaced, {}};
}

}  // namespace

std::string refusal_text(RewriteStatus status) {
  switch (status) {
    case RewriteStatus::NoTitlesSection: return "no window titles section";
    case RewriteStatus::NumberPastLimit: return "window number would pass 99";
    case RewriteStatus::TitleNotOneLine: return "the window title holds a line end";
    case RewriteStatus::Replaced:
    case RewriteStatus::FileError: break;
  }
  return {};
}

std::string hold_temp_file(FileSystem& fs, RewriteOptions& options, std::unique_ptr<platform::FileLock>& hold) {
  if (ErrorCode code = fs.lock(options.temp_path, options.lock_wait, hold)) {
    // Most often another rewrite in the same folder still holds it.
    return options.temp_path + ": " + fs.describe(code);
  }
  options.held = hold.get();
  return {};
}

RewriteOutcome rewrite_panel(FileSystem& fs, const std::string& path,
                             const RewriteOptions& options, const Producer& produce) {
  std::unique_ptr<platform::FileLock> hold;
  if (options.held == nullptr) {
    RewriteOptions own = options;
    const std::string reason = hold_temp_file(fs, own, hold);
    if (!reason.empty()) return {RewriteStatus::FileError, reason};
  }

  PendingError error;
  LineReader panel(fs, error);
  LineWriter temp(fs, error);
  const std::string panel_file = open_panel_file(panel, fs, error, path);
  temp.create(options.temp_path);

  RewriteFiles files{fs, error, panel, temp, panel_file};
  const RewriteStatus status = produce(files);
  temp.close();

  if (ErrorCode code = error.take()) return file_error(fs, code);
  if (status != RewriteStatus::Replaced) return {status, refusal_text(status)};
  return put_in_place(fs, options.temp_path, panel_file, path);
}

}  // namespace sembrix::panelcfg
