#include "panelcfg/empty_list.h"

#include <cstddef>

#include "panelcfg/scan/scan.h"

namespace sembrix::panelcfg {

std::string empty_list_reason(platform::FileSystem& fs, const std::vector<std::string>& roots) {
  std::size_t files = 0;
  std::string below;
  for (const std::string& root : roots) {
    below += (below.empty() ? "" : " or ") + root;
    find_panel_files(
        fs, root, [](FileSystem&, const std::string&) { return ProbeResult{}; },
        [&files](const std::string&, const ProbeResult&) { ++files; });
  }
  if (files == 0) return "no panel file below " + below;
  return "no panel file with a window titles section below " + below + "; " + std::to_string(files) +
         (files == 1 ? " panel file" : " panel files") + " without one";
}

}  // namespace sembrix::panelcfg
