#include "cli/cli.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panelcfg/panel_ops.h"
#include "tests/support/temp_dir.h"

namespace sembrix::cli {
namespace {

using sembrix::testing::CurrentFolder;
using sembrix::testing::native_path;
using sembrix::testing::set_read_only;
using sembrix::testing::TempDir;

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

TEST_F(CliTest, ListMarksEntriesByTheTitleInForce) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool window_file;
    std::vector<std::string> expected;  // sorted
  };
  const std::vector<Case> cases = {
      {"title from tivak.cfg", {"list"}, true,
       {"  aircraft/bravo", "  aircraft/bravo/old", "# aircraft/alpha"}},
      {"--title, a prefix of Radio Stack", {"list", "--title", "radio"}, true,
       {"# aircraft/alpha", "# aircraft/bravo", "# aircraft/bravo/old"}},
      {"--title=, installed nowhere", {"list", "--title=Altimeter"}, true,
       {"  aircraft/alpha", "  aircraft/bravo", "  aircraft/bravo/old"}},
      {"--window without a title line", {"list", "--window", "aircraft/charlie/panel.cfg"}, true,
       {"  aircraft/alpha", "  aircraft/bravo", "  aircraft/bravo/old"}},
      {"no tivak.cfg", {"list"}, false,
       {"  aircraft/alpha", "  aircraft/bravo", "  aircraft/bravo/old"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.window_file) std::remove("tivak.cfg");
    const CliResult r = run(c.args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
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

TEST_F(CliTest, NoAircraftFolderListsNothing) {
  const TempDir empty;
  const CurrentFolder there(empty.path());
  const CliResult r = run({"list"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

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
      EXPECT_EQ(sembrix::testing::names_in(other.at("aircraft/delta")),
                std::vector<std::string>{"panel.cfg"});
    }
    EXPECT_FALSE(other.exists("tivak.tmp"));
  }
}

TEST_F(CliTest, InstallUsesTheGivenTitleAndWindowFile) {
  host_.write("gauges/compass.cfg", "//Compass\r\nident=COMPASS\r\n");
  // Blanks at the title's ends are dropped, or the window could not be found again.
  const CliResult r = run({"install", "--title", " Wet Compass\t", "--window", "gauges/compass.cfg",
                     "aircraft/bravo"});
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
  EXPECT_EQ(sorted(lines(r.out)),
            sorted({"installed aircraft/bravo", "installed aircraft/bravo/old"}));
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
  for (const char* path : {"aircraft/alpha/panel.cfg", "aircraft/bravo/panel.cfg",
                           "aircraft/bravo/old/panel.cfg"})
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
      {{"remove", "--title", "Radio", "aircraft/bravo", "aircraft/bravo"},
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

TEST_F(CliTest, FailuresAreReportedAndLeaveTheFileAlone) {
  struct Case {
    std::vector<std::string> args;
    const char* err_prefix;  // the line after it is the reason
    const char* reason;      // nullptr: the system's text, not checked
  };
  const std::vector<Case> cases = {
      {{"install", "aircraft/charlie"}, "sembrix-cli: aircraft/charlie: ", "no window titles section"},
      {{"remove", "aircraft/zulu"}, "sembrix-cli: aircraft/zulu: ", "no window titles section"},
      {{"install", "aircraft/bravo"}, "sembrix-cli: aircraft/bravo: ", nullptr},
      {{"remove", "--title", "Radio", "aircraft/bravo"}, "sembrix-cli: aircraft/bravo: ", nullptr},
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

TEST_F(CliTest, UsageErrorsChangeNothing) {
  host_.write("untitled.cfg", "ident=NONE\r\n");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"list", "--bogus"},
      {"list", "aircraft/alpha"},
      {"list", "--all"},
      {"install"},
      {"remove", "--all", "aircraft/alpha"},
      {"install", "--title"},
      {"install", "--window", "missing.cfg", "--all"},
      {"install", "--title", "Clock", "--window", "missing.cfg", "aircraft/bravo"},
      {"remove", "--window", "untitled.cfg", "--all"},
      {"install", "--title", "", "aircraft/bravo"},
      {"install", "--title", " \t ", "aircraft/bravo"},
      {"install", "", "aircraft/bravo"},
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
}

TEST_F(CliTest, HelpPrintsUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"install", "--help"}}) {
    const CliResult r = run(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("usage: sembrix-cli", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace sembrix::cli
