// Removing the window: its entry and its window section go, and every window
// entry and window section header numbered above it is lowered by one.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "panelcfg/rewrite/rewrite.h"

namespace sembrix::panelcfg {

// What remove_window would write, without writing anything (preview.h).
// A panel below one of `add_on_roots` is reached from it, as the rewrite
// reaches it; the diff names its file from `names_from` (DiffFolder).
RewriteOutcome preview_remove(FileSystem& fs, const std::string& path, std::string_view title, std::ostream& diff,
                              const RemoveScope& scope = {}, const std::vector<std::string>& add_on_roots = {},
                              const std::string& names_from = {});

// Remove as a producer for rewrite_panel() and preview_panel().
Producer remove_producer(std::string_view title, const RemoveScope& scope = {});

}  // namespace sembrix::panelcfg
