// sembrix-cli on a host whose settings name add-on folders outside its main
// folder: inside a Wine prefix on Linux, with real Windows paths on Windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "cli/cli.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine_machine.h"

namespace sembrix::cli {
namespace {

using testing::kWindows;
using testing::Machine;

constexpr const char* kHost = "C:/Program Files/Microsoft Games/FSX";
constexpr const char* kAddOns = "D:/Add-ons/Planes";
constexpr const char* kWindow = "//Fuel Planner\r\nident=10010\r\nsize_mm=100,50\r\n";
constexpr const char* kPanel = "[Window Titles]\r\nwindow00=Main\r\n\r\n[Window00]\r\nsize_mm=640,480\r\n";
constexpr const char* kGpsPanel =
    "[Window Titles]\r\nwindow00=Main\r\nwindow01=GPS\r\n\r\n[Window00]\r\nident=MAIN_PANEL\r\n\r\n"
    "[Window01]\r\nident=10010\r\n";

struct CliRun {
  int code = 0;
  std::string out, err;
};

class AddOnHost : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.write(std::string(kHost) + "/fsx.exe", "");
    m_.write(std::string(kHost) + "/tivak.cfg", kWindow);
    m_.write(std::string(kHost) + "/SimObjects/Airplanes/own/panel/panel.cfg", kPanel);
    m_.write(std::string(kAddOns) + "/cub/panel/panel.cfg", kGpsPanel);
    m_.write(std::string(kAddOns) + "/lear/panel/panel.cfg", kPanel);
    m_.write("C:/users/pilot/AppData/Roaming/Microsoft/FSX/fsx.cfg",
             "[Main]\r\nSimObjectPaths.0=SimObjects\\Airplanes\r\nSimObjectPaths.1=" + m_.windows(kAddOns) + "\r\n");
  }

  CliRun run(const std::vector<std::string>& args) {
    testing::CurrentFolder in(m_.native(kHost));
    std::ostringstream out, err;
    CliRun r;
    r.code = run_cli(args, out, err, platform::native_file_system(), m_.known(kHost));
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  std::string add_on(const std::string& aircraft) const { return m_.native(std::string(kAddOns) + "/" + aircraft); }
  std::string read(const std::string& path) const { return testing::read_file(path); }

  Machine m_;
};

TEST_F(AddOnHost, ListsAndChangesTheAddOnAircraftAfterTheHostsOwn) {
  const std::string own = testing::native_path("SimObjects/Airplanes/own/panel");
  const std::string cub = add_on("cub/panel"), lear = add_on("lear/panel");
  const CliRun listed = run({"list"});
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out, "  " + own + "\n  " + cub + "\n  " + lear + "\n");
  EXPECT_EQ(listed.err, "");

  // A dry run reaches the add-on panel from its root and tells the same
  // notice on standard error; the diff alone goes to standard output.
  const CliRun dry = run({"install", "--dry-run", cub});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.err, "notice " + cub + ": ident 10010 is also window01 'GPS'\n");
  EXPECT_NE(dry.out.find("+window02=Fuel Planner"), std::string::npos) << dry.out;
  EXPECT_EQ(read(cub + "/panel.cfg"), kGpsPanel);

  // --all changes exactly those; a panel where another window has the
  // window file's ident is said so.
  const CliRun installed = run({"install", "--all"});
  EXPECT_EQ(installed.code, 0) << installed.err;
  EXPECT_EQ(installed.out, "installed " + own + "\ninstalled " + cub +
                               " (ident 10010 is also window01 'GPS')\ninstalled " + lear + "\n");
  EXPECT_NE(read(cub + "/panel.cfg").find("window02=Fuel Planner"), std::string::npos);
  EXPECT_NE(read(lear + "/panel.cfg").find("window01=Fuel Planner"), std::string::npos);

  // A folder below an add-on root is taken by its full path, in any case
  // where names ignore it.
  const CliRun removed = run({"remove", lear});
  EXPECT_EQ(removed.code, 0) << removed.err;
  EXPECT_EQ(removed.out, "removed " + lear + "\n");
  EXPECT_EQ(read(lear + "/panel.cfg"), std::string(kPanel) + "\r\n");  // one empty line more, as after any removal
  EXPECT_EQ(run({"list"}).out, "# " + own + "\n# " + cub + "\n  " + lear + "\n");

  // --json carries the notice too.
  const CliRun json = run({"install", "--json", lear});
  EXPECT_NE(json.out.find("\"notices\":[]"), std::string::npos) << json.out;
}

