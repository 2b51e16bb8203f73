// The frame shared by installing and removing: the new content is written
// to the temporary file, and only when every file operation succeeded does
// it take the panel file's place, in one step, so that the panel file holds
// its complete old or its complete new content at every instant.
#pragma once

#include <functional>
#include <iosfwd>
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
};

// A failure of a file other than the panel file, named in the reason.
struct OtherFileError {
  std::string file;
  ErrorCode code = 0;
};

struct RewriteFiles {
  FileSystem& fs;
  PendingError& error;            // the panel file's errors
  LineReader& panel;              // open on the panel file
  RewriteOutput& out;
  const std::string& panel_file;  // the file actually opened (a case variant, maybe)
  OtherFileError other;           // the first failure of another file the producer read
};

// Writes the new content; closes every file it read. Returns Replaced to
// have the temporary file take the panel file's place (when no file
// operation failed), or the reason for refusing.
using Producer = std::function<RewriteStatus(RewriteFiles& files)>;

RewriteOutcome rewrite_panel(FileSystem& fs, const std::string& path,
                             const RewriteOptions& options, const Producer& produce);

// The same producer run for a preview: nothing is written; the change the
// rewrite would make goes to `diff` as a unified diff of `path`.
RewriteOutcome preview_panel(FileSystem& fs, const std::string& path, std::ostream& diff,
                             const Producer& produce);

// The status's own text, for a refusal.
std::string refusal_text(RewriteStatus status);

}  // namespace sembrix::panelcfg
