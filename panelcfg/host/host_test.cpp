/*
 * Checks how a host folder is recognised: identify_host is run on real temporary folders,
 * version_in_name on bare strings. Together the tables fix which source of the version wins and
 * when it stays 0.
 */
#include "panelcfg/host/host.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/current_folder.h"
#include "tests/support/pe_file.h"
#include "tests/support/temp_dir.h"

namespace sembrix::panelcfg {
namespace {

// Each case builds its folder afresh, so no file of one case can sway the next. The executable is
// expected back in the case it has on disk, not in a normal form.
TEST(Host, IsToldByItsExecutableInAnyCase) {
  testing::PeFileOptions v4;
  // The folder in that case is named "Prepar3D v5" while the executable says 4; expecting 4 shows
  // that the executable goes before the folder's name.
  v4.major = 4;
  const struct {
    const char* what;
    const char* folder;  // the host folder's name
    std::vector<std::pair<const char*, std::string>> files;
    HostKind kind;
    const char* executable;
    int version;
    bool steam;
  } cases[] = {
      {"FS9", "FS9", {{"fs9.exe", ""}}, HostKind::Fs9, "fs9.exe", 0, false},
      {"FS9 in capitals", "FS9", {{"FS9.EXE", ""}}, HostKind::Fs9, "FS9.EXE", 0, false},
      {"FSX", "FSX", {{"fsx.exe", ""}}, HostKind::Fsx, "fsx.exe", 0, false},
      {"FSX Steam edition", "FSX", {{"FSX.exe", ""}, {"steam_api.dll", ""}}, HostKind::Fsx, "FSX.exe", 0, true},
      {"Prepar3D, version from the executable",
       "Prepar3D v5",
       {{"prepar3d.exe", testing::pe_file(v4)}},
       HostKind::Prepar3D,
       "prepar3d.exe",
       4,
       false},
      {"Prepar3D, version from the folder's name",
       "Prepar3D v5",
       {{"Prepar3D.exe", "not a PE file"}},
       HostKind::Prepar3D,
       "Prepar3D.exe",
       5,
       false},
      {"Prepar3D, version told by neither",
       "P3D",
       {{"Prepar3D.exe", ""}},
       HostKind::Prepar3D,
       "Prepar3D.exe",
       0,
       false},
      {"a folder named like an executable", "FSX", {{"fsx.exe/readme.txt", ""}}, HostKind::Unknown, "", 0, false},
      {"no known executable", "Games", {{"game.exe", ""}}, HostKind::Unknown, "", 0, false},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    dir.make_folder(c.folder);
    // A name with a slash puts the file one level down: "fsx.exe/readme.txt" makes fsx.exe a
    // folder, which must not count as the executable.
    for (const auto& [name, bytes] : c.files) dir.write(std::string(c.folder) + "/" + name, bytes);
    testing::CurrentFolder in(dir.at(c.folder));
    const Host host = identify_host(platform::native_file_system(), dir.at(c.folder));
    EXPECT_EQ(host.kind, c.kind) << c.what;
    EXPECT_EQ(host.executable, c.executable) << c.what;
    EXPECT_EQ(host.version, c.version) << c.what;
    EXPECT_EQ(host.steam_edition, c.steam) << c.what;
  }
}

// The number counts only after a "v" that starts a word: the 3 in "Prepar3D" is no version,
// "Prepar3Dv5" gives 0, and so does a "v" without digits. More than one digit is read, as in 12.
TEST(Host, VersionInAFolderName) {
  const std::pair<const char*, int> cases[] = {
      {"Prepar3D v5", 5}, {"Prepar3D V4", 4}, {"v3", 3},         {"Prepar3D v4 Academic", 4},
      {"Prepar3D", 0},    {"Prepar3Dv5", 0},  {"Prepar3D v", 0}, {"Lockheed Martin Prepar3D v12", 12},
  };
  for (const auto& [name, version] : cases) EXPECT_EQ(version_in_name(name), version) << name;
}

}  // namespace
}  // namespace sembrix::panelcfg