// An add-on aircraft's alias is taken against its own root first, then
// against the host folder, whose own aircraft it may use.
TEST_F(AddOnHost, AnAliasBelowAnAddOnRootUsesThePanelItNames) {
  m_.write(std::string(kAddOns) + "/cub2/panel/panel.cfg", "[fltsim]\r\nalias=cub\\panel\r\n");
  m_.write(std::string(kAddOns) + "/own2/panel/panel.cfg", "[fltsim]\r\nalias=SimObjects\\Airplanes\\own\\panel\r\n");
  const std::string own = testing::native_path("SimObjects/Airplanes/own/panel");
  const std::string cub = add_on("cub/panel");
  const CliRun listed = run({"list"});
  EXPECT_EQ(listed.out, "  " + own + "\n  " + cub + "\n  " + add_on("cub2/panel") + " -> " + cub + "\n  " +
                            add_on("lear/panel") + "\n  " + add_on("own2/panel") + " -> " + own + "\n");
  const CliRun installed = run({"install", add_on("cub2/panel"), add_on("own2/panel")});
  EXPECT_EQ(installed.code, 0) << installed.err;
  EXPECT_EQ(installed.out, "installed " + cub + " (ident 10010 is also window01 'GPS'; shared with " +
                               add_on("cub2/panel") + ")\ninstalled " + own + " (shared with " + add_on("own2/panel") +
                               ")\n");
  EXPECT_EQ(read(add_on("cub2/panel") + "/panel.cfg"), "[fltsim]\r\nalias=cub\\panel\r\n");
}

// Folders as users type them: the host's own by its full path, and (where
// the host runs in a Wine prefix, Windows paths are mapped) by its Windows
// path, an add-on's by the Windows path its settings give; each is told as
// the list names it.
TEST_F(AddOnHost, FoldersAreTakenAsUsersTypeThem) {
  const std::string own = testing::native_path("SimObjects/Airplanes/own/panel");
  const std::string cub = add_on("cub/panel");
  const struct {
    std::string typed, told;
  } cases[] = {
      {m_.native(std::string(kHost) + "/SimObjects/Airplanes/own/panel"), own},
      {m_.windows(std::string(kHost) + "/simobjects/airplanes/OWN/panel/"), own},
      {m_.windows(std::string(kAddOns) + "/CUB/panel"), cub},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const CliRun dry = run({"install", "--dry-run", c.typed});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_NE(dry.out.find("+window"), std::string::npos) << dry.out;
    const CliRun installed = run({"install", c.typed});
    EXPECT_EQ(installed.code, 0) << installed.err;
    EXPECT_EQ(installed.out.rfind("installed " + c.told, 0), 0u) << installed.out;
    const CliRun removed = run({"remove", c.typed});
    EXPECT_EQ(removed.out, "removed " + c.told + "\n") << removed.err;
  }
}

TEST_F(AddOnHost, AFolderOutsideEveryRootIsRefused) {
  m_.write("D:/Elsewhere/panel/panel.cfg", kPanel);
  const std::string elsewhere = m_.native("D:/Elsewhere/panel");
  const CliRun r = run({"install", elsewhere});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(elsewhere + " is not below SimObjects or " + m_.native(kAddOns)), std::string::npos) << r.err;
  EXPECT_EQ(read(elsewhere + "/panel.cfg"), kPanel);
}

