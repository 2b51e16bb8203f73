// The frame shared by installing and removing: the new content is written
// to the temporary file, and only when every file operation succeeded does
// it take the panel file's place, in one step, so that the panel file holds
// its complete old or its complete new content at every instant.
#pragma once

#include <functional>
#include <string>

#include "panelcfg/panel_ops.h"
#include "panelcfg/text_file.h"

namespace sembrix::panelcfg {

struct RewriteFiles {
  FileSystem& fs;
  PendingError& error;
  LineReader& panel;        // open on the panel file
  LineWriter& temp;         // open on the temporary file
  const std::string& panel_file;  // the file actually opened (a case variant, maybe)
};

// Writes the new content; closes every file it read. Returns Replaced to
// have the temporary file take the panel file's place (when no file
// operation failed), or the reason for refusing.
using Producer = std::function<RewriteStatus(RewriteFiles& files)>;

RewriteOutcome rewrite_panel(FileSystem& fs, const std::string& path,
                             const RewriteOptions& options, const Producer& produce);

// The status's own text, for a refusal.
std::string refusal_text(RewriteStatus status);

}  // namespace sembrix::panelcfg
