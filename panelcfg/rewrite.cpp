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

RewriteOutcome file_error(const FileSystem& fs, const std::string& file, ErrorCode code) {
  return {RewriteStatus::FileError, file + ": " + fs.describe(code)};
}

// Writes every line the rewrite keeps, changes or adds to the temporary
// file, each with the line end that ends the panel file's first line.
class TempFileOutput : public RewriteOutput {
 public:
  TempFileOutput(LineWriter& temp, const LineReader& panel) : temp_(temp), panel_(panel) {}
  void keep(std::string_view line) override { write(line); }
  void drop(std::string_view) override {}
  void change(std::string_view, std::string_view written) override { write(written); }
  void add(std::string_view line) override { write(line); }

 private:
  void write(std::string_view line) {
    if (!line_end_set_) {
      temp_.set_line_end(line_end_to_write(panel_.first_line_end()));
      line_end_set_ = true;
    }
    temp_.write_line(line);
  }
  LineWriter& temp_;
  const LineReader& panel_;
  bool line_end_set_ = false;
};

// Puts the content of the closed temporary file in the place of the panel
// file. The temporary file is linked (or copied) beside the panel file and
// that link replaces the panel file atomically; the temporary file itself is
// removed last, which also gives up the hold on it.
RewriteOutcome put_in_place(FileSystem& fs, const std::string& temp, const std::string& panel_file,
                            const std::string& wanted_path) {
  std::string folder, name;
  split_path(panel_file, folder, name);
  const std::string staging =
      folder.empty() ? kStagingName : folder + platform::kPathSeparator + kStagingName;

  fs.remove(staging);  // left by an earlier run that was stopped; may not exist
  if (ErrorCode code = fs.link_or_copy(temp, staging)) return file_error(fs, code);
  if (ErrorCode code = fs.replace(staging, panel_file)) {
    fs.remove(staging);
    return file_error(fs, code);
  }
  // A panel file found under another letter case takes the name it was asked
  // for. It already holds the new content, so a refusal (another case variant
  // of the name exists) loses nothing.
  if (panel_file != wanted_path) fs.move(panel_file, wanted_path);
  fs.remove(temp);
  return {RewriteStatus::Replaced, {}};
}

}  // namespace

std::string refusal_text(RewriteStatus status) {
  switch (status) {
    case RewriteStatus::NoTitlesSection: return "no window titles section";
    case RewriteStatus::NumberPastLimit: return "window number would pass 99";
    case RewriteStatus::TitleNotOneLine: return "the window title holds a line end";
    case RewriteStatus::NotText: return "not UTF-16 LE text, though it begins with FF FE";
    case RewriteStatus::Replaced:
    case RewriteStatus::FileError: break;
  }
  return {};
}

RewriteOutcome rewrite_panel(FileSystem& fs, const std::string& path,
                             const RewriteOptions& options, const Producer& produce) {
  std::unique_ptr<platform::FileLock> hold;
  if (ErrorCode code = fs.lock(options.temp_path, options.lock_wait, hold)) {
    // Most often another rewrite in the same folder still holds it.
    return {RewriteStatus::FileError, options.temp_path + ": " + fs.describe(code)};
  }

  PendingError error;
  PendingError temp_error;
  LineReader panel(fs, error);
  LineWriter temp(fs, temp_error);
  const std::string panel_file = open_panel_file(panel, fs, error, path);
  if (panel.encoding() == TextEncoding::Utf16Le && !is_utf16_text_file(fs, panel_file)) {
    panel.close();
    error.take();
    return {RewriteStatus::NotText, refusal_text(RewriteStatus::NotText)};
  }
  temp.create(options.temp_path, panel.encoding());

  TempFileOutput out(temp, panel);
  RewriteFiles files{fs, error, panel, out, panel_file, {}};
  const RewriteStatus status = produce(files);
  temp.close();

  // The panel file's own failure first; then the other files, by name.
  if (ErrorCode code = error.take()) return file_error(fs, code);
  if (files.other.code != 0) return file_error(fs, files.other.file, files.other.code);
  if (ErrorCode code = temp_error.take()) return file_error(fs, options.temp_path, code);
  if (status != RewriteStatus::Replaced) return {status, refusal_text(status)};
  return put_in_place(fs, options.temp_path, panel_file, path);
}

}  // namespace sembrix::panelcfg
