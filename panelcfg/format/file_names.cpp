/*
 * Joins a folder with the panel file's name or the staging name; for an empty folder staging_path
 * gives the bare name, without a separator.
 */
#include "panelcfg/format/file_names.h"

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

std::string panel_path(std::string_view folder) {
  std::string path(folder);
  path += platform::kPathSeparator;
  path += kPanelFileName;
  return path;
}

std::string staging_path(std::string_view folder) {
  if (folder.empty()) return kStagingName;
  std::string path(folder);
  path += platform::kPathSeparator;
  path += kStagingName;
  return path;
}

}  // namespace sembrix::panelcfg
