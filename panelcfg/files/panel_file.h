// Finding the panel configuration file that a path names on a file system
// whose names tell letter case apart.
#pragma once

#include <string>

#include "panelcfg/format/text_file.h"

namespace sembrix::panelcfg {

// Splits a path at its last separator: the folder ("" when there is none)
// and the name.
void split_path(const std::string& path, std::string& folder, std::string& name);

// Opens the file that `path` names for reading. Where no file of exactly that
// name exists, the first file of the folder whose name equals it but for the
// case of a to z is opened instead. Returns the path of the file opened (or
// `path` when none was); a failure goes to `error` as for any open.
std::string open_panel_file(LineReader& reader, FileSystem& fs, PendingError& error, const std::string& path);

}  // namespace sembrix::panelcfg