TEST_F(AddOnHost, AnAddOnXmlThatCannotBeReadIsToldAndTheRestListed) {
  // The same aircraft, as a Prepar3D host reads them from a package.
  testing::Machine p3d;
  const std::string host = "C:/Lockheed Martin/Prepar3D v5";
  p3d.write(host + "/Prepar3D.exe", "");
  p3d.write(host + "/tivak.cfg", kWindow);
  p3d.write("C:/users/pilot/Documents/Prepar3D v5 Add-ons/Broken/add-on.xml", "<SimBase.Document>");
  p3d.write("C:/users/pilot/Documents/Prepar3D v5 Add-ons/Cub/add-on.xml",
            "<SimBase.Document Type=\"AddOnXml\"><AddOn.Component><Category>SimObjects</Category>"
            "<Path>Airplanes</Path></AddOn.Component></SimBase.Document>");
  p3d.write("C:/users/pilot/Documents/Prepar3D v5 Add-ons/Cub/Airplanes/cub/panel/panel.cfg", kPanel);
  testing::CurrentFolder in(p3d.native(host));
  std::ostringstream out, err;
  EXPECT_EQ(run_cli({"list"}, out, err, platform::native_file_system(), p3d.known(host)), 0);
  EXPECT_EQ(out.str(),
            "  " + p3d.native("C:/users/pilot/Documents/Prepar3D v5 Add-ons/Cub/Airplanes/cub/panel") + "\n");
  EXPECT_NE(err.str().find("Broken" + std::string(1, platform::kPathSeparator) + "add-on.xml: not well-formed XML"),
            std::string::npos)
      << err.str();
}

#if !defined(_WIN32)
// Every panel file of the machine, by its path below the machine's root (in
// lower case: a real run also renames PANEL.CFG panel.cfg), with its bytes;
// links are not followed, so each file is met once.
std::map<std::string, std::string> panel_files(const Machine& m) {
  std::map<std::string, std::string> files;
  const std::filesystem::path root = std::filesystem::u8path(m.root());
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file() || it->is_symlink()) continue;
    std::string relative = std::filesystem::relative(it->path(), root).u8string();
    for (char& c : relative) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (relative.size() >= 9 && relative.compare(relative.size() - 9, 9, "panel.cfg") == 0)
      files[relative] = testing::read_file(it->path().u8string());
  }
  return files;
}

// A dry run's output applied as the manual says: with patch -p1 in the host
// folder, or where its first line reads "# apply in FOLDER", in FOLDER.
void apply_as_the_manual_says(const std::string& diff, const std::string& host, const testing::TempDir& scratch) {
  scratch.write("change.diff", diff);
  std::string folder = host;
  const std::string heading = "# apply in ";
  if (diff.rfind(heading, 0) == 0) folder = diff.substr(heading.size(), diff.find('\n') - heading.size());
  const std::string command =
      "'" + std::string(SEMBRIX_PATCH) + "' -s -p1 -d '" + folder + "' < '" + scratch.at("change.diff") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << diff.substr(0, 3000);
}

