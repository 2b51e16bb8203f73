// Installing the window: a new window entry in the first window titles
// section and a new window section at the end of the file.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "panelcfg/rewrite/rewrite.h"
#include "panelcfg/host/window_file.h"

namespace sembrix::panelcfg {

// What install_window would write, without writing anything (preview.h).
// A panel below one of `add_on_roots` is reached from it, as the rewrite
// reaches it; the diff names its file from `names_from` (DiffFolder).
RewriteOutcome preview_install(FileSystem& fs, const std::string& path, std::string_view title,
                               const std::string& window_file, std::ostream& diff,
                               const std::vector<std::string>& add_on_roots = {}, const std::string& names_from = {});

// Install refuses a title that cannot stand in one line before any file is
// touched.
bool title_fits_one_line(std::string_view title);

// The reason an install gives where a window of the title of the panel's
// own stands (HasOwnWindow): the run of changes tells the same words.
std::string own_window_reason(std::string_view title);
class GaugeFiles;

// Install as a producer for rewrite_panel() and preview_panel(); with
// `gauges`, the gauges it names that the panel folder lacks too are told
// as notices.
Producer install_producer(std::string_view title, const WindowBody& body, const GaugeFiles* gauges = nullptr);

}  // namespace sembrix::panelcfg
