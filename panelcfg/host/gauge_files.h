// The gauge files that the gauge lines of a window definition file name,
// looked for where the hosts look, so that install can tell a user which
// gauge the new lines would show empty.
//
// For a line "gaugeNN=FILE!NAME, x, y, ..." the hosts look in the panel
// folder they read for the aircraft (an alias panel's: the folder of the
// panel file it uses), then in the host's Gauges folder: FILE.gau; FILE.dll
// (FSX and Prepar3D, not FS2004); the folder FILE holding NAME.xml; and
// FILE.cab (which holds NAME.xml: its content is not read). Names are found
// in any letter case. Every file is only opened for reading, and never
// through a link: a gauge file or folder that is a link counts as not
// there. A FILE with a folder in it ("sub\FILE") is not looked for.
#pragma once

#include <string>
#include <vector>

#include "panelcfg/host/window_file.h"
#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

// A gauge as a gauge line names it: FILE!NAME (NAME empty for a line
// "gaugeNN=FILE, x, y" that names a gauge file whole).
struct GaugeRef {
  std::string file;
  std::string name;
  std::string text() const { return name.empty() ? file : file + "!" + name; }
};

// The gauges of the gauge lines of the window's own lines and its blocks,
// each once (a to z in any case), in the order they first stand.
std::vector<GaugeRef> gauges_named(const WindowBody& body);

// Whether the open folder holds the gauge, as the hosts look in one folder;
// `entries` are the folder's.
bool folder_holds_gauge(platform::Folder& folder, const std::vector<platform::FolderEntry>& entries,
                        const GaugeRef& gauge, bool dll);

// The gauges of a window file that the host's Gauges folder lacks, looked
// for once for a run, then in each panel folder that takes the window.
// Read only; the panel folders may be looked in from several threads.
class GaugeFiles {
 public:
  // `host`: the host folder, open (nullptr: none, every gauge is looked for
  // in the panel folders alone).
  GaugeFiles(std::vector<GaugeRef> gauges, platform::Folder* host);
  // "gauge FILE!NAME: no FILE.gau, FILE.dll, FILE.cab or FILE folder in the
  // panel folder or in Gauges: the window shows empty", for each gauge that
  // the panel folder lacks too.
  std::vector<std::string> notices(platform::Folder& panel_folder) const;

 private:
  std::vector<GaugeRef> missing_;
  bool dll_ = true;
};

}  // namespace sembrix::panelcfg
