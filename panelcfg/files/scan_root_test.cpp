#include "panelcfg/files/scan_root.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/current_folder.h"
#include "tests/support/panel_files.h"

namespace sembrix::panelcfg {
namespace {

using test::Lines;

platform::FileSystem& fs() { return platform::native_file_system(); }

// A host as users have them: aircraft below `aircraft`, or below
// `SimObjects` (its Airplanes and Rotorcraft folders), or both; copied from
// Windows, in any letter case.
TEST(ScanRoots, AreTheHostsAircraftAndSimObjectsFolders) {
  const struct {
    const char* what;
    Lines folders;
    Lines files;
    Lines roots;
  } cases[] = {
      {"aircraft", {"aircraft"}, {}, {"aircraft"}},
      {"copied from Windows", {"Aircraft"}, {}, {"Aircraft"}},
      {"SimObjects", {"SimObjects/Airplanes", "SimObjects/Rotorcraft"}, {}, {"SimObjects"}},
      {"SIMOBJECTS", {"SIMOBJECTS"}, {}, {"SIMOBJECTS"}},
      {"both, aircraft first", {"SimObjects", "aircraft"}, {}, {"aircraft", "SimObjects"}},
      {"neither", {"Airplanes", "sound"}, {}, {}},
      {"a file is no root", {"SimObjects"}, {"aircraft"}, {"SimObjects"}},
      {"nothing at all", {}, {}, {}},
  };
  for (const auto& c : cases) {
    test::Host host;
    for (const std::string& folder : c.folders) host.dir.make_folder(folder);
    for (const std::string& file : c.files) host.dir.write(file, "x");
    const sembrix::testing::CurrentFolder in_host(host.dir.path());
    EXPECT_EQ(scan_roots(fs()), c.roots) << c.what;
  }
}

#if !defined(_WIN32)
TEST(ScanRoots, TakeTheExactNameFirstWhereNamesTellCaseApart) {
  test::Host host;
  for (const char* folder : {"AIRCRAFT", "Aircraft", "aircraft", "SimObjects"}) host.dir.make_folder(folder);
  const sembrix::testing::CurrentFolder in_host(host.dir.path());
  EXPECT_EQ(scan_roots(fs()), (Lines{"aircraft", "SimObjects"}));
  std::filesystem::remove(host.dir.at("aircraft"));
  EXPECT_EQ(scan_roots(fs()), (Lines{"AIRCRAFT", "SimObjects"}));
}
#endif

}  // namespace
}  // namespace sembrix::panelcfg
