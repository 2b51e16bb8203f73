/*
 * Builds a pretend Windows machine in a temporary folder for nearly every test, writes the
 * settings files and aircraft folders a host would have, and compares the roots and reasons that
 * come back with exact lists. A test fills a Machine first, because read() then enters the host
 * folder and reads everything in one call. Paths go into settings through m.windows(), the form a
 * host writes, and are expected back through m.native(), the form this system opens. Two tests
 * fill KnownFolders by hand instead, one with no drives at all and one with two drives, to reach
 * the cases a full machine does not show.
 */
#include "panelcfg/host/add_on_roots.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "panelcfg/format/rules.h"
#include "tests/support/corpus.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine_machine.h"

namespace sembrix::panelcfg {
namespace {

namespace fs = std::filesystem;
using platform::KnownFolders;

using testing::kWindows;
using testing::Machine;

// The host is found through the current folder, so `in` must stay alive during the call; the
// result is built before it is destroyed. The machine must be complete by then, as files written
// afterwards are not in the result.
HostFolders read(const Machine& m, std::string_view host) {
  testing::CurrentFolder in(m.native(host));
  return read_host_folders(platform::native_file_system(), m.known(host));
}

// Each pair becomes one component, in the order given, so the order of a package's paths can be
// tested. Category and path go in as they are, without XML escaping: a name with & or < would make
// the document malformed.
std::string add_on(const std::vector<std::pair<std::string, std::string>>& components) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<SimBase.Document Type=\"AddOnXml\" version=\"4,0\">\r\n";
  for (const auto& [category, path] : components)
    xml += "  <AddOn.Component><Category>" + category + "</Category><Path>" + path + "</Path></AddOn.Component>\r\n";
  return xml + "</SimBase.Document>\r\n";
}

// The "v5" in the last folder name matters: the test executables are empty, so the name is what
// gives the version, and with it the settings folder to read.
constexpr const char* kP3D = "C:/Program Files/Lockheed Martin/Prepar3D v5";

// Covers the whole order in one machine: simobjects.cfg first, then the packages of the program
// data, the roaming folder and Documents. Most folders here exist only to be left out, so that a
// rule which stops working shows up as an extra root.
TEST(AddOnRoots, Prepar3DReadsItsSimObjectsFoldersThenItsPackagesInOrderEachOnce) {
  Machine m;
  m.write(std::string(kP3D) + "/Prepar3D.exe", "");  // no version resource: v5 from the folder's name
  m.folder(std::string(kP3D) + "/SimObjects/Airplanes/own/panel");
  m.folder(std::string(kP3D) + "/SimObjects/Boats");
  m.folder("D:/Extra/Planes");
  m.folder("C:/Inactive/Planes");
  // Entry.3 stands before Entry.2 in the file and is inactive, though its folder exists. Entries 0
  // and 1 lie in the host folder below its own scan roots and so add nothing; Entry.2 is the one
  // root this file gives.
  m.write("C:/ProgramData/Lockheed Martin/Prepar3D v5/simobjects.cfg",
          "[Entry.0]\r\nTitle=Airplanes\r\nPath=SimObjects\\Airplanes\r\nRequired=True\r\nActive=True\r\n\r\n"
          "[Entry.1]\r\nTitle=Boats\r\nPath=SimObjects\\Boats\r\nActive=True\r\n\r\n"
          "[Entry.3]\r\nTitle=Off\r\nPath=" +
              m.windows("C:/Inactive/Planes") +
              "\r\nActive=False\r\n\r\n"
              "[Entry.2]\r\nTitle=Extra\r\nPath=" +
              m.windows("D:/Extra/Planes") + "\r\nActive=True\r\n");
  // ProgramData's packages, then AppData's, which also names one of them
  // again in another letter case and turns a Documents package off.
  m.write("C:/ProgramData/Lockheed Martin/Prepar3D v5/add-ons.cfg",
          "[Package.0]\r\nPATH=" + m.windows("C:/Addons/Alpha") +
              "\r\nTITLE=Alpha\r\nACTIVE=true\r\nREQUIRED=false\r\n"
              "[Package.1]\r\nPATH=" +
              m.windows("C:/Addons/Off") +
              "\r\nACTIVE=false\r\n"
              "[Package.2]\r\nPATH=" +
              m.windows("C:/Addons/Broken") +
              "\r\nACTIVE=true\r\n"
              "[Package.3]\r\nPATH=" +
              m.windows("C:/Addons/Later") + "\r\nACTIVE=true\r\n");
  // Alpha comes up again here after Beta, yet keeps the place the first file gave it. Later is
  // active in the program data and inactive here, and the file read last decides, so its Planes
  // folder must not appear.
  m.write("C:/users/pilot/AppData/Roaming/Lockheed Martin/Prepar3D v5/add-ons.cfg",
          "[Package.0]\r\nPATH=" + m.windows("C:/Addons/Beta") +
              "\r\nACTIVE=true\r\n"
              "[Package.1]\r\nPATH=" +
              m.windows("C:/ADDONS/alpha") +
              "\r\nACTIVE=true\r\n"
              "[Package.2]\r\nPATH=" +
              m.windows("C:/users/pilot/Documents/Prepar3D v5 Add-ons/Delta") +
              "\r\nACTIVE=false\r\n"
              "[Package.3]\r\nPATH=" +
              m.windows("C:/Addons/Later") + "\r\nACTIVE=false\r\n");
  // The package is complete and its folder exists, so only the ACTIVE=false in the roaming file
  // can keep it out.
  m.write("C:/Addons/Later/add-on.xml", add_on({{"SimObjects", "Planes"}}));
  m.folder("C:/Addons/Later/Planes");
  // The SimObjects path is a full one here, while other packages use paths relative to their own
  // folder. The Scenery component must give no root.
  m.write("C:/Addons/Alpha/add-on.xml",
          add_on({{"SimObjects", m.windows("C:/Addons/Alpha/SimObjects/Airplanes")}, {"Scenery", "Scenery"}}));
  m.folder("C:/Addons/Alpha/SimObjects/Airplanes/cub/panel");
  m.write("C:/Addons/Off/add-on.xml", add_on({{"SimObjects", "SimObjects"}}));
  m.folder("C:/Addons/Off/SimObjects");
  m.write("C:/Addons/Broken/add-on.xml", "<SimBase.Document Type=\"AddOnXml\"><AddOn.Component>");
  // Both the file name and the category are in another letter case than elsewhere, and the package
  // must still be found on a system that tells cases apart.
  m.write("C:/Addons/Beta/ADD-ON.XML", add_on({{"simobjects", "Aircraft"}}));
  m.folder("C:/Addons/Beta/Aircraft");
  const std::string documents = "C:/users/pilot/Documents/Prepar3D v5 Add-ons";
  // Gamma is named in no add-ons.cfg: lying in the Documents folder with an add-on.xml is enough.
  // Of its two folders only Airplanes is expected as a root.
  m.write(documents + "/Gamma/add-on.xml",
          add_on({{"SimObjects", "SimObjects\\Airplanes"}, {"SimObjects", "SimObjects\\Boats"}}));
  m.folder(documents + "/Gamma/SimObjects/Airplanes");
  m.folder(documents + "/Gamma/SimObjects/Boats");
  // Delta lies beside Gamma and is just as complete, but the roaming add-ons.cfg names its folder
  // with ACTIVE=false.
  m.write(documents + "/Delta/add-on.xml", add_on({{"SimObjects", "Planes"}}));
  m.folder(documents + "/Delta/Planes");
  m.folder(documents + "/NoPackage/SimObjects/Airplanes");  // no add-on.xml: no package

  const HostFolders found = read(m, kP3D);
  EXPECT_EQ(found.host.kind, HostKind::Prepar3D);
  EXPECT_EQ(found.host.version, 5);
  const std::vector<std::string> expected = {
      m.native("D:/Extra/Planes"),
      m.native("C:/Addons/Alpha/SimObjects/Airplanes"),
      m.native("C:/Addons/Beta/Aircraft"),
      m.native(documents + "/Gamma/SimObjects/Airplanes"),
  };
  EXPECT_EQ(found.add_on_roots, expected);
  ASSERT_EQ(found.reasons.size(), 1u);
  // rfind with position 0 can match only at the start, so this checks a prefix: the full file path
  // and the line number are fixed, the XML parser's own wording after them is not. The other
  // packages are read in spite of the broken one.
  EXPECT_EQ(found.reasons[0].rfind(m.native("C:/Addons/Broken/add-on.xml") + ": not well-formed XML at line 1", 0), 0u)
      << found.reasons[0];
}

// Each add-ons.cfg is read, the user's local one last, so that its word on a
// package stands; a discovery path's every subfolder with an add-on.xml is
// a package (unless an add-ons.cfg turns it off), one turned off is not
// searched, and one named twice is searched once.
TEST(AddOnRoots, Prepar3DReadsEveryAddOnsCfgAndItsDiscoveryPaths) {
  Machine m;
  m.write(std::string(kP3D) + "/Prepar3D.exe", "");
  const std::string settings = "Lockheed Martin/Prepar3D v5/add-ons.cfg";
  // The fixture's paths name the prefix's drives; on Windows, the drives'
  // folders.
  std::string local = testing::fixture_file("add-ons/add-ons-discovery.cfg");
  // The search goes on behind the inserted text, because on Windows the replacement can itself
  // contain "C:\" and would otherwise be replaced again without end. The 3 is the length of a
  // drive such as "C:\". Elsewhere kWindows is false and the text stays as it was read.
  for (const char* drive : {"C:\\", "D:\\"}) {
    const std::string to = m.windows(std::string(1, drive[0]) + ":/");
    for (std::size_t at = local.find(drive); kWindows && at != std::string::npos;
         at = local.find(drive, at + to.size()))
      local.replace(at, 3, to);
  }
  m.write("C:/users/pilot/AppData/Local/" + settings, local);
  // This turns Listed off, yet its Planes folder is expected below: the local file, read last,
  // overrules it.
  m.write("C:/ProgramData/" + settings,
          "[Package.0]\r\nPATH=" + m.windows("C:/Addons/Listed") + "\r\nACTIVE=false\r\n");
  // Two has an add-on.xml in the same discovery folder as One, so this entry alone makes the
  // difference between them.
  m.write("C:/users/pilot/AppData/Roaming/" + settings,
          "[Package.0]\r\nPATH=" + m.windows("D:/Discovered/Two") + "\r\nACTIVE=false\r\n");
  for (const char* package : {"C:/Addons/Listed", "D:/Discovered/One", "D:/Discovered/Two", "D:/Switched Off/Three"}) {
    m.write(std::string(package) + "/add-on.xml", add_on({{"SimObjects", "Planes"}}));
    m.folder(std::string(package) + "/Planes");
  }
  // Has the folder a package would name but no add-on.xml, so discovery must pass it by.
  m.folder("D:/Discovered/NoPackage/Planes");
  const HostFolders found = read(m, kP3D);
  const std::vector<std::string> expected = {m.native("C:/Addons/Listed/Planes"), m.native("D:/Discovered/One/Planes")};
  EXPECT_EQ(found.add_on_roots, expected);
  // Packages that are turned off, and subfolders that are no package, are normal and must not be
  // reported.
  EXPECT_EQ(found.reasons, std::vector<std::string>());
  EXPECT_FALSE(found.unreadable);
}

#if !defined(_WIN32)
// A folder that a setting names is judged by what it is, not by the text
// that leads to it: a link to the host folder or to one above it, or to the
// system's own files, is never a root; a second name of a root is none.
TEST(AddOnRoots, ARootIsTakenForWhatItIsNotForItsText) {
  Machine m;
  m.write(std::string(kP3D) + "/Prepar3D.exe", "");
  m.folder(std::string(kP3D) + "/SimObjects/Airplanes/own/panel");
  m.folder("C:/Addons/Planes/cub/panel");
  namespace stdfs = std::filesystem;
  // `to` is a path of this system, so that /proc can be a target too, while `at` is a path of the
  // pretend machine.
  const auto link = [&](const std::string& to, const char* at) {
    stdfs::create_directory_symlink(stdfs::u8path(to), stdfs::u8path(m.native(at)));
  };
  link(m.native(kP3D), "C:/hostlink");
  link(m.native("C:/Program Files/Lockheed Martin"), "C:/uplink");
  link("/proc", "C:/proclink");
  link(m.native("C:/Addons/Planes"), "C:/twin");
  std::string entries;
  int n = 0;
  // Seven entries give one root and four reasons. The other two are dropped without a word:
  // C:/twin is a second name of the first root, and the last one leads through the link to the
  // host's own Airplanes folder. The entries have no Active line, and the first is still taken, so
  // a missing one counts as active.
  for (const std::string& path :
       {m.windows("C:/Addons/Planes"), m.windows("C:/hostlink"), m.windows("C:/uplink"), m.windows("C:/proclink/self"),
        m.windows("C:/twin"), std::string("\""), m.windows("C:/hostlink/SimObjects/Airplanes")})
    entries += "[Entry." + std::to_string(n++) + "]\r\nPath=" + path + "\r\n";
  m.write("C:/ProgramData/Lockheed Martin/Prepar3D v5/simobjects.cfg", entries);
  const HostFolders found = read(m, kP3D);
  EXPECT_EQ(found.add_on_roots, std::vector<std::string>{m.native("C:/Addons/Planes")});
  const std::string source = m.native("C:/ProgramData/Lockheed Martin/Prepar3D v5/simobjects.cfg") + ": ";
  const std::vector<std::string> reasons = {
      source + m.windows("C:/hostlink") + ": the host folder or a folder above it, which is not searched",
      source + m.windows("C:/uplink") + ": the host folder or a folder above it, which is not searched",
      source + m.windows("C:/proclink/self") + ": a folder of the system (/proc, /sys, /dev), which is not searched",
      source + "\": no path",
  };
  EXPECT_EQ(found.reasons, reasons);
}
#endif

// The two rounds differ in the host folder only by steam_api.dll, which must therefore decide
// which settings file is read.
TEST(AddOnRoots, FsxReadsItsSimObjectPathsInTheirNumbersOrder) {
  for (const bool steam : {false, true}) {
    Machine m;
    const std::string host = "C:/Program Files/Microsoft Games/Microsoft Flight Simulator X";
    m.write(host + "/fsx.exe", "");
    if (steam) m.write(host + "/steam_api.dll", "");
    m.folder(host + "/SimObjects/Airplanes/sub");
    m.folder(host + "/SimObjects/GroundVehicles");
    m.folder(host + "/Addon Aircraft/Cub/panel");
    m.folder("D:/FSX Addons/Planes/Cub");
    m.folder("C:/More/Aircraft");
    // Read by number, 3, 6 and 10 remain; sorted as text, 10 would come before 3. Numbers 0, 1 and
    // 4 lie in the host's own SimObjects, 5 is below 3 in another letter case, and 7 does not
    // exist, which gives no reason. Number 8 stands outside [Main]: if it were read, C:/More would
    // swallow C:/More/Aircraft.
    const std::string settings =
        "[Main]\r\nUser Objects=Airplane\r\n"
        "SimObjectPaths.0=SimObjects\\Airplanes\r\n"
        "SimObjectPaths.1=SimObjects\\GroundVehicles\r\n"
        "SimObjectPaths.10=" +
        m.windows("C:/More/Aircraft") +
        "\r\n"
        "SimObjectPaths.3=" +
        m.windows("D:/FSX Addons/Planes") +
        "\r\n"
        "SimObjectPaths.4=SimObjects\\Airplanes\\sub\r\n"
        "SimObjectPaths.5=" +
        m.windows("D:/fsx addons/planes/cub") +
        "\r\n"
        "SimObjectPaths.6=Addon Aircraft\r\n"
        "SimObjectPaths.7=" +
        m.windows("C:/Not/There") +
        "\r\n"
        "[SCENERY]\r\nSimObjectPaths.8=" +
        m.windows("C:/More") + "\r\n";
    // Each edition reads its own file; the other one's is no concern.
    m.write(std::string("C:/users/pilot/AppData/Roaming/Microsoft/") + (steam ? "FSX-SE/fsx_se.cfg" : "FSX/fsx.cfg"),
            settings);
    // Names C:/More, the parent of an expected root, so reading the wrong edition's file would
    // change the list.
    m.write(std::string("C:/users/pilot/AppData/Roaming/Microsoft/") + (steam ? "FSX/fsx.cfg" : "FSX-SE/fsx_se.cfg"),
            "[Main]\r\nSimObjectPaths.0=" + m.windows("C:/More") + "\r\n");

    const HostFolders found = read(m, host);
    EXPECT_EQ(found.host.kind, HostKind::Fsx);
    // A root inside the host folder stays relative to it, as "Addon Aircraft" does; the others are
    // full paths.
    const std::vector<std::string> expected = {m.native("D:/FSX Addons/Planes"), "Addon Aircraft",
                                               m.native("C:/More/Aircraft")};
    EXPECT_EQ(found.add_on_roots, expected) << (steam ? "Steam edition" : "FSX");
    EXPECT_EQ(found.reasons, std::vector<std::string>()) << (steam ? "Steam edition" : "FSX");
  }
}

TEST(AddOnRoots, Fs9AndUnknownHostsReadNoSettings) {
  for (const char* exe : {"fs9.exe", "game.exe"}) {
    Machine m;
    const std::string host = "C:/Games/Host";
    m.write(host + "/" + exe, "");
    m.folder("C:/More");
    // A valid file naming a folder that exists, so the empty result comes from the kind of host
    // and not from a lack of settings.
    m.write("C:/users/pilot/AppData/Roaming/Microsoft/FSX/fsx.cfg",
            "[Main]\r\nSimObjectPaths.0=" + m.windows("C:/More") + "\r\n");
    const HostFolders found = read(m, host);
    EXPECT_TRUE(found.add_on_roots.empty()) << exe;
    EXPECT_TRUE(found.reasons.empty()) << exe;
  }
}

// Outside Windows and outside a Wine prefix there are no settings to read:
// a host that keeps its add-on folders there is told so in one reason.
TEST(AddOnRoots, AHostOutsideAPrefixSaysItsSettingsWereNotLookedFor) {
  const struct {
    const char* exe;
    bool told;
  } cases[] = {{"fsx.exe", true}, {"Prepar3D.exe", true}, {"fs9.exe", false}, {"game.exe", false}};
  for (const auto& c : cases) {
    testing::TempDir host;
    host.write(c.exe, "");
    host.write("SimObjects/Airplanes/own/panel/panel.cfg", "[Window Titles]\r\nWindow00=Main\r\n");
    testing::CurrentFolder in(host.path());
    // No drives and no user folders are filled in, which is how a host outside a prefix looks to
    // read_host_folders.
    KnownFolders known;
    known.host_folder = platform::with_native_separators(host.path());
    const HostFolders found = read_host_folders(platform::native_file_system(), known);
    EXPECT_TRUE(found.add_on_roots.empty()) << c.exe;
    const std::vector<std::string> expected =
        c.told ? std::vector<std::string>{std::string(c.exe) +
                                          ": not inside a Wine prefix (a drive_c beside a dosdevices folder), so the "
                                          "host's add-on settings were not looked for; its own folders are listed"}
               : std::vector<std::string>{};
    EXPECT_EQ(found.reasons, expected) << c.exe;
  }
}

// Neither the empty executable nor the folder name "P3D" gives a version, and the settings folders
// are named after it, so one reason must say why there are no roots.
TEST(AddOnRoots, Prepar3DOfNoKnownVersionSaysSo) {
  Machine m;
  const std::string host = "C:/P3D";
  m.write(host + "/Prepar3D.exe", "");
  const HostFolders found = read(m, host);
  EXPECT_TRUE(found.add_on_roots.empty());
  ASSERT_EQ(found.reasons.size(), 1u);
  EXPECT_NE(found.reasons[0].find("version of Prepar3D"), std::string::npos);
}

// Windows paths through a prefix's drives: the same on every system, for
// the drives are folders named here.
TEST(AddOnRoots, WindowsPathsAreFoundThroughTheDrivesInAnyCase) {
  testing::TempDir dir;
  dir.make_folder("c/Program Files/Host");
  dir.make_folder("c/Add-ons/Cub");
  dir.make_folder("e/Planes");
  KnownFolders known;
  known.host_folder = platform::with_native_separators(dir.at("c/Program Files/Host"));
  known.drives = {{'c', platform::with_native_separators(dir.at("c"))},
                  {'e', platform::with_native_separators(dir.at("e"))}};
  const auto at = [&](std::string_view relative) { return platform::with_native_separators(dir.at(relative)); };
  // Each row has either a path or a reason. The "x" in the fourth row does not exist: "x\.." is
  // cancelled before names are looked up. "..\..\add-ons" climbs from c/Program Files/Host to c
  // and finds Add-ons there. "Sub\Folder" does not exist either, yet gives a path with the names
  // as written, so a missing folder is no failure at this step.
  const struct {
    const char* written;
    std::string path;
    const char* reason;
  } cases[] = {
      {"C:\\Add-ons\\Cub", at("c/Add-ons/Cub"), ""},
      {"c:/add-ons/CUB", at("c/Add-ons/Cub"), ""},
      {"\"E:\\planes\"", at("e/Planes"), ""},
      {"C:\\Add-ons\\.\\x\\..\\Cub\\", at("c/Add-ons/Cub"), ""},
      {"..\\..\\add-ons", at("c/Add-ons"), ""},
      {"Sub\\Folder",
       at("c/Program Files/Host") + platform::kPathSeparator + "Sub" + platform::kPathSeparator + "Folder", ""},
      {"D:\\Planes", "", "drive D: is not in the Wine prefix"},
      {"\\\\server\\share\\Planes", "", "a network path, which a Wine prefix does not lead to"},
      {"\\Planes", "", "a path without its drive"},
      {"  ", "", "no path"},
  };
  for (const auto& c : cases) {
    const FoundPath found = path_from_windows(platform::native_file_system(), known, c.written, known.host_folder);
    // Windows opens a name in any case, so there the path stays as written.
    EXPECT_EQ(kWindows ? upper(found.path) : found.path, kWindows ? upper(c.path) : c.path) << c.written;
    EXPECT_EQ(found.reason, c.reason) << c.written;
  }
}

}  // namespace
}  // namespace sembrix::panelcfg
