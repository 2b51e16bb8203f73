#include "panelcfg/panel_ops.h"
#include "panelcfg/rewrite.h"
#include "panelcfg/rules.h"
#include "panelcfg/text_file.h"

namespace sembrix::panelcfg {

WindowFileTitle read_window_title(FileSystem& fs, const std::string& path) {
  PendingError error;
  LineReader reader(fs, error);
  reader.hold_lines_up_to(kMostWindowFileBytes);
  reader.open(path);
  std::string first = reader.read_line();
  // A first line longer than a window definition file may be gives no
  // title: the file cannot be installed from.
  const bool too_long = reader.line_is_long();
  reader.close();
  WindowFileTitle result;
  result.error = error.take();
  result.readable = result.error == 0;
  if (result.readable && !too_long) {
    // An editor's byte-order mark does not hide the "//" of the title line.
    if (first.rfind(kUtf8Mark, 0) == 0) first.erase(0, kUtf8Mark.size());
    result.title = title_from_first_line(first);
  }
  return result;
}

}  // namespace sembrix::panelcfg
