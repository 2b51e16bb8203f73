#include "cli/cli.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(_WIN32)
#include <windows.h>
#endif
#include <filesystem>

#include "panelcfg/panelcfg.h"
#include "panelcfg/format/rules.h"
#include "platform/fs/testing/fault_file_system.h"
#include "platform/process/testing/recording_elevation.h"
#include "tests/support/corpus.h"
#include "tests/support/current_folder.h"
#include "tests/support/file_attributes.h"
#include "tests/support/panel_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace sembrix::cli {
namespace {

using sembrix::testing::CurrentFolder;
using sembrix::testing::native_path;
using sembrix::testing::set_read_only;
using sembrix::testing::TempDir;
namespace pt = sembrix::panelcfg::test;

// A name as the lines print it (shown_name: a backslash doubled where it is
// no separator), and as a JSON string holds that.
std::string printed_name(const std::string& name) { return panelcfg::shown_name(name); }
std::string json_name(const std::string& name) {
  std::string quoted;
  for (const char c : panelcfg::shown_name(name)) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return quoted;
}

// The window definition file and panel files the tests work on. kInstalled is
// kPanel after installing the window of kWindowFile; removing it again leaves
// kPanel followed by one empty line.
constexpr const char* kWindowFile = "//Clock\r\nident=CLOCK\r\nvisible=0\r\n";
constexpr const char* kPanel =
    "[Window Titles]\r\n"
    "window00=Main Panel\r\n"
    "window01=Radio Stack\r\n"
    "\r\n"
    "[Window00]\r\n"
    "k=a\r\n"
    "\r\n"
    "[Window01]\r\n"
    "k=b\r\n";
constexpr const char* kInstalled =
    "[Window Titles]\r\n"
    "window00=Main Panel\r\n"
    "window01=Radio Stack\r\n"
    "window02=Clock\r\n"
    "\r\n"
    "[Window00]\r\n"
    "k=a\r\n"
    "\r\n"
    "[Window01]\r\n"
    "k=b\r\n"
    "\r\n"
    "[Window02]\r\n"
    "//Clock\r\n"
    "ident=CLOCK\r\n"
    "visible=0\r\n";
constexpr const char* kRemoved =
    "[Window Titles]\r\n"
    "window00=Main Panel\r\n"
    "window01=Radio Stack\r\n"
    "\r\n"
    "[Window00]\r\n"
    "k=a\r\n"
    "\r\n"
    "[Window01]\r\n"
    "k=b\r\n"
    "\r\n";
constexpr const char* kNoSection = "[Window00]\r\nk=a\r\n";

struct CliResult {
  int code;
  std::string out;
  std::string err;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Sorted, and with the platform's separator in place of each "/".
std::vector<std::string> sorted(std::vector<std::string> v) {
  for (std::string& line : v) line = native_path(line);
  std::sort(v.begin(), v.end());
  return v;
}

// A host main folder as the current folder: tivak.cfg and a small aircraft
// tree with one panel file installed, one not, one nested below it in an
// upper-case PANEL.CFG, and one without a window titles section.
class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    host_.write("tivak.cfg", kWindowFile);
    host_.write("aircraft/alpha/panel.cfg", kInstalled);
    host_.write("aircraft/bravo/panel.cfg", kPanel);
    host_.write("aircraft/bravo/old/PANEL.CFG", kPanel);
    host_.write("aircraft/charlie/panel.cfg", kNoSection);
    host_.write("aircraft/charlie/model/model.cfg", "[models]\r\nnormal=charlie\r\n");
  }

  CliResult run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = run_cli(args, out, err, platform::native_file_system());
    return {code, out.str(), err.str()};
  }

  std::string read(const std::string& relative) const { return host_.read(relative); }

  TempDir host_;
  CurrentFolder here_{host_.path()};
};

// --- The list ------------------------------------------------------------------------------------

TEST_F(CliTest, ListMarksEntriesByTheTitleInForce) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool window_file;
    std::vector<std::string> expected;  // sorted
    std::string err;                    // why nothing is marked, when no title is in force
  };
  const std::vector<Case> cases = {
      {"title from tivak.cfg", {"list"}, true, {"  aircraft/bravo", "  aircraft/bravo/old", "# aircraft/alpha"}, ""},
      {"--title, the whole title in another case",
       {"list", "--title", "radio stack"},
       true,
       {"# aircraft/alpha", "# aircraft/bravo", "# aircraft/bravo/old"},
       ""},
      {"--title that only begins a title",
       {"list", "--title", "Radio"},
       true,
       {"  aircraft/alpha", "  aircraft/bravo", "  aircraft/bravo/old"},
       ""},
      {"--title=, installed nowhere",
       {"list", "--title=Altimeter"},
       true,
       {"  aircraft/alpha", "  aircraft/bravo", "  aircraft/bravo/old"},
       ""},
      {"--window without a title line",
       {"list", "--window", "aircraft/charlie/panel.cfg"},
       true,
       {"  aircraft/alpha", "  aircraft/bravo", "  aircraft/bravo/old"},
       "sembrix-cli: window file " + native_path("aircraft/charlie/panel.cfg") +
           ": no title on its first line (//TITLE); no window is marked installed\n"},
      {"no tivak.cfg",
       {"list"},
       false,
       {"  aircraft/alpha", "  aircraft/bravo", "  aircraft/bravo/old"},
       "sembrix-cli: no window file tivak.cfg here: write one (see the manual) or name one with --window; no window "
       "is marked installed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.window_file) std::remove("tivak.cfg");
    const CliResult r = run(c.args);
    EXPECT_EQ(r.code, 0);
    if (c.err.find("no window is marked") != std::string::npos || c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    } else {
      // The system's reason, in its own words, then what that means.
      EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
      EXPECT_NE(r.err.find("; no window is marked installed\n"), std::string::npos) << r.err;
      EXPECT_GT(r.err.size(), c.err.size() + 33) << r.err;
    }
    EXPECT_EQ(sorted(lines(r.out)), sorted(c.expected));
  }
}

TEST_F(CliTest, ListKeepsTheScanOrder) {
  std::vector<std::string> scanned;
  panelcfg::find_panels(platform::native_file_system(), "aircraft", "Clock",
                        [&scanned](std::string entry) { scanned.push_back(entry); });
  ASSERT_EQ(scanned.size(), 3u);
  EXPECT_EQ(lines(run({"list"}).out), scanned);
}

