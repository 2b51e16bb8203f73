#include <gtest/gtest.h>

#include "panelcfg/scan_root.h"
#include "tests/support/temp_dir.h"

namespace sembrix::panelcfg {
namespace {

using sembrix::testing::CurrentFolder;
using sembrix::testing::TempDir;

TEST(ScanRoots, FindsTheHostsAircraftFoldersWhateverTheirCase) {
  struct Case {
    const char* what;
    std::vector<std::string> folders, files;
    std::vector<std::string> roots;
    bool case_sensitive_only = false;  // needs two names that differ in case alone
  };
  const Case cases[] = {
      {"neither", {"Sound", "Airplanes"}, {}, {}},
      {"aircraft", {"aircraft", "Sound"}, {}, {"aircraft"}},
      {"as copied from Windows", {"Aircraft"}, {}, {"Aircraft"}},
      {"SimObjects", {"SimObjects/Airplanes"}, {}, {"SimObjects"}},
      {"simobjects in lower case", {"simobjects"}, {}, {"simobjects"}},
      {"both, aircraft first", {"SimObjects", "AIRCRAFT"}, {}, {"AIRCRAFT", "SimObjects"}},
      {"a file of that name is no folder", {}, {"aircraft", "SimObjects"}, {}},
      {"the exact name before a variant", {"Aircraft", "aircraft"}, {}, {"aircraft"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#if defined(_WIN32)
    if (c.case_sensitive_only) continue;
#endif
    TempDir host;
    for (const std::string& f : c.folders) host.make_folder(f);
    for (const std::string& f : c.files) host.write(f, "x");
    CurrentFolder cwd(host.path());
    EXPECT_EQ(scan_roots(platform::native_file_system()), c.roots);
  }
}

}  // namespace
}  // namespace sembrix::panelcfg
