// The preview of a rewrite: what install_window and remove_window would
// write, without writing anything.
#pragma once

#include <iosfwd>
#include <string>

#include "panelcfg/rewrite.h"

namespace sembrix::panelcfg {

// The producer run as for the rewrite, but nothing is written: a unified
// diff of `path` (its old content against the bytes the rewrite would
// write) goes to `diff`, nothing when no byte would change. The outcome is
// the rewrite's (Replaced: the file would be replaced). The panel folder is
// opened as the rewrite opens it, from one of `add_on_roots` where it lies
// below one (RewriteOptions::add_on_roots).
RewriteOutcome preview_panel(FileSystem& fs, const std::string& path, std::ostream& diff,
                             const Producer& produce, const std::vector<std::string>& add_on_roots = {});

}  // namespace sembrix::panelcfg
