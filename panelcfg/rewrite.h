// The frame shared by installing and removing: the new content is written
// to the temporary file, and only when every file operation succeeded does
// it take the panel file's place, in one step, so that the panel file holds
// its complete old or its complete new content at every instant.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "panelcfg/panel_ops.h"
#include "panelcfg/text_file.h"

namespace sembrix::panelcfg {

// Where a rewrite's lines go: the temporary file, or a preview of the
// change. The producer says of every line of the panel file whether it is
// kept, dropped or changed, and which lines it adds; it reads the panel
// file's first line before it writes anything, since that line's end is the
// one every line written gets.
class RewriteOutput {
 public:
  virtual ~RewriteOutput() = default;
  // The panel file's line just read, written as read.
  virtual void keep(std::string_view line) = 0;
  // The panel file's line just read, not written.
  virtual void drop(std::string_view line) = 0;
  // The panel file's line just read, written as `written`.
  virtual void change(std::string_view line, std::string_view written) = 0;
  // A line that the panel file does not hold.
  virtual void add(std::string_view line) = 0;

  // Runs of the panel file's lines just read as one (LineReader::take_run),
  // their line ends included. An output that takes them names the line end
  // every line it writes gets, so that the producer asks only for runs it
  // can keep byte for byte; an output that returns none (the default) is
  // given every line alone.
  virtual std::string_view run_line_end() const { return {}; }
  virtual void keep_run(std::string_view) {}
  virtual void drop_run(std::string_view) {}

  // An output that can forget every line given so far and start again, for
  // a producer that found out late that it must write otherwise.
  virtual bool can_restart() const { return false; }
  virtual void restart() {}
};

// A failure of a file other than the panel file, named in the reason: the
// system's text for `code`, or `text` where it is set.
struct OtherFileError {
  std::string file;
  ErrorCode code = 0;
  std::string text;
  bool failed() const { return code != 0 || !text.empty(); }
};

// The reason for an outcome that `other` fails.
RewriteOutcome other_file_error(const FileSystem& fs, const OtherFileError& other);

struct RewriteFiles {
  FileSystem& fs;
  PendingError& error;            // the panel file's errors
  LineReader& panel;              // open on the panel file
  RewriteOutput& out;
  const std::string& panel_file;  // the file actually opened (a case variant, maybe)
  OtherFileError other;           // the first failure of another file the producer read
  // Install: the new window's number, and the lowest number below it that no
  // window entry or window section carries (-1 when there is none).
  int window_number = -1;
  int first_gap = -1;
};

// Opens `reader` for a reading of the panel file ahead of the rewrite's own:
// on a copy of the bytes that the rewrite's reader holds where they are the
// whole file (as a panel file mostly is), else on the file again.
void open_first_reading(RewriteFiles& files, LineReader& reader);

// Writes the new content; closes every file it read. Returns Replaced to
// have the temporary file take the panel file's place (when no file
// operation failed), or the reason for refusing.
using Producer = std::function<RewriteStatus(RewriteFiles& files)>;

// With `temp_held`, the caller already holds the temporary file (a
// RewriteRun); else the rewrite takes it for itself. `temp_left` is set when
// the temporary file could not be removed after it took the panel file's
// place, so that its name still leads to the panel file.
RewriteOutcome rewrite_panel(FileSystem& fs, const std::string& path,
                             const RewriteOptions& options, const Producer& produce,
                             bool temp_held = false, bool* temp_left = nullptr);

// Takes the temporary file; the reason when another process's rewrite did
// not let go of it in time.
std::string hold_temp_file(FileSystem& fs, const RewriteOptions& options,
                           std::unique_ptr<platform::FileLock>& hold);

// The same producer run for a preview: nothing is written; the change the
// rewrite would make goes to `diff` as a unified diff of `path`.
RewriteOutcome preview_panel(FileSystem& fs, const std::string& path, std::ostream& diff,
                             const Producer& produce);

// The most text a window definition file may hold: it is held whole, read
// once for any number of installs.
inline constexpr std::size_t kMostWindowFileBytes = 1024 * 1024;

// The lines of a window definition file, read once for any number of
// installs.
struct WindowBody {
  std::string file;
  // Every line followed by a LF, which no line holds (a LF ends one).
  std::string lines;
  ErrorCode error = 0;     // the first failure reading it
  bool too_large = false;  // it holds more than kMostWindowFileBytes; no line kept

  template <class Take>
  void each_line(Take take) const {
    std::string_view rest = lines;
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
      take(rest.substr(0, end));
    }
  }
};
WindowBody read_window_body(FileSystem& fs, const std::string& file);

// The two rewrites, as producers for rewrite_panel() and preview_panel().
// Install refuses a title that cannot stand in one line before any file is
// touched (title_fits_one_line).
bool title_fits_one_line(std::string_view title);
Producer install_producer(std::string_view title, const WindowBody& body);
Producer remove_producer(std::string_view title);

// The status's own text, for a refusal.
std::string refusal_text(RewriteStatus status);
// A file operation's failure as a reason: the file, then what went wrong
// ("panel.cfg is read-only", "tivak.tmp: File exists").
std::string file_failure(const FileSystem& fs, const std::string& file, ErrorCode code);

}  // namespace sembrix::panelcfg
