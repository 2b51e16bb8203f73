// The preview of a rewrite: what install_window and remove_window would
// write, without writing anything.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "panelcfg/rewrite/rewrite.h"

namespace sembrix::panelcfg {

// The producer run as for the rewrite, but nothing is written: a unified
// diff of `path` (its old content against the bytes the rewrite would
// write) goes to `diff`, nothing when no byte would change. The outcome is
// the rewrite's (Replaced: the file would be replaced). The panel folder is
// opened as the rewrite opens it, from one of `add_on_roots` where it lies
// below one (RewriteOptions::add_on_roots). The diff names the file by its
// real path below `names_from` (DiffFolder::path) where that holds it, else
// by `path`.
RewriteOutcome preview_panel(FileSystem& fs, const std::string& path, std::ostream& diff, const Producer& produce,
                             const std::vector<std::string>& add_on_roots = {}, const std::string& names_from = {});

// The folder that a dry run's diffs name their files from, so that patch
// applies them there as printed: the deepest folder that holds the current
// folder (the host folder) and each of the scan roots, by their real paths
// (Folder::real_path, every link resolved, for patch follows no link and
// takes no full path and no ".."). `path` is empty where they have no
// folder in common (two drives) or one cannot tell its real path: the files
// are then named as the run names them, from the current folder.
struct DiffFolder {
  std::string path;
  // The line that comes before the first diff where `path` is not the
  // current folder, so that the patch tells where it applies:
  // "# apply in /home/pilot"; empty where it applies in the current folder.
  std::string heading;
};
DiffFolder diff_folder(FileSystem& fs, const std::vector<std::string>& roots);

// Which folder `folder` (below the current one, or below one of
// `add_on_roots`) is, as a rewrite opens it: its identity as a key, so that
// a folder named twice under two names is told as one; its path where it
// cannot tell.
std::string folder_key(FileSystem& fs, const std::string& folder, const std::vector<std::string>& add_on_roots);

// A unified diff of two texts held whole (an undo's: the panel file as it
// is and the old content it gets back), as the preview prints it: the file
// named `old_path` on the "---" line and `new_path` on the "+++" line, a
// line first where the texts are a UTF-16 file's (`utf16`); nothing when
// they are the same. The lines are matched by the shortest edit script
// where it takes at most a thousand lines' edits; past that, every line
// between the first and the last that differ is shown changed.
void preview_texts(const std::string& old_path, const std::string& new_path, std::string_view old_text,
                   std::string_view new_text, bool utf16, std::ostream& diff);

}  // namespace sembrix::panelcfg