// Outside a host there is nothing to search: said on standard error; a list
// is still a list (empty), a change of --all has done nothing asked of it.
TEST_F(CliTest, NoScanRootSaysSo) {
  const TempDir empty;
  empty.write("tivak.cfg", kWindowFile);
  empty.write("Airplanes/c172/panel.cfg", kPanel);
  const CurrentFolder there(empty.path());
  const std::string said =
      "sembrix-cli: no \"aircraft\" or \"SimObjects\" folder here; run it from the host's main folder\n";
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {{{"list"}, 0}, {{"install", "--all"}, 1}, {{"remove", "--all"}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const CliResult r = run(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, said);
  }
  EXPECT_EQ(empty.read("Airplanes/c172/panel.cfg"), kPanel);
}

// A host whose aircraft live below SimObjects (its Airplanes and Rotorcraft
// folders), or below both roots: every one is listed, aircraft's first, each
// folder's entries in Windows' order whatever the order on disk, and
// sembrix-cli takes folders below either root.
TEST_F(CliTest, ListsAndChangesBelowEveryScanRoot) {
  const std::vector<std::string> simobjects = {
      "  SimObjects/Airplanes/beech Baron/panel", "  SimObjects/Airplanes/C172/panel",
      "  SimObjects/Airplanes/c208/panel",        "  SimObjects/Airplanes/C_310/panel",
      "  SimObjects/Airplanes/Extra/panel",       "  SimObjects/Rotorcraft/r22/panel",
      "  SimObjects/Rotorcraft/R44/panel"};
  for (const bool with_aircraft : {false, true}) {
    SCOPED_TRACE(with_aircraft ? "both roots" : "SimObjects alone");
    const TempDir host;
    host.write("tivak.cfg", kWindowFile);
    // Written out of order: the file system's own order does not count.
    for (auto it = simobjects.rbegin(); it != simobjects.rend(); ++it) host.write(it->substr(2) + "/panel.cfg", kPanel);
    host.write("SimObjects/Airplanes/C172/model/model.cfg", "x");
    if (with_aircraft) host.write("aircraft/trainer/panel.cfg", kPanel);
    const CurrentFolder there(host.path());

    std::vector<std::string> expected;
    if (with_aircraft) expected.push_back("  aircraft/trainer");
    expected.insert(expected.end(), simobjects.begin(), simobjects.end());
    for (std::string& entry : expected) entry = native_path(entry);
    CliResult r = run({"list"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lines(r.out), expected);

    r = run({"install", "SimObjects/Rotorcraft/R44/panel"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, native_path("installed SimObjects/Rotorcraft/R44/panel\n"));
    EXPECT_EQ(host.read("SimObjects/Rotorcraft/R44/panel/panel.cfg"), kInstalled);
    r = run({"install", "--all"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(lines(r.out).size(), expected.size() - 1);
    r = run({"remove", "--all"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(lines(r.out).size(), expected.size());
    EXPECT_EQ(host.read("SimObjects/Airplanes/beech Baron/panel/panel.cfg"), kRemoved);
  }
}

// A host copied from Windows, where names ignore letter case: its Aircraft
// folder, TIVAK.CFG and Panel.CFG are found, and so are the folders and the
// window file the user names in another case; the answers name the folders
// as they are on disk.
TEST_F(CliTest, FindsTheHostsNamesWhateverTheirCase) {
  const TempDir host;
  host.write("TIVAK.CFG", kWindowFile);
  host.write("Aircraft/Trainer/Panel.CFG", kPanel);
  host.write("Aircraft/Jet/panel.cfg", kInstalled);
  host.write("Aircraft/\xC3\x89lan/panel/panel.cfg", kPanel);
  host.write("Gauges/Compass.cfg", "//Compass\r\nk=c\r\n");
  const CurrentFolder there(host.path());

  CliResult r = run({"list"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{native_path("# Aircraft/Jet"), native_path("  Aircraft/Trainer"),
                                                    native_path("  Aircraft/\xC3\x89lan/panel")}));

  r = run({"install", "aircraft/trainer", "aircraft/\xC3\xA9LAN/Panel/"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, native_path("installed Aircraft/Trainer\ninstalled Aircraft/\xC3\x89lan/panel\n"));
  EXPECT_EQ(host.read("Aircraft/Trainer/panel.cfg"), kInstalled);

  r = run({"install", "--window", "gauges/compass.CFG", "AIRCRAFT/JET"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, native_path("installed Aircraft/Jet\n"));
  EXPECT_NE(host.read("Aircraft/Jet/panel.cfg").find("window03=Compass\r\n"), std::string::npos);
}

// --- Install and remove --------------------------------------------------------------------------

TEST_F(CliTest, InstallThenRemoveGivesTheExactBytes) {
  // The same round trip on a lower-case and an upper-case file name; the
  // rewritten file is always panel.cfg.
  for (const char* name : {"panel.cfg", "PANEL.CFG"}) {
    SCOPED_TRACE(name);
    const TempDir other;
    other.write("tivak.cfg", kWindowFile);
    other.write(std::string("aircraft/delta/") + name, kPanel);
    const CurrentFolder there(other.path());

    CliResult r = run({"install", "aircraft/delta/"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, native_path("installed aircraft/delta\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(other.read("aircraft/delta/panel.cfg"), kInstalled);
    EXPECT_EQ(lines(run({"list"}).out), std::vector<std::string>{native_path("# aircraft/delta")});

    r = run({"remove", "aircraft/delta"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, native_path("removed aircraft/delta\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(other.read("aircraft/delta/panel.cfg"), kRemoved);
    if (!sembrix::testing::running_under_wine()) {  // Wine keeps a replaced file's old letter case
      EXPECT_EQ(sembrix::testing::names_in(other.at("aircraft/delta")), std::vector<std::string>{"panel.cfg"});
    }
    EXPECT_FALSE(other.exists("tivak.tmp"));
  }
}

TEST_F(CliTest, InstallUsesTheGivenTitleAndWindowFile) {
  host_.write("gauges/compass.cfg", "//Compass\r\nident=COMPASS\r\n");
  // Blanks at the title's ends are dropped, or the window could not be found again.
  const CliResult r = run({"install", "--title", " Wet Compass\t", "--window", "gauges/compass.cfg", "aircraft/bravo"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, native_path("installed aircraft/bravo\n"));
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"),
            "[Window Titles]\r\n"
            "window00=Main Panel\r\n"
            "window01=Radio Stack\r\n"
            "window02=Wet Compass\r\n"
            "\r\n"
            "[Window00]\r\n"
            "k=a\r\n"
            "\r\n"
            "[Window01]\r\n"
            "k=b\r\n"
            "\r\n"
            "[Window02]\r\n"
            "//Compass\r\n"
            "ident=COMPASS\r\n");
}

TEST_F(CliTest, AllTakesOnlyTheEntriesThatNeedTheChange) {
  CliResult r = run({"install", "--all"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(sorted(lines(r.out)), sorted({"installed aircraft/bravo", "installed aircraft/bravo/old"}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read("aircraft/alpha/panel.cfg"), kInstalled);
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kInstalled);
  EXPECT_EQ(read("aircraft/bravo/old/panel.cfg"), kInstalled);
  EXPECT_EQ(read("aircraft/charlie/panel.cfg"), kNoSection);

  r = run({"install", "--all"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");

  r = run({"remove", "--all"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(sorted(lines(r.out)),
            sorted({"removed aircraft/alpha", "removed aircraft/bravo", "removed aircraft/bravo/old"}));
  for (const char* path : {"aircraft/alpha/panel.cfg", "aircraft/bravo/panel.cfg", "aircraft/bravo/old/panel.cfg"})
    EXPECT_EQ(read(path), kRemoved) << path;
}

TEST_F(CliTest, FoldersThatNeedNothingAreSkipped) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  const std::vector<Case> cases = {
      {{"install", "aircraft/alpha"}, "skipped aircraft/alpha: already installed\n"},
      // Either separator, on every platform; the list's own one in the answer.
      {{"install", "aircraft\\alpha\\"}, "skipped aircraft/alpha: already installed\n"},
      {{"remove", "aircraft/bravo\\old"}, "skipped aircraft/bravo/old: not installed\n"},
      {{"remove", "aircraft/bravo"}, "skipped aircraft/bravo: not installed\n"},
      {{"remove", "--title", "Radio Stack", "--force", "aircraft/bravo", "aircraft/bravo"},
       "removed aircraft/bravo\nskipped aircraft/bravo: not installed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const std::string before = read("aircraft/alpha/panel.cfg");
    const CliResult r = run(c.args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, native_path(c.out));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read("aircraft/alpha/panel.cfg"), before);
  }
}

// A window is the window of the title by its whole title, the blanks
// around "=" aside; remove takes out only one installed from a window file,
// and an aircraft's own window of the title stays unless --force.
TEST_F(CliTest, WholeTitlesAndTheAircraftsOwnWindows) {
  const std::string bonanza =
      pt::join_lines({"[Window Titles]", "Window00=Main Panel", "Window01=GPS500", "Window02=GPSXv8", "", "[Window00]",
                      "m", "", "[Window01]", "g5", "", "[Window02]", "gx", ""});
  const std::string cessna =
      pt::join_lines({"[Window Titles]", "Window00 = Main Panel", "Window01 = Radio Stack", "Window02 = GPS", "",
                      "[Window00]", "m", "", "[Window01]", "r", "", "[Window02]", "file=gps.bmp", ""});
  host_.write("tivak.cfg", "//GPS\r\nident=GPS\r\n");
  host_.write("aircraft/bonanza/panel.cfg", bonanza);
  host_.write("aircraft/cessna/panel.cfg", cessna);
  auto listed = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "list");
    std::vector<std::string> marked;
    for (const std::string& line : lines(run(args).out)) {
      if (line.find("bonanza") != std::string::npos || line.find("cessna") != std::string::npos) marked.push_back(line);
    }
    return sorted(marked);
  };
  EXPECT_EQ(listed({}), sorted({"  aircraft/bonanza", "# aircraft/cessna"}));
  EXPECT_EQ(listed({"--title", "radio stack"}), sorted({"  aircraft/bonanza", "# aircraft/cessna"}));
  EXPECT_EQ(listed({"--title", "Radio"}), sorted({"  aircraft/bonanza", "  aircraft/cessna"}));
  EXPECT_EQ(listed({"--title", "m"}), sorted({"  aircraft/bonanza", "  aircraft/cessna"}));

  // GPS is neither GPS500 nor GPSXv8; the Cessna's own GPS is named.
  CliResult r = run({"install", "aircraft/bonanza", "aircraft/cessna"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, native_path("installed aircraft/bonanza\nskipped aircraft/cessna: has a window 'GPS' of its own\n"));
  EXPECT_EQ(read("aircraft/cessna/panel.cfg"), cessna);
  EXPECT_NE(read("aircraft/bonanza/panel.cfg").find("Window02=GPSXv8\r\nwindow03=GPS\r\n"), std::string::npos);

  // Remove takes out the window it installed, and leaves the Cessna's own.
  r = run({"remove", "--all"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, native_path("removed aircraft/bonanza\n"));
  EXPECT_EQ(r.err, native_path("sembrix-cli: aircraft/cessna: window02 'GPS' is not one installed from a window "
                               "file; left as it is\n"));
  EXPECT_EQ(read("aircraft/bonanza/panel.cfg"), bonanza);
  EXPECT_EQ(read("aircraft/cessna/panel.cfg"), cessna);
  r = run({"remove", "--dry-run", "aircraft/cessna"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");

  // Radio goes in beside Radio Stack and comes out alone.
  r = run({"install", "--title", "Radio", "aircraft/cessna"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(read("aircraft/cessna/panel.cfg").find("Window02 = GPS\r\nwindow03=Radio\r\n"), std::string::npos);
  r = run({"remove", "--title", "Radio", "aircraft/cessna"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read("aircraft/cessna/panel.cfg"), cessna);

  // --force takes the own window too; the spaced entries keep their blanks.
  r = run({"remove", "--force", "--all"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, native_path("removed aircraft/cessna\n"));
  EXPECT_EQ(read("aircraft/cessna/panel.cfg"),
            pt::join_lines({"[Window Titles]", "Window00 = Main Panel", "Window01 = Radio Stack", "", "[Window00]", "m",
                            "", "[Window01]", "r", ""}));
}

// Aircraft that use another's panel: listed with it and its mark; it is
// changed once, however many of them are named or listed, and never the
// aliasing files; one whose panel cannot be used is never written.
TEST_F(CliTest, AliasPanelsChangeThePanelTheyUseOnce) {
  const std::string alias_to_bravo = "[fltsim]\r\nalias=bravo\r\n";
  host_.write("aircraft/cub/panel.cfg", alias_to_bravo);
  host_.write("aircraft/j3/panel.cfg", "[FLTSIM]\r\nAlias = BRAVO\r\n");
  host_.write("aircraft/chain/panel.cfg", "[fltsim]\r\nalias=cub\r\n");
  host_.write("aircraft/lost/panel.cfg", "[fltsim]\r\nalias=gone\\panel\r\n");
  const std::string bravo = native_path("aircraft/bravo");
  const std::string shared = " (shared with " + native_path("aircraft/cub") + ", " + native_path("aircraft/j3") + ")";
  // The alias as written, printed: a backslash is doubled where it
  // separates no folders.
  const bool windows = platform::kPathSeparator == '\\';
  const std::string gone = windows ? "gone\\panel" : "gone\\\\panel";
  const std::string gone_json = windows ? "gone\\\\panel" : "gone\\\\\\\\panel";
  const std::string chain_reason = native_path("aircraft/cub") + " is an alias in turn, which the host does not follow";

  const CliResult listed = run({"list"});
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(lines(listed.out), (std::vector<std::string>{
                                   "# " + native_path("aircraft/alpha"),
                                   "  " + native_path("aircraft/bravo/old"),
                                   "  " + bravo,
                                   "  " + native_path("aircraft/chain") + " -> (" + chain_reason + ")",
                                   "  " + native_path("aircraft/cub") + " -> " + bravo,
                                   "  " + native_path("aircraft/j3") + " -> " + bravo,
                                   "  " + native_path("aircraft/lost") + " -> (no panel file at " + gone + ")",
                               }));
  // A folder as a JSON string holds it (a backslash escaped).
  auto in_json = [](const char* folder) {
    std::string escaped;
    for (const char c : native_path(folder)) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
  };
  const std::string json = run({"list", "--json"}).out;
  EXPECT_NE(json.find("{\"folder\":\"" + in_json("aircraft/cub") +
                      "\",\"installed\":false,\"aircraft\":[],\"used\":true,\"sharing\":[],\"alias\":{\"target\":\"" +
                      in_json("aircraft/bravo") + "\",\"reason\":null}}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"folder\":\"" + in_json("aircraft/lost") +
                      "\",\"installed\":false,\"aircraft\":[],\"used\":true,\"sharing\":[],\"alias\":{\"target\":null,"
                      "\"reason\":\"no panel file at " +
                      gone_json + "\"}}"),
            std::string::npos)
      << json;

  // Named: the aliases and their target give one change.
  const CliResult named = run({"install", "aircraft/cub", "aircraft/j3/", "aircraft/bravo"});
  EXPECT_EQ(named.code, 0) << named.err;
  EXPECT_EQ(named.out, "installed " + bravo + shared + "\n");
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kInstalled);
  EXPECT_EQ(read("aircraft/cub/panel.cfg"), alias_to_bravo);
  EXPECT_EQ(lines(run({"list"}).out)[4], "# " + native_path("aircraft/cub") + " -> " + bravo);

  // --all: the panel once; an alias whose panel cannot be used passed by.
  const CliResult removed = run({"remove", "--all"});
  EXPECT_EQ(removed.code, 0) << removed.err;
  EXPECT_EQ(removed.out, "removed " + native_path("aircraft/alpha") + "\nremoved " + bravo + shared + "\n");
  const CliResult installed = run({"install", "--all"});
  EXPECT_EQ(installed.code, 0) << installed.err;
  EXPECT_EQ(lines(installed.out), (std::vector<std::string>{
                                      "installed " + native_path("aircraft/alpha"),
                                      "installed " + native_path("aircraft/bravo/old"),
                                      "installed " + bravo + shared,
                                      "skipped " + native_path("aircraft/chain") + ": " + chain_reason,
                                      "skipped " + native_path("aircraft/lost") + ": no panel file at " + gone,
                                  }));

  // Named, one that cannot be used fails and nothing is written.
  const CliResult lost = run({"remove", "aircraft/lost", "aircraft/chain"});
  EXPECT_EQ(lost.code, 1);
  EXPECT_EQ(lost.out, "");
  EXPECT_EQ(lost.err, "sembrix-cli: " + native_path("aircraft/lost") + ": no panel file at " + gone +
                          "\nsembrix-cli: " + native_path("aircraft/chain") + ": " + chain_reason + "\n");
  EXPECT_EQ(read("aircraft/lost/panel.cfg"), "[fltsim]\r\nalias=gone\\panel\r\n");
  EXPECT_EQ(read("aircraft/chain/panel.cfg"), "[fltsim]\r\nalias=cub\r\n");
}

// The hosts show windows from 00 upwards up to 63 and up to the first missing
// number: the window is installed all the same, and the line says why it may
// not show.
TEST_F(CliTest, InstallSaysWhereTheHostMayNotShowTheWindow) {
  auto panel = [](const std::vector<int>& numbers) {
    std::string text = "[Window Titles]\r\n";
    for (int n : numbers) text += "window" + panelcfg::two_digits(n) + "=W\r\n";
    return text;
  };
  std::vector<int> to_63;
  for (int n = 0; n <= 63; ++n) to_63.push_back(n);
  host_.write("aircraft/gap/panel.cfg", panel({0, 1, 2, 3, 4, 19, 20}));
  host_.write("aircraft/full/panel.cfg", panel(to_63));
  host_.write("aircraft/fine/panel.cfg", panel({0, 1}));
  const CliResult r = run({"install", "aircraft/gap", "aircraft/full", "aircraft/fine"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, native_path("installed aircraft/gap (window21: after a gap at 05, the host may not show it)\n"
                               "installed aircraft/full (window64: past 63, the host may not show it)\n"
                               "installed aircraft/fine\n"));
  EXPECT_NE(read("aircraft/gap/panel.cfg").find("window21=Clock\r\n"), std::string::npos);
}

#if defined(_WIN32)
// The windows a host makes of a panel file, read as the hosts read them,
// through the Windows profile API: the title of Window00, Window01 and so
// on until a title is missing or past 63.
std::vector<std::string> host_windows(const std::string& file) {
  // A fresh name for each reading: the profile API keeps files it read.
  static int readings = 0;
  const std::string copy = file + ".reading" + std::to_string(++readings) + ".ini";
  std::filesystem::copy_file(std::filesystem::u8path(file), std::filesystem::u8path(copy));
  const std::wstring path = std::filesystem::absolute(std::filesystem::u8path(copy)).wstring();
  std::vector<std::string> windows;
  for (int n = 0; n <= 63; ++n) {
    const std::wstring key = L"Window" + std::to_wstring(n / 10) + std::to_wstring(n % 10);
    wchar_t title[256] = {};
    if (GetPrivateProfileStringW(L"Window Titles", key.c_str(), L"", title, 256, path.c_str()) == 0) break;
    windows.push_back(std::filesystem::path(title).u8string());
  }
  std::filesystem::remove(std::filesystem::u8path(copy));
  return windows;
}
#endif

// Real-shaped panel files read through the Windows profile API before and
// after: one more window, of the new title, where install gave no notice;
// the same windows after removal.
TEST_F(CliTest, TheHostsSeeTheNewWindowWhereNoNoticeWasGiven) {
#if !defined(_WIN32)
  GTEST_SKIP() << "the Windows profile API is read in the Windows suite";
#else
  auto numbered = [](int last, const std::vector<std::string>& more) {
    std::vector<std::string> lines = {"// a published aircraft's panel", "[Window Titles]"};
    for (int n = 0; n <= last; ++n)
      lines.push_back("Window" + panelcfg::two_digits(n) + "=Window " + std::to_string(n));
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  const struct {
    const char* what;
    std::vector<std::string> lines;
    bool notice;
  } cases[] = {
      {"a Cessna-like panel: 00 to 17 and a section 18 without a title",
       numbered(17, {"", "[Window00]", "file=a.bmp", "", "[Window18]", "file=b.bmp", "", "[Views]", "v=1"}), true},
      {"a Bonanza-like panel",
       {"[Window Titles]", "Window00=Main Panel", "Window01=GPS500", "Window02=GPSXv8", "", "[Window00]", "m", "",
        "[Window01]", "g", "", "[Window02]", "x", "", "[Vcockpit01]", "v"},
       false},
      {"blanks around =",
       {"[Window Titles]", "Window00 = WX Advantage Radar", "Window01 = Radio Stack", "", "[Window00]", "w", "",
        "[Window01]", "r"},
       false},
      {"a gap in the titles", numbered(4, {"Window19=Late", "Window20=Later", "", "[Window19]", "l"}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = pt::join_lines(c.lines);
    host_.write("aircraft/real/panel.cfg", original);
    const std::vector<std::string> before = host_windows("aircraft/real/panel.cfg");
    ASSERT_FALSE(before.empty());

    CliResult r = run({"install", "aircraft/real"});
    ASSERT_EQ(r.code, 0) << r.err;
    const bool noticed = r.out.find("the host may not show it") != std::string::npos;
    EXPECT_EQ(noticed, c.notice) << r.out;
    std::vector<std::string> expected = before;
    if (!noticed) expected.push_back("Clock");
    EXPECT_EQ(host_windows("aircraft/real/panel.cfg"), expected);

    r = run({"remove", "aircraft/real"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(host_windows("aircraft/real/panel.cfg"), before);
    ASSERT_EQ(std::remove("aircraft/real/panel.cfg"), 0);
  }
#endif
}

// install and remove keep what they replace; undo puts back the last run
// not yet undone, its files byte for byte and the upper-case name it found,
// then the run before; a file changed since is left with the reason and
// exit 1; --list names the runs; --no-journal keeps nothing.
TEST_F(CliTest, UndoPutsBackTheLastRunThenTheOneBefore) {
  const std::vector<std::string> files = {"aircraft/alpha/panel.cfg", "aircraft/bravo/panel.cfg",
                                          "aircraft/bravo/old/PANEL.CFG"};
  auto contents = [&] {
    std::vector<std::string> now;
    for (const std::string& file : files) now.push_back(host_.exists(file) ? read(file) : "(none)");
    return now;
  };
  const std::vector<std::string> before = contents();
  ASSERT_EQ(run({"install", "--all"}).code, 0);
  const std::vector<std::string> installed = contents();
  ASSERT_EQ(run({"remove", "--all"}).code, 0);
  const CliResult listed = run({"undo", "--list"});
  EXPECT_EQ(listed.code, 0);
  ASSERT_EQ(lines(listed.out).size(), 2u) << listed.out;
  EXPECT_NE(lines(listed.out)[0].find("  install  2 files"), std::string::npos) << listed.out;
  EXPECT_NE(lines(listed.out)[1].find("  remove  3 files"), std::string::npos) << listed.out;
  const CliResult first = run({"undo"});
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(lines(first.out)[0].rfind("undo of run 2 (remove, ", 0), 0u) << first.out;
  EXPECT_EQ(contents(), installed);
  EXPECT_EQ(run({"undo"}).code, 0);
  EXPECT_EQ(contents(), before);
  const CliResult none = run({"undo"});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.err, "sembrix-cli: nothing to undo (no run in tivak.journal)\n");

  ASSERT_EQ(run({"install", "--all"}).code, 0);
  host_.write("aircraft/bravo/panel.cfg", "edited");
  const CliResult changed = run({"undo", "--json"});
  EXPECT_EQ(changed.code, 1);
  EXPECT_NE(changed.out.find("\"result\":\"left\",\"reason\":\"changed since that run; left as it is\""),
            std::string::npos)
      << changed.out;
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), "edited");
  EXPECT_EQ(read("aircraft/bravo/old/PANEL.CFG"), before[2]);

  ASSERT_EQ(run({"remove", "--all", "--no-journal"}).code, 0);
  EXPECT_EQ(lines(run({"undo", "--list"}).out).size(), 3u);
  EXPECT_EQ(run({"list", "--no-journal"}).code, 2);
}

// --- Window files with blocks -------------------------------------------------------------------

#if defined(_WIN32)
// One line's value as the hosts read it, through the Windows profile API;
// empty where the section holds no such name.
std::string host_value(const std::string& file, const std::string& section, const std::string& name) {
  static int readings = 0;
  const std::string copy = file + ".value" + std::to_string(++readings) + ".ini";
  std::filesystem::copy_file(std::filesystem::u8path(file), std::filesystem::u8path(copy));
  const std::wstring path = std::filesystem::absolute(std::filesystem::u8path(copy)).wstring();
  wchar_t value[512] = {};
  GetPrivateProfileStringW(std::filesystem::u8path(section).wstring().c_str(),
                           std::filesystem::u8path(name).wstring().c_str(), L"", value, 512, path.c_str());
  std::filesystem::remove(std::filesystem::u8path(copy));
  return std::filesystem::path(value).u8string();
}
#endif

// A window file's blocks as the hosts read them: after the install each
// added line under its section with its new number, the aircraft's own as
// they were; after the removal none of the added lines.
TEST_F(CliTest, TheHostsReadEachAddedLineUnderItsSectionWithItsNumber) {
#if !defined(_WIN32)
  GTEST_SKIP() << "the Windows profile API is read in the Windows suite";
#else
  host_.write("aircraft/real/panel.cfg", pt::join_lines({"[Window Titles]", "Window00=Main Panel", "", "[Window00]",
                                                         "gauge00=main!speed, 0,0", "gauge01=main!height, 100,0", "",
                                                         "//----", "[VCockpit01]", "gauge00=vc!clock, 0,0", ""}));
  host_.write("tug.cfg", pt::join_lines({"//Tug", "+[Window00]", "gauge**=tug!icon, 1,1", "gauge**=tug!light, 2,2",
                                         "+[VCockpit01]", "gauge**=tug!sound, 0,0,1,1"}));
  const std::string file = "aircraft/real/panel.cfg";
  const struct {
    const char* section;
    const char* name;
    const char* own;    // the aircraft's own value, kept
    const char* added;  // the value the install adds
  } lines[] = {
      {"Window00", "gauge00", "main!speed, 0,0", ""}, {"Window00", "gauge01", "main!height, 100,0", ""},
      {"Window00", "gauge02", "", "tug!icon, 1,1"},   {"Window00", "gauge03", "", "tug!light, 2,2"},
      {"VCockpit01", "gauge00", "vc!clock, 0,0", ""}, {"VCockpit01", "gauge01", "", "tug!sound, 0,0,1,1"},
  };
  CliResult r = run({"install", "--window", "tug.cfg", "aircraft/real"});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const auto& l : lines) {
    EXPECT_EQ(host_value(file, l.section, l.name), std::string(l.own) + l.added) << l.section << " " << l.name;
  }
  r = run({"remove", "--window", "tug.cfg", "aircraft/real"});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const auto& l : lines) EXPECT_EQ(host_value(file, l.section, l.name), l.own) << l.section << " " << l.name;
#endif
}

// A window file with blocks: the engine's notices in the lines, in the
// JSON document and in the dry run; the gauge looked for in the panel folder
// the host reads, an alias panel's too; removed, the bytes as before.
TEST_F(CliTest, TheNoticesOfAWindowFileWithBlocksAreToldInEveryAnswer) {
  host_.write("tug.cfg", "//Tug\r\n+[Window00]\r\ngauge**=tug!icon, 1,1\r\n+[VCockpit01]\r\nk=1\r\n");
  host_.write("aircraft/bravo/tug.gau", "g");
  host_.write("aircraft/cub/panel.cfg", "[fltsim]\r\nalias=bravo\r\n");
  const std::string no_vc = "no [VCockpit01]: its lines were not added";
  const std::string no_gauge =
      "gauge tug!icon: no tug.gau, tug.dll, tug.cab or tug folder in the panel folder or in Gauges: the window shows "
      "empty";
  const std::string bravo = native_path("aircraft/bravo"), old = native_path("aircraft/bravo/old");
  const std::string shared = "shared with " + native_path("aircraft/cub");

  CliResult r = run({"install", "--window", "tug.cfg", "--dry-run", "aircraft/cub", "aircraft/bravo/old"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "notice " + bravo + ": " + shared + "\nnotice " + bravo + ": " + no_vc + "\nnotice " + old + ": " +
                       no_vc + "\nnotice " + old + ": " + no_gauge + "\n");
  EXPECT_NE(r.out.find("+gauge00=tug!icon, 1,1\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kPanel);

  r = run({"install", "--window", "tug.cfg", "aircraft/cub", "aircraft/bravo/old"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "installed " + bravo + " (" + shared + "; " + no_vc + ")\ninstalled " + old + " (" + no_vc + "; " +
                       no_gauge + ")\n");
  EXPECT_NE(read("aircraft/bravo/panel.cfg").find("[Window00]\r\nk=a\r\ngauge00=tug!icon, 1,1\r\n\r\n[Window01]"),
            std::string::npos);
  r = run({"remove", "--window", "tug.cfg", "aircraft/bravo", "aircraft/bravo/old"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kRemoved);

  r = run({"install", "--window", "tug.cfg", "--json", "aircraft/bravo/old"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\"result\":\"installed\",\"reasons\":[],\"notices\":[\"" + no_vc + "\",\"" + no_gauge + "\"]"),
            std::string::npos)
      << r.out;
}

// --- Refusals and failures -----------------------------------------------------------------------

// A window file line that would start a section in the panel file: nothing
// is written, and the reason names the line.
TEST_F(CliTest, AWindowFileWithASectionHeaderIsRefused) {
  for (const char* header : {"[Window00]", "  [Window Titles]"}) {
    SCOPED_TRACE(header);
    host_.write("tivak.cfg", std::string("//Clock\r\nident=CLOCK\r\n") + header + "\r\nk=1\r\n");
    for (const bool dry : {false, true}) {
      std::vector<std::string> args = {"install", "aircraft/bravo"};
      if (dry) args.push_back("--dry-run");
      const CliResult r = run(args);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err,
                native_path("sembrix-cli: aircraft/bravo: window file tivak.cfg holds a section header at line 3\n"));
      EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kPanel);
      EXPECT_FALSE(host_.exists("tivak.tmp"));
    }
  }
}

TEST_F(CliTest, FailuresAreReportedAndLeaveTheFileAlone) {
  struct Case {
    std::vector<std::string> args;
    const char* err_prefix;  // the line after it is the reason
    const char* reason;      // nullptr: the system's text, not checked
  };
  const std::vector<Case> cases = {
      {{"install", "aircraft/charlie"}, "sembrix-cli: aircraft/charlie: ", "no window titles section"},
      {{"remove", "aircraft/zulu"}, "sembrix-cli: aircraft/zulu: ", "no such folder"},
      {{"install", "aircraft/bravo"}, "sembrix-cli: aircraft/bravo: ", "panel.cfg is read-only"},
      {{"remove", "--title", "Radio Stack", "aircraft/bravo"},
       "sembrix-cli: aircraft/bravo: ",
       "panel.cfg is read-only"},
      {{"install", "--dry-run", "aircraft/bravo"}, "sembrix-cli: aircraft/bravo: ", "panel.cfg is read-only"},
  };
  set_read_only("aircraft/bravo/panel.cfg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const CliResult r = run(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind(native_path(c.err_prefix), 0), 0u) << r.err;
    const std::string reason = lines(r.err)[0].substr(std::string(c.err_prefix).size());
    if (c.reason != nullptr) {
      EXPECT_EQ(reason, c.reason);
    } else {
      EXPECT_FALSE(reason.empty());
    }
  }
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kPanel);
  EXPECT_EQ(read("aircraft/charlie/panel.cfg"), kNoSection);

  // A reason about another file than the panel file names that file.
  host_.make_folder("aircraft/bravo/old/.panel.cfg.new");
  const CliResult r = run({"install", "aircraft/bravo/old"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, native_path("sembrix-cli: aircraft/bravo/old: ") +
                       "the staging name .panel.cfg.new is taken by a folder\n");
  EXPECT_EQ(read("aircraft/bravo/old/PANEL.CFG"), kPanel);
}

TEST_F(CliTest, OneFailureDoesNotStopTheOtherFolders) {
  set_read_only("aircraft/bravo/panel.cfg");
  const CliResult r = run({"install", "aircraft/bravo", "aircraft/bravo/old"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, native_path("installed aircraft/bravo/old\n"));
  EXPECT_EQ(r.err.rfind(native_path("sembrix-cli: aircraft/bravo: "), 0), 0u) << r.err;
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kPanel);
  EXPECT_EQ(read("aircraft/bravo/old/panel.cfg"), kInstalled);
}

// Where only an administrator could have changed a file (Windows, below
// Program Files), the reason says so plainly; every other failure keeps
// the system's reason.
TEST_F(CliTest, ARefusalForLackOfRightsIsSaidPlainly) {
  constexpr platform::ErrorCode kDenied = 4242;  // the code the elevation takes for lack of rights
  struct Case {
    const char* what;
    platform::FsOp op;  // fails at every call
    platform::ErrorCode code;
    std::vector<std::string> args;
    bool plain;
  };
  const std::vector<Case> cases = {
      {"the host folder refused (tivak.tmp)", platform::FsOp::Lock, kDenied, {"install", "aircraft/bravo"}, true},
      {"the panel file refused", platform::FsOp::MayWrite, kDenied, {"remove", "aircraft/alpha"}, true},
      {"another failure", platform::FsOp::Lock, EIO, {"install", "aircraft/bravo"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every call of the kind fails, so the scan and the rewrites may take
    // their workers.
    platform::FaultFileSystem fs(platform::native_file_system(), platform::FaultCalls::AsTarget);
    fs.fail(c.op, 0, c.code);
    const platform::RecordingElevation elevation(kDenied);
    std::ostringstream out, err;
    EXPECT_EQ(run_cli(c.args, out, err, fs, elevation), 1);
    EXPECT_EQ(out.str(), "");
    const std::string plain = "sembrix-cli: " + native_path(c.args[1]) + ": " + platform::kAdministratorReason + "\n";
    EXPECT_EQ(err.str() == plain, c.plain) << err.str();
    EXPECT_NE(err.str().find("sembrix-cli: " + native_path(c.args[1]) + ": "), std::string::npos) << err.str();
  }
  EXPECT_EQ(read("aircraft/alpha/panel.cfg"), kInstalled);
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kPanel);
}

#if !defined(_WIN32)
// A named folder that is a link or no folder at any level below the scan
// root is named so, and nothing anywhere is read or written through it: a
// dangling link or a FIFO deep below "aircraft" once led the rewrite to the
// file system's root.
TEST_F(CliTest, ANamedFolderThatIsALinkOrNoFolderIsRefusedAtItsLevel) {
  TempDir outside;
  outside.write("panel/panel.cfg", kPanel);
  host_.make_folder("aircraft/p2");
  ASSERT_EQ(::symlink("/nowhere/at/all", host_.at("aircraft/p2/panel").c_str()), 0);
  host_.make_folder("aircraft/p3");
  ASSERT_EQ(::mkfifo(host_.at("aircraft/p3/panel").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), host_.at("aircraft/p4").c_str()), 0);
  const struct {
    const char* folder;
    const char* err;
  } cases[] = {
      {"aircraft/p2/panel", "sembrix-cli: aircraft/p2/panel is a link; not followed\n"},
      {"aircraft/p3/panel", "sembrix-cli: aircraft/p3/panel: not a folder\n"},
      {"aircraft/p3/panel/deeper", "sembrix-cli: aircraft/p3/panel: not a folder\n"},
      {"aircraft/p4/panel", "sembrix-cli: aircraft/p4 is a link; not followed\n"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"install", "remove"}) {
      SCOPED_TRACE(std::string(command) + " " + c.folder);
      const CliResult r = run({command, "--title", "Radio", c.folder});
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.err);
    }
  }
  EXPECT_EQ(outside.read("panel/panel.cfg"), kPanel);
  EXPECT_EQ(sembrix::testing::names_in(outside.at("panel")), std::vector<std::string>{"panel.cfg"});
}

// The host's own tivak.cfg is taken as it stands there: as a link (to a file
// another user may not read) it is refused before anything is written; a
// window file the user names is read as named.
TEST_F(CliTest, TheHostsWindowFileIsNeverReadThroughALink) {
  TempDir elsewhere;
  elsewhere.write("secret.cfg", "//Hidden\r\nsecret=1\r\n");
  std::remove("tivak.cfg");
  ASSERT_EQ(::symlink(elsewhere.at("secret.cfg").c_str(), "tivak.cfg"), 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"install", "--all"},
                                               {"install", "aircraft/bravo"},
                                               {"remove", "--all"},
                                               {"install", "--dry-run", "--all"}}) {
    SCOPED_TRACE(args.back());
    const CliResult r = run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sembrix-cli: tivak.cfg is a link; name the file with --window (see sembrix-cli --help)\n");
  }
  const CliResult listed = run({"list"});
  EXPECT_EQ(listed.err.rfind("sembrix-cli: tivak.cfg is a link; name the file with --window", 0), 0u) << listed.err;
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kPanel);

  // Named, the same link is read as named.
  const CliResult named = run({"install", "--window", "tivak.cfg", "aircraft/bravo"});
  EXPECT_EQ(named.code, 0) << named.err;
  EXPECT_NE(read("aircraft/bravo/panel.cfg").find("secret=1"), std::string::npos);
}

#endif

// A folder the scan cannot read is named with the reason, and the run ends
// with status 1: the list, or the change of every panel, is not complete.
TEST_F(CliTest, AFolderTheScanCannotReadIsNamedAndFailsTheRun) {
  constexpr platform::ErrorCode kNoRight = EACCES;
  const std::string line =
      native_path("sembrix-cli: aircraft/alpha: ") + platform::native_file_system().describe(kNoRight) + "\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list"}, {"install", "--all"}, {"remove", "--all"}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    platform::FaultFileSystem faulty(platform::native_file_system());
    // The current folder three times (the window file's name in any case,
    // the host's executable, the scan roots), then "aircraft", then "alpha".
    faulty.fail(platform::FsOp::List, 5, kNoRight);
    std::ostringstream out, err;
    EXPECT_EQ(run_cli(args, out, err, faulty), 1);
    EXPECT_EQ(err.str(), line);
  }
  // With --json the folder is among the document's errors, and standard
  // error stays quiet.
  platform::FaultFileSystem faulty(platform::native_file_system());
  faulty.fail(platform::FsOp::List, 5, kNoRight);
  std::ostringstream out, err;
  EXPECT_EQ(run_cli({"list", "--json"}, out, err, faulty), 1);
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(out.str().find("alpha: " + platform::native_file_system().describe(kNoRight) + "\""), std::string::npos)
      << out.str();
  // Not seen, so not removed; the folders seen were changed all the same.
  EXPECT_EQ(read("aircraft/alpha/panel.cfg"), kInstalled);
}

// --- What is printed: names, JSON, a failed write ------------------------------------------------

// Names are printed with what does not print escaped, on standard output
// and standard error alike: a line end in a folder's name cannot forge a list
// entry, an ESC never reaches the terminal, bytes that are not UTF-8 show as
// octal escapes.
TEST_F(CliTest, NamesThatHoldControlCharactersArePrintedEscaped) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows names hold no control character";
#endif
  const TempDir host;
  host.write("tivak.cfg", kWindowFile);
  host.write("aircraft/p1\n# aircraft/p2/panel.cfg", kPanel);
  host.write("aircraft/t\x1b]0;owned\x07\x1b[2J/panel.cfg", kPanel);
  host.write("aircraft/w\xE2mera\r/panel.cfg", kInstalled);
  host.write("aircraft/x\x1b[31m/panel.cfg", kNoSection);
  const CurrentFolder there(host.path());
  const std::string p1 = "aircraft/p1\\n# aircraft/p2";
  const std::string t = "aircraft/t\\033]0;owned\\a\\033[2J";
  const std::string w = "aircraft/w\\342mera\\r";

  CliResult r = run({"list"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "  " + p1 + "\n  " + t + "\n# " + w + "\n");

  const struct {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"install", "--dry-run", "aircraft/w\xE2mera\r"}, 0, "", "skipped " + w + ": already installed\n"},
      {{"install", "--all"}, 0, "installed " + p1 + "\ninstalled " + t + "\n", ""},
      {{"remove", "aircraft/w\xE2mera\r", "aircraft/x\x1b[31m", "/\x1b[2J"},
       1,
       "removed " + w + "\n",
       "sembrix-cli: aircraft/x\\033[31m: no window titles section\n"
       "sembrix-cli: /\\033[2J is not below aircraft\n"},
      {{"install", "--window", "\x1b[2J"}, 2, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    r = run(c.args);
    EXPECT_EQ(r.code, c.code);
    if (c.code != 2) {
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
  }
  EXPECT_EQ(host.read("aircraft/p1\n# aircraft/p2/panel.cfg"), kInstalled);
  EXPECT_EQ(host.read("aircraft/w\xE2mera\r/panel.cfg"), kRemoved);

  // The document holds them as the lines show them, as valid UTF-8.
  r = run({"list", "--json"});
  EXPECT_NE(r.out.find("\n{\"folder\":\"aircraft/"
                       "w\\\\342mera\\\\r\",\"installed\":false,\"aircraft\":[],\"used\":true,\"sharing\":[]}"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n{\"folder\":\"aircraft/p1\\\\n# "
                       "aircraft/p2\",\"installed\":true,\"aircraft\":[],\"used\":true,\"sharing\":[]}"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(panelcfg::is_utf8(r.out));
  EXPECT_EQ(r.out.find_first_of(std::string("\x1b\r\t\0", 4)), std::string::npos) << r.out;
}

// A panel with a window of the title installed from the window file and one
// of its own: remove takes out the installed one, and --json says the panel
// still holds a window of the title; --force then takes out its own.
TEST_F(CliTest, JsonSaysWhatTheFileHoldsAfterARemoval) {
  host_.write("aircraft/mixed/panel.cfg",
              "[Window Titles]\r\nwindow00=Clock\r\nwindow01=Clock\r\n\r\n"
              "[Window00]\r\nfile=clock.bmp\r\n\r\n[Window01]\r\n//Clock\r\nident=CLOCK\r\n");
  const struct {
    std::vector<std::string> args;
    const char* mixed;  // "installed" of aircraft/mixed
    const char* alpha;
  } cases[] = {
      {{"remove", "--json", "aircraft/mixed", "aircraft/alpha"}, "true", "false"},
      {{"remove", "--json", "--force", "aircraft/mixed"}, "false", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    const CliResult r = run(c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    // The folder as a JSON string holds it: a backslash doubled.
    auto removed = [](const std::string& folder, const char* installed) {
      std::string quoted;
      for (const char ch : native_path(folder)) quoted += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
      return "{\"folder\":\"" + quoted + "\",\"installed\":" + installed +
             ",\"result\":\"removed\",\"reasons\":[],\"notices\":[]}";
    };
    EXPECT_NE(r.out.find(removed("aircraft/mixed", c.mixed)), std::string::npos) << r.out;
    if (c.alpha) {
      EXPECT_NE(r.out.find(removed("aircraft/alpha", c.alpha)), std::string::npos) << r.out;
    }
  }
  const CliResult listed = run({"list"});
  EXPECT_NE(listed.out.find("  " + native_path("aircraft/mixed") + "\n"), std::string::npos) << listed.out;
}

// --json: one document on standard output, for list, install and remove:
// each folder with its mark, its result, its reasons and its notices, and
// the messages not about one folder. Names are printed as in the lines.
TEST_F(CliTest, JsonGivesOneDocument) {
  host_.write("aircraft/gap/panel.cfg", "[Window Titles]\r\nwindow00=A\r\nwindow05=B\r\n");
  const std::string alpha = native_path("aircraft/alpha"), bravo = native_path("aircraft/bravo"),
                    old = native_path("aircraft/bravo/old"), charlie = native_path("aircraft/charlie"),
                    gap = native_path("aircraft/gap");
  auto json = [](const std::string& text) {  // a name as a JSON string holds it
    std::string quoted;
    for (const char c : text) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return quoted;
  };
  // Where no aircraft.cfg names who flies a panel, every panel is used.
  const std::string kUsed = ",\"aircraft\":[],\"used\":true,\"sharing\":[]";
  const struct {
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {{"list", "--json"},
       0,
       "{\"command\":\"list\",\"title\":\"Clock\",\"entries\":[\n"
       "{\"folder\":\"" +
           json(alpha) + "\",\"installed\":true" + kUsed +
           "},\n"
           "{\"folder\":\"" +
           json(old) + "\",\"installed\":false" + kUsed +
           "},\n"
           "{\"folder\":\"" +
           json(bravo) + "\",\"installed\":false" + kUsed +
           "},\n"
           "{\"folder\":\"" +
           json(gap) + "\",\"installed\":false" + kUsed +
           "}],\n"
           "\"errors\":[],\n\"notices\":[]}\n"},
      {{"install", "--json", "aircraft/alpha", "aircraft/charlie", "aircraft/zulu", "aircraft/GAP", "../x"},
       1,
       "{\"command\":\"install\",\"title\":\"Clock\",\"entries\":[\n"
       "{\"folder\":\"" +
           json(alpha) +
           "\",\"installed\":true,\"result\":\"skipped\","
           "\"reasons\":[\"already installed\"],\"notices\":[]},\n"
           "{\"folder\":\"" +
           json(charlie) +
           "\",\"installed\":null,\"result\":\"failed\","
           "\"reasons\":[\"no window titles section\"],\"notices\":[]},\n"
           "{\"folder\":\"" +
           json(native_path("aircraft/zulu")) +
           "\",\"installed\":null,\"result\":\"failed\","
           "\"reasons\":[\"no such folder\"],\"notices\":[]},\n"
           "{\"folder\":\"" +
           json(gap) +
           "\",\"installed\":true,\"result\":\"installed\",\"reasons\":[],"
           "\"notices\":[\"window06: after a gap at 01, the host may not show it\"]},\n"
           "{\"folder\":\"" +
           json(native_path("../x")) +
           "\",\"installed\":null,\"result\":\"failed\","
           "\"reasons\":[\"is not below aircraft\"],\"notices\":[]}],\n"
           "\"errors\":[]}\n"},
      {{"remove", "--all", "--json", "--force", "--title", "Radio Stack"},
       0,
       "{\"command\":\"remove\",\"title\":\"Radio Stack\",\"entries\":[\n"
       "{\"folder\":\"" +
           json(alpha) +
           "\",\"installed\":false,\"result\":\"removed\",\"reasons\":[],\"notices\":[]},\n"
           "{\"folder\":\"" +
           json(old) +
           "\",\"installed\":false,\"result\":\"removed\",\"reasons\":[],\"notices\":[]},\n"
           "{\"folder\":\"" +
           json(bravo) +
           "\",\"installed\":false,\"result\":\"removed\",\"reasons\":[],\"notices\":[]}],\n"
           "\"errors\":[]}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const CliResult r = run(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }

  // What is not about one folder goes into "errors"; a window title that
  // is not UTF-8 is given as Windows-1252 text, as the window shows it.
  host_.write("tivak.cfg", "//C\xE2mera \"\x01\"\r\nk=v\r\n");
  const TempDir empty;
  empty.write("tivak.cfg", kWindowFile);
  const CliResult none = [&] {
    const CurrentFolder there(empty.path());
    return run({"install", "--all", "--json"});
  }();
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out,
            "{\"command\":\"install\",\"title\":\"Clock\",\"entries\":[],\n\"errors\":[\"no \\\"aircraft\\\" or "
            "\\\"SimObjects\\\" folder here; run it from the host's main folder\"]}\n");
  const CliResult listed = run({"list", "--json"});
  EXPECT_EQ(listed.out.rfind("{\"command\":\"list\",\"title\":\"C\xC3\xA2mera \\\"\\u0001\\\"\",", 0), 0u)
      << listed.out;

  // A dry run prints a patch, not a document.
  EXPECT_EQ(run({"install", "--all", "--json", "--dry-run"}).code, 2);
}

// Standard output that takes nothing (a full disk, /dev/full): the run
// ends with exit status 1 and says so, whatever it printed, the changes it
// made standing.
TEST_F(CliTest, AFailedWriteToStandardOutputFailsTheRun) {
  struct Refusing : std::streambuf {
    int overflow(int) override { return traits_type::eof(); }
  };
  const std::vector<std::vector<std::string>> cases = {
      {"list"}, {"list", "--json"}, {"install", "--all"}, {"remove", "--all", "--json"}, {"--help"}, {"--version"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args.back());
    Refusing refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    EXPECT_EQ(run_cli(args, out, err, platform::native_file_system()), 1);
    EXPECT_EQ(err.str(), "sembrix-cli: write error on standard output\n");
  }
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kRemoved);
}

// --- The dry run ---------------------------------------------------------------------------------

// "installed FOLDER (N1; N2)" lines of a real run, as a dry run tells their
// notices: "notice FOLDER: N1", "notice FOLDER: N2".
std::string notices_as_a_dry_run_tells_them(const std::string& real_out) {
  std::string told;
  std::istringstream lines(real_out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t space = line.find(' '), open = line.find(" (");
    if (open == std::string::npos || line.back() != ')') continue;
    const std::string folder = line.substr(space + 1, open - space - 1);
    const std::string notices = line.substr(open + 2, line.size() - open - 3);
    for (std::size_t at = 0; at <= notices.size();) {
      const std::size_t end = std::min(notices.find("; ", at), notices.size());
      told += "notice " + folder + ": " + notices.substr(at, end - at) + "\n";
      at = end + 2;
    }
  }
  return told;
}

// A dry run writes nothing, and its output is a patch: applied by patch to a
// copy of each panel file (the project's own, and the real ones when
// SEMBRIX_CORPUS_DIR names them; with CR LF and with LF ends), it gives exactly the
// file that the real run then writes, for install and for remove. A UTF-16
// file's diff is on its text; the file is found under the case it has, and
// in a folder whose name holds blanks, quotes or a tab.
TEST_F(CliTest, DryRunPrintsThePatchOfWhatTheRealRunWrites) {
#if defined(_WIN32)
  // patch is a program of the Linux side; the demo test applies the Windows
  // program's dry run with it instead.
  GTEST_SKIP() << "patch runs on Linux only";
#endif
  struct Case {
    std::string what;
    std::string bytes;         // with its line ends as they stand
    const char* folder;        // patch finds it whatever its name holds
    const char* name;          // the panel file's name in the folder
    const char* remove_title;  // a window of the file, not its last
  };
  std::vector<Case> cases;
  struct Panel {
    const char* file;
    const char* folder;
    const char* name;
    const char* remove_title;
  };
  auto add_both_line_ends = [&](const Panel& c, const std::string& bytes) {
    for (const std::string end : {"\r\n", "\n"}) {
      cases.push_back({c.file + std::string(end == "\n" ? " LF" : " CR LF"), pt::with_line_ends(bytes, end), c.folder,
                       c.name, c.remove_title});
    }
  };
  // The project's own panel files, and the real ones when they are there.
  const Panel own[] = {
      {"gaps-crlf.cfg", "aircraft/delta", "panel.cfg", "Default GPS"},
      {"entry-without-section-lf.cfg", "aircraft/delta", "panel.cfg", "GPS"},
      {"section-without-entry-lf.cfg", "aircraft/Delta 172", "panel.cfg", "GPS"},
      {"utf16-crlf.cfg", "aircraft/delta", "PANEL.CFG", "Radio"},
  };
  for (const Panel& c : own) add_both_line_ends(c, sembrix::testing::fixture_file(std::string("panels/") + c.file));
  const Panel real[] = {
      {"real-a.cfg", "aircraft/delta", "panel.cfg", "Default GPS"},
      {"real-b.cfg", "aircraft/delta", "panel.cfg", "GPS"},
      {"real-c.cfg", "aircraft/delta", "panel.cfg", "GPS"},
      {"real-g.cfg", "aircraft/Delta 172", "panel.cfg", "GPS"},
      {"real-h.cfg", "aircraft/delta", "PANEL.CFG", "MFD"},
  };
  const std::string no_real_files = sembrix::testing::corpus_missing();
  if (no_real_files.empty()) {
    for (const Panel& c : real) add_both_line_ends(c, sembrix::testing::corpus_file(c.file));
  } else {
    std::cout << "[ NOTE     ] the real panel files' cases are left out: " << no_real_files << "\n";
  }
  // As the file stands: no line end after the last line.
  cases.push_back({"no final line end", sembrix::testing::fixture_file("panels/no-final-line-end-crlf.cfg"),
                   "aircraft/delta", "panel.cfg", "Main Panel"});
  // Lines ending with a lone CR run on into the next line for patch; the
  // last line has no end.
  cases.push_back({"lone CRs",
                   "[Window Titles]\r\nwindow00=Main\rwindow01=GPS\r\nx\r\r\n\r[Window00]\r\n"
                   "a=1\rb=2\r\n[Window01]\r\nc=3\r\n[Window02]\r\nlast",
                   "aircraft/odd \"name\"\tand blank", "panel.cfg", "GPS"});
  // A byte 26 ends the text that is read; the rewrite drops what follows.
  cases.push_back({"byte 26 at the end",
                   "[Window Titles]\r\nwindow00=Main\r\nwindow01=GPS\r\n"
                   "[Window01]\r\nx=1\r\n\x1a",
                   "aircraft/delta", "panel.cfg", "GPS"});
  cases.push_back(
      {"byte 26 within",
       std::string("[Window Titles]\nwindow00=Main\nwindow01=GPS\n[Window00]\n") + "a=1\x1a b\nc\r\n\x1a\nd",
       "aircraft/delta", "panel.cfg", "GPS"});
  // An LF file with every eighth line ending CR LF: more hunks than one
  // batch of hunk counts holds.
  std::string mixed = "[Window Titles]\nwindow00=Main\nwindow01=GPS\n\n[Window01]\n";
  for (int i = 0; i < 40000; ++i) mixed += "k" + std::to_string(i) + (i % 8 == 0 ? "=v\r\n" : "=v\n");
  cases.push_back({"mixed line ends", mixed, "aircraft/delta", "panel.cfg", "GPS"});

  for (const Case& c : cases) {
    for (const std::string command : {"install", "remove"}) {
      SCOPED_TRACE(c.what + " " + command);
      const std::string title = command == "install" ? "Clock" : c.remove_title;
      const std::string& original = c.bytes;
      const std::string folder = c.folder;
      const std::string file = folder + "/" + c.name;
      host_.write(file, original);

      // The windows removed are the files' own.
      std::vector<std::string> args = {command, "--title", title, folder};
      if (command == "remove") args.insert(args.begin() + 1, "--force");
      std::vector<std::string> dry_args = args;
      dry_args.insert(dry_args.begin() + 1, "--dry-run");
      const CliResult dry = run(dry_args);
      EXPECT_EQ(dry.code, 0) << dry.err;
      EXPECT_EQ(dry.out.rfind("# ", 0) == 0, pt::is_utf16_file(original)) << dry.out.substr(0, 80);
      EXPECT_EQ(read(file), original);
      EXPECT_FALSE(host_.exists("tivak.tmp"));
      EXPECT_FALSE(host_.exists(folder + "/.panel.cfg.new"));

      TempDir copy;
      copy.write(file, pt::text_of_file(original));
      copy.write("change.diff", dry.out);
      const std::string patch =
          std::string(SEMBRIX_PATCH) + " -s -p1 -d " + copy.path() + " -i " + copy.at("change.diff");
      EXPECT_EQ(std::system(patch.c_str()), 0) << dry.out.substr(0, 2000);

      const CliResult real = run(args);
      EXPECT_EQ(real.code, 0) << real.err;
      EXPECT_EQ(copy.read(file), pt::text_of_file(read(folder + "/panel.cfg")));
      // The dry run tells on standard error what the real run notices.
      EXPECT_EQ(dry.err, notices_as_a_dry_run_tells_them(real.out));

      // The undo's dry run is the patch back to the file as it was, under
      // the name it had; the undo then gives back every byte.
      const std::string changed = read(folder + "/panel.cfg");
      const CliResult undo_dry = run({"undo", "--dry-run"});
      EXPECT_EQ(undo_dry.code, 0) << undo_dry.err;
      EXPECT_EQ(undo_dry.out.rfind("# ", 0) == 0, pt::is_utf16_file(original)) << undo_dry.out.substr(0, 80);
      EXPECT_EQ(read(folder + "/panel.cfg"), changed);
      copy.write("undo.diff", undo_dry.out);
      const std::string patch_back =
          std::string(SEMBRIX_PATCH) + " -s -p1 -d " + copy.path() + " -i " + copy.at("undo.diff");
      EXPECT_EQ(std::system(patch_back.c_str()), 0) << undo_dry.out.substr(0, 2000);
      EXPECT_EQ(copy.read(file), pt::text_of_file(original));
      const CliResult undone = run({"undo"});
      EXPECT_EQ(undone.code, 0) << undone.err;
      EXPECT_EQ(read(file), original);
      ASSERT_EQ(std::remove(file.c_str()), 0);
    }
  }
  // As the other dry runs: a patch, not a document.
  EXPECT_EQ(run({"undo", "--dry-run", "--json"}).code, 2);
}

// Skips and refusals are told and counted as without --dry-run; skips go to
// standard error so that standard output stays a patch.
TEST_F(CliTest, DryRunReportsSkipsAndRefusalsAsTheRealRunDoes) {
  // bravo twice: the real run changes it once and then skips it.
  const CliResult skipped = run({"install", "--dry-run", "aircraft/alpha", "aircraft/bravo", "aircraft/bravo/"});
  EXPECT_EQ(skipped.code, 0);
  EXPECT_EQ(skipped.err,
            native_path("skipped aircraft/alpha: already installed\nskipped aircraft/bravo: already installed\n"));
  EXPECT_EQ(skipped.out.find("--- ", 1), std::string::npos) << skipped.out;
  EXPECT_EQ(skipped.out.rfind("--- a/aircraft/bravo/panel.cfg\n+++ b/aircraft/bravo/panel.cfg\n@@ ", 0), 0u)
      << skipped.out;

  const CliResult refused = run({"install", "--dry-run", "aircraft/charlie", "aircraft/bravo/old"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, native_path("sembrix-cli: aircraft/charlie: no window titles section\n"));
  // The old side names the file as found where names tell case apart; on
  // Windows, where they do not, as the real run writes it.
#if defined(_WIN32)
  const char* old_side = "--- a/aircraft/bravo/old/panel.cfg\n";
#else
  const char* old_side = "--- a/aircraft/bravo/old/PANEL.CFG\n";
#endif
  EXPECT_EQ(refused.out.rfind(std::string(old_side) + "+++ b/aircraft/bravo/old/panel.cfg\n", 0), 0u) << refused.out;

  // Nothing to remove anywhere: no diff at all.
  const CliResult nothing = run({"remove", "--dry-run", "--title", "Compass", "--all"});
  EXPECT_EQ(nothing.code, 0);
  EXPECT_EQ(nothing.out, "");

  EXPECT_EQ(read("aircraft/alpha/panel.cfg"), kInstalled);
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kPanel);
  EXPECT_EQ(read("aircraft/bravo/old/PANEL.CFG"), kPanel);
  EXPECT_FALSE(host_.exists("tivak.tmp"));
}

// --- Usage, help and version ---------------------------------------------------------------------

TEST_F(CliTest, UsageErrorsChangeNothing) {
  host_.write("untitled.cfg", "ident=NONE\r\n");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"list", "--bogus"},
      {"list", "aircraft/alpha"},
      {"list", "--all"},
      {"list", "--dry-run"},
      {"install"},
      {"remove", "--all", "aircraft/alpha"},
      {"install", "--title"},
      {"install", "--window", "missing.cfg", "--all"},
      {"install", "--title", "Clock", "--window", "missing.cfg", "aircraft/bravo"},
      {"remove", "--window", "untitled.cfg", "--all"},
      {"install", "--title", "", "aircraft/bravo"},
      {"install", "--title", " \t ", "aircraft/bravo"},
      {"install", "", "aircraft/bravo"},
      {"install", "--force", "aircraft/bravo"},
      {"list", "--force"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const CliResult r = run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("sembrix-cli: ", 0), 0u) << r.err;
  }
  EXPECT_EQ(read("aircraft/alpha/panel.cfg"), kInstalled);
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kPanel);

  // A window definition file that cannot be read is named as such, with the
  // system's reason.
  const CliResult r = run({"install", "--window", "missing.cfg", "aircraft/bravo"});
  EXPECT_EQ(r.err.rfind("sembrix-cli: window file missing.cfg: ", 0), 0u) << r.err;
  EXPECT_GT(r.err.size(), std::string("sembrix-cli: window file missing.cfg: (see sembrix-cli --help)\n").size());
}

// The usage fits an 80-column console, and says how to apply a dry run's
// diff with what the system has: patch, or on Windows git apply.
TEST_F(CliTest, HelpPrintsUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"install", "--help"}}) {
    const CliResult r = run(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("usage: sembrix-cli", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    for (const std::string& line : lines(r.out)) EXPECT_LT(line.size(), 80u) << line;
#if defined(_WIN32)
    EXPECT_EQ(r.out.find("patch -p1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("git -c core.autocrlf=false apply"), std::string::npos) << r.out;
#else
    EXPECT_NE(r.out.find("patch -p1"), std::string::npos) << r.out;
#endif
  }
}

// --version answers alone, wherever it stands, and runs no command.
TEST_F(CliTest, VersionPrintsOneLineAndChangesNothing) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"install", "--all", "--version"}}) {
    const CliResult r = run(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(lines(r.out).size(), 1u) << r.out;
    const std::string version = lines(r.out)[0].substr(std::string("sembrix-cli ").size());
    EXPECT_EQ(r.out.rfind("sembrix-cli ", 0), 0u) << r.out;
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << r.out;
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << r.out;
  }
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kPanel);
  EXPECT_FALSE(host_.exists("tivak.tmp"));
}

// Options may come before the command, as POSIX tools take them: the run
// is the one with the options after it.
TEST_F(CliTest, OptionsMayComeBeforeTheCommand) {
  const struct {
    std::vector<std::string> before, after;
  } cases[] = {
      {{"--title", "Radio Stack", "list"}, {"list", "--title", "Radio Stack"}},
      {{"--json", "--window=tivak.cfg", "list"}, {"list", "--json", "--window=tivak.cfg"}},
      {{"--dry-run", "install", "aircraft/bravo"}, {"install", "aircraft/bravo", "--dry-run"}},
      {{"--force", "--dry-run", "remove", "--all"}, {"remove", "--all", "--force", "--dry-run"}},
      {{"--", "list"}, {"list"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.front() + " " + c.before.back());
    const CliResult before = run(c.before), after = run(c.after);
    EXPECT_EQ(before.code, 0) << before.err;
    EXPECT_EQ(before.code, after.code);
    EXPECT_EQ(before.out, after.out);
    EXPECT_EQ(before.err, after.err);
  }
  const CliResult installed = run({"--title", "Clock", "install", "aircraft/bravo"});
  EXPECT_EQ(installed.code, 0) << installed.err;
  EXPECT_EQ(installed.out, native_path("installed aircraft/bravo\n"));
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kInstalled);

  // Still usage errors: no command at all, an unknown option before it.
  const struct {
    std::vector<std::string> args;
    const char* err;
  } errors[] = {
      {{"--title", "Clock"}, "sembrix-cli: no command given (see sembrix-cli --help)\n"},
      {{"--bogus", "list"}, "sembrix-cli: unknown option '--bogus' (see sembrix-cli --help)\n"},
      {{"--window", "list"}, "sembrix-cli: no command given (see sembrix-cli --help)\n"},
  };
  for (const auto& e : errors) {
    const CliResult r = run(e.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, e.err);
  }
}

// Without the host's tivak.cfg, a change says what to do, ends with status
// 1 (the command was right) and changes nothing; remove needs no window
// file where --title gives the title.
TEST_F(CliTest, NoWindowFileSaysWhatToDo) {
  std::remove("tivak.cfg");
  const std::string said = "no window file tivak.cfg here: write one (see the manual) or name one with --window";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"install", "--all"},
                                               {"install", "aircraft/bravo"},
                                               {"remove", "--all"},
                                               {"install", "--dry-run", "--all"}}) {
    SCOPED_TRACE(args[0] + " " + args.back());
    const CliResult r = run(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sembrix-cli: " + said + "\n");
  }
  const CliResult json = run({"install", "--all", "--json"});
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(json.err, "");
  EXPECT_NE(json.out.find("\"errors\":[\"" + said + "\"]"), std::string::npos) << json.out;
  EXPECT_EQ(read("aircraft/alpha/panel.cfg"), kInstalled);
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kPanel);
  EXPECT_FALSE(host_.exists("tivak.tmp"));

  const CliResult removed = run({"remove", "--title", "Clock", "aircraft/alpha", "--force"});
  EXPECT_EQ(removed.code, 0) << removed.err;
  EXPECT_EQ(read("aircraft/alpha/panel.cfg"), kRemoved);
}

// A list that comes out empty says why on standard error, and is still a
// list (status 0).
TEST_F(CliTest, AnEmptyListSaysWhy) {
  const struct {
    const char* what;
    std::vector<std::string> panels;  // folders below aircraft with a panel file without a section
    const char* err;
  } cases[] = {
      {"panel files without a section",
       {"a", "b/c"},
       "sembrix-cli: no panel file with a window titles section below aircraft; 2 panel files without one\n"},
      {"one",
       {"a"},
       "sembrix-cli: no panel file with a window titles section below aircraft; 1 panel file without one\n"},
      {"no panel file", {}, "sembrix-cli: no panel file below aircraft\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir host;
    host.write("tivak.cfg", kWindowFile);
    host.write("aircraft/readme.txt", "");
    for (const std::string& panel : c.panels) host.write("aircraft/" + panel + "/panel.cfg", kNoSection);
    const CurrentFolder there(host.path());
    const CliResult r = run({"list"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// A folder typed by its full path through the host folder, by whatever
// link it is reached, is the folder the list names; one outside is refused.
TEST_F(CliTest, AFullPathOfAListedFolderIsTakenAsListed) {
  const std::string full = platform::with_native_separators(host_.path() + "/aircraft/bravo/");
  const CliResult dry = run({"install", "--dry-run", full});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out, run({"install", "--dry-run", "aircraft/bravo"}).out);
  const CliResult installed = run({"install", full});
  EXPECT_EQ(installed.code, 0) << installed.err;
  EXPECT_EQ(installed.out, native_path("installed aircraft/bravo\n"));
  EXPECT_EQ(read("aircraft/bravo/panel.cfg"), kInstalled);
#if !defined(_WIN32)
  const TempDir elsewhere;
  ASSERT_EQ(::symlink(host_.path().c_str(), elsewhere.at("host").c_str()), 0);
  const CliResult removed = run({"remove", elsewhere.at("host") + "/aircraft/BRAVO/../bravo"});
  EXPECT_EQ(removed.code, 0) << removed.err;
  EXPECT_EQ(removed.out, "removed aircraft/bravo\n");
#endif
  const TempDir other;
  other.write("aircraft/bravo/panel.cfg", kPanel);
  const std::string outside = platform::with_native_separators(other.path() + "/aircraft/bravo");
  const CliResult refused = run({"install", outside});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "sembrix-cli: " + outside + " is not below aircraft\n");
  EXPECT_EQ(other.read("aircraft/bravo/panel.cfg"), kPanel);
}

// --- The fleet: the aircraft that fly each panel ---------------------------------------------

// Our own aircraft folders (tests/fixtures/aircraft) below "aircraft", and
// tivak.cfg.
class CliFleet : public ::testing::Test {
 protected:
  CliFleet() {
    host_.write("tivak.cfg", kWindowFile);
    std::filesystem::copy(std::filesystem::u8path(testing::fixture_dir() + "/aircraft"),
                          std::filesystem::u8path(host_.at("aircraft")), std::filesystem::copy_options::recursive);
  }
  CliResult run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = run_cli(args, out, err, platform::native_file_system());
    return {code, out.str(), err.str()};
  }
  bool installed(const std::string& folder) const {
    return host_.read(folder + "/panel.cfg").find("=Clock\r\n") != std::string::npos;
  }

  TempDir host_;
  CurrentFolder here_{host_.path()};
};

TEST_F(CliFleet, ListNamesTheAircraftAfterEachEntryAndTellsWhatIsWrong) {
  const CliResult plain = run({"list"});
  EXPECT_EQ(plain.code, 0);
  // The lines stay as they were; the aircraft come with --with-aircraft,
  // each after a tab.
  const std::vector<std::string> listed = lines(plain.out);
  ASSERT_EQ(listed.size(), 13u) << plain.out;
  EXPECT_EQ(listed[0], "  " + native_path("aircraft/alias/panel -> aircraft/one-panel/panel"));
  const CliResult with = run({"list", "--with-aircraft"});
  EXPECT_EQ(with.code, 0);
  EXPECT_EQ(with.err, plain.err);
  const std::vector<std::string> fields = lines(with.out);
  ASSERT_EQ(fields.size(), listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(fields[i].substr(0, fields[i].find('\t')), listed[i]);
  EXPECT_EQ(fields[0], listed[0] + "\tused\tFixture Cub\tFixture Cub Floats");
  EXPECT_EQ(fields[4], "  " + native_path("aircraft/one-panel/panel") +
                           "\tused\tFixture Trainer\tFixture Trainer Paint1\tFixture Trainer Paint2\tFixture Cub\t"
                           "Fixture Cub Floats");
  EXPECT_EQ(fields[8], "  " + native_path("aircraft/variants/panel/old") + "\tunused");
  // Standard error: the aircraft that fly without a panel, once for their
  // folder, and each panel that no aircraft flies.
  const std::string cfg = native_path("aircraft/variants/aircraft.cfg");
  EXPECT_EQ(plain.err,
            "notice " + native_path("aircraft/missing") +
                ": Fixture Mooney G1000, Fixture Mooney Paint1 G1000: no panel folder panel.g1000\n"
                "notice " +
                native_path("aircraft/missing") +
                ": Fixture Mooney VFR: no panel file in panel.vfr\n"
                "notice " +
                native_path("aircraft/missing") + ": Fixture Mooney Away: panel=" + printed_name("..\\..\\outside") +
                " leads out of the aircraft folder; not followed\n"
                "notice " +
                native_path("aircraft/missing") +
                ": Fixture Mooney Drive: panel=" + printed_name("C:\\panels\\mooney") +
                " leads out of the aircraft folder; not followed\n"
                "notice " +
                native_path("aircraft/variants/panel/old") + ": no aircraft flies it: no [fltsim] section of " + cfg +
                " selects this folder\n"
                "notice " +
                native_path("aircraft/variants/panel.bak") + ": no aircraft flies it: no [fltsim] section of " + cfg +
                " selects this folder\n"
                "notice " +
                native_path("aircraft/variants") + ": no aircraft flies it: no [fltsim] section of " + cfg +
                " selects this folder\n");

  // The document always holds them.
  const CliResult json = run({"list", "--json"});
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(json.err, "");
  EXPECT_NE(json.out.find("\"installed\":false,\"aircraft\":[\"Fixture Skyhawk IFR\",\"Fixture Skyhawk IFR Paint1\"],"
                          "\"used\":true,\"sharing\":[]}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"installed\":false,\"aircraft\":[],\"used\":false,\"sharing\":[]}"), std::string::npos);
  EXPECT_NE(json.out.find("\"notices\":[{\"folder\":\"" + json_name(native_path("aircraft/missing")) +
                          "\",\"notice\":\"Fixture Mooney G1000, Fixture Mooney Paint1 G1000: no panel folder "
                          "panel.g1000\"},"),
            std::string::npos)
      << json.out;

  // Only the panels an aircraft asked for flies.
  const CliResult skyhawks = run({"list", "--aircraft", "SKYHAWK", "--aircraft", "balloon f*"});
  EXPECT_EQ(skyhawks.out, "  " + native_path("aircraft/sim-only/panel") + "\n  " +
                              native_path("aircraft/variants/panel") + "\n  " +
                              native_path("aircraft/variants/Panel.IFR") + "\n");
  const CliResult none = run({"list", "--aircraft", "zeppelin"});
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("sembrix-cli: no listed panel is flown by an aircraft whose title holds 'zeppelin'\n"),
            std::string::npos);
}

TEST_F(CliFleet, AllLeavesThePanelsNoAircraftFliesAloneUnlessAsked) {
  const CliResult all = run({"install", "--all"});
  EXPECT_EQ(all.code, 0) << all.err;
  for (const char* folder : {"aircraft/variants/panel/old", "aircraft/variants/panel.bak", "aircraft/variants"}) {
    EXPECT_NE(all.out.find("skipped " + native_path(folder) + ": no aircraft flies it\n"), std::string::npos)
        << all.out;
    EXPECT_FALSE(installed(folder)) << folder;
  }
  EXPECT_TRUE(installed("aircraft/variants/panel"));
  EXPECT_TRUE(installed("aircraft/variants/Panel.IFR"));
  EXPECT_TRUE(installed("aircraft/one-panel/panel"));

  const CliResult with_unused = run({"install", "--all", "--with-unused"});
  EXPECT_EQ(with_unused.code, 0) << with_unused.err;
  EXPECT_EQ(with_unused.out, "installed " + native_path("aircraft/variants/panel/old") + "\ninstalled " +
                                 native_path("aircraft/variants/panel.bak") + "\ninstalled " +
                                 native_path("aircraft/variants") + "\n");
}

TEST_F(CliFleet, AircraftPicksThePanelsByTheTitlesOfTheAircraftThatFlyThem) {
  const CliResult ifr = run({"install", "--aircraft", "skyhawk ifr"});
  EXPECT_EQ(ifr.code, 0) << ifr.err;
  EXPECT_EQ(ifr.out, "installed " + native_path("aircraft/variants/Panel.IFR") + "\n");
  EXPECT_FALSE(installed("aircraft/variants/panel"));
  // An alias panel's aircraft change the panel it uses, once.
  const CliResult cub = run({"install", "--aircraft", "cub", "--aircraft", "trainer paint2"});
  EXPECT_EQ(cub.code, 0) << cub.err;
  EXPECT_EQ(cub.out, "installed " + native_path("aircraft/one-panel/panel") + " (shared with " +
                         native_path("aircraft/alias/panel") + ")\n");
  const CliResult again = run({"remove", "--aircraft", "F?xture Cub*Floats", "--json"});
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_FALSE(installed("aircraft/one-panel/panel"));
  // A pattern that no aircraft's title holds changes nothing, and says so.
  const CliResult none = run({"install", "--aircraft", "zeppelin"});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "sembrix-cli: no listed panel is flown by an aircraft whose title holds 'zeppelin'\n");
}

TEST_F(CliFleet, TheFleetsOptionsGoWhereTheyMeanSomething) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"install", "--with-unused", "aircraft/variants/panel"}, "--with-unused goes with --all"},
      {{"list", "--with-unused"}, "--with-unused goes with --all"},
      {{"install", "--all", "--with-aircraft"}, "--with-aircraft is for list only"},
      {{"install", "--all", "--aircraft", "cub"}, "give one of --all, --aircraft or folders"},
      {{"remove", "--aircraft", "cub", "aircraft/variants/panel"}, "give one of --all, --aircraft or folders"},
      {{"install", "--aircraft", ""}, "--aircraft needs a pattern"},
      {{"install", "--aircraft"}, "--aircraft needs a value"},
      {{"install"}, "give the folders to change, --all or --aircraft"},
  };
  for (const auto& c : cases) {
    const CliResult r = run(c.args);
    EXPECT_EQ(r.code, kExitUsage) << c.error;
    EXPECT_EQ(r.err, std::string("sembrix-cli: ") + c.error + " (see sembrix-cli --help)\n");
  }
}

}  // namespace
}  // namespace sembrix::cli