// For every layout of the add-on hosts (folders outside the host folder, a
// package's, aliases into and out of them, a scan root that is a link, an
// add-on folder named through a link), the dry run applied as the manual
// says gives exactly the files the real run writes, for install and remove.
TEST(AddOnDryRun, AppliedAsTheManualSaysItGivesWhatTheRealRunWrites) {
  namespace stdfs = std::filesystem;
  const std::string fsx = "C:/Program Files/Microsoft Games/FSX", p3d = "C:/Lockheed Martin/Prepar3D v5";
  auto fsx_host = [&](Machine& m) {
    m.write(fsx + "/fsx.exe", "");
    m.write(fsx + "/tivak.cfg", kWindow);
    m.write(fsx + "/SimObjects/Airplanes/own/panel/panel.cfg", kPanel);
    m.write(fsx + "/SimObjects/Airplanes/own2/panel/PANEL.CFG", kGpsPanel);
    m.write(std::string(kAddOns) + "/cub/panel/panel.cfg", kGpsPanel);
    m.write(std::string(kAddOns) + "/lear jet/panel/panel.cfg", kPanel);
    m.write(std::string(kAddOns) + "/cub2/panel/panel.cfg", "[fltsim]\r\nalias=cub\\panel\r\n");
    m.write(std::string(kAddOns) + "/own3/panel/panel.cfg", "[fltsim]\r\nalias=SimObjects\\Airplanes\\own\\panel\r\n");
    m.write("C:/users/pilot/AppData/Roaming/Microsoft/FSX/fsx.cfg",
            "[Main]\r\nSimObjectPaths.0=SimObjects\\Airplanes\r\nSimObjectPaths.1=" + m.windows(kAddOns) + "\r\n");
  };
  const struct {
    const char* what;
    std::string host;
    std::function<void(Machine&)> make;
  } layouts[] = {
      {"FSX: an add-on folder on another drive, aliases into and out of it", fsx, fsx_host},
      {"Prepar3D: packages in Documents and named by add-ons.cfg", p3d,
       [&](Machine& m) {
         m.write(p3d + "/Prepar3D.exe", "");
         m.write(p3d + "/tivak.cfg", kWindow);
         m.write(p3d + "/SimObjects/Airplanes/own/panel/panel.cfg", kPanel);
         const std::string docs = "C:/users/pilot/Documents/Prepar3D v5 Add-ons";
         m.write(docs + "/Cub/add-on.xml",
                 "<SimBase.Document Type=\"AddOnXml\"><AddOn.Component><Category>SimObjects</Category>"
                 "<Path>Airplanes</Path></AddOn.Component></SimBase.Document>");
         m.write(docs + "/Cub/Airplanes/cub/panel/panel.cfg", kPanel);
         m.write("D:/Packages/Jet/add-on.xml",
                 "<SimBase.Document Type=\"AddOnXml\"><AddOn.Component><Category>SimObjects</Category>"
                 "<Path>" +
                     m.windows("D:/Packages/Jet/SimObjects") + "</Path></AddOn.Component></SimBase.Document>");
         m.write("D:/Packages/Jet/SimObjects/jet/panel/panel.cfg", kGpsPanel);
         m.write("C:/users/pilot/AppData/Local/Lockheed Martin/Prepar3D v5/add-ons.cfg",
                 "[Package.0]\r\nPATH=" + m.windows("D:/Packages/Jet") + "\r\nACTIVE=true\r\n");
       }},
      {"the host's SimObjects a link to another drive", fsx,
       [&](Machine& m) {
         fsx_host(m);
         stdfs::rename(stdfs::u8path(m.native(fsx + "/SimObjects")), stdfs::u8path(m.native("D:/Real SimObjects")));
         stdfs::create_directory_symlink(stdfs::u8path(m.native("D:/Real SimObjects")),
                                         stdfs::u8path(m.native(fsx + "/SimObjects")));
       }},
      {"an add-on folder named through a link, and again through its own name", fsx,
       [&](Machine& m) {
         fsx_host(m);
         stdfs::create_directory_symlink(stdfs::u8path(m.native(kAddOns)), stdfs::u8path(m.native("C:/Planes link")));
         m.write("C:/users/pilot/AppData/Roaming/Microsoft/FSX/fsx.cfg",
                 "[Main]\r\nSimObjectPaths.1=" + m.windows("C:/Planes link") +
                     "\r\nSimObjectPaths.2=" + m.windows(kAddOns) + "\r\n");
       }},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.what);
    Machine dry, real;
    layout.make(dry);
    layout.make(real);
    testing::TempDir scratch;
    for (const char* command : {"install", "remove"}) {
      SCOPED_TRACE(command);
      std::ostringstream out, err, real_out, real_err;
      {
        testing::CurrentFolder in(dry.native(layout.host));
        EXPECT_EQ(
            run_cli({command, "--all", "--dry-run"}, out, err, platform::native_file_system(), dry.known(layout.host)),
            0)
            << err.str();
      }
      apply_as_the_manual_says(out.str(), dry.native(layout.host), scratch);
      {
        testing::CurrentFolder in(real.native(layout.host));
        EXPECT_EQ(
            run_cli({command, "--all"}, real_out, real_err, platform::native_file_system(), real.known(layout.host)), 0)
            << real_err.str();
      }
      EXPECT_NE(real_out.str(), "");
      EXPECT_EQ(panel_files(dry), panel_files(real)) << out.str().substr(0, 3000);
    }
  }
}

// A link below an add-on root is never entered: not listed, not changed
// when named.
TEST_F(AddOnHost, NoLinkBelowAnAddOnRootIsFollowed) {
  testing::TempDir outside;
  outside.write("panel/panel.cfg", kPanel);
  std::filesystem::create_directory_symlink(outside.path(), add_on("linked"));
  EXPECT_EQ(run({"list"}).out.find("linked"), std::string::npos);
  const CliRun r = run({"install", add_on("linked/panel")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("is a link; not followed"), std::string::npos) << r.err;
  EXPECT_EQ(outside.read("panel/panel.cfg"), kPanel);
}
#endif

}  // namespace
}  // namespace sembrix::cli
