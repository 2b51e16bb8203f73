// sembrix-cli on the trees and files that users' disks really hold: a folder
// that cannot be read, a panel.cfg that is a folder or a dangling link,
// folder names with blanks, quotes and bytes that are not UTF-8, a line of
// 10 MB, a window titles section of 100,000 lines, binary files named
// panel.cfg. Each gives a clear outcome, and nothing else is harmed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "tests/stress/stress_support.h"

namespace {

using namespace sembrix::stress;

const std::string kWindowFile = "// Tivak Clock\r\nsize_mm=120,120\r\nvisible=0\r\n";

std::string usual_panel() {
  return "// usual\r\n\r\n[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=Radio Stack\r\n\r\n"
         "[Window00]\r\nfile=main.bmp\r\n\r\n[Window01]\r\nfile=radio.bmp\r\n\r\n[Views]\r\nVIEW_FORWARD_WINDOWS="
         "MAIN\r\n";
}

std::string long_line_panel() {
  return "[Window Titles]\r\nWindow00=Main Panel\r\n\r\n[Window00]\r\ngauge00=" + std::string(10 << 20, 'x') +
         "\r\nvisible=1\r\n\r\n[Views]\r\nk=v\r\n";
}

// 20 entries, then 99,980 comment lines: the new entry goes after the last.
std::string long_section_panel() {
  std::string text = "[Window Titles]\r\n";
  for (int n = 0; n < 20; ++n) text += "Window" + std::string(1, char('0' + n / 10)) + char('0' + n % 10) + "=W\r\n";
  for (int n = 20; n < 100000; ++n) text += ";note " + std::to_string(n) + "\r\n";
  return text + "\r\n[Window00]\r\nk=a\r\n";
}

// 100,000 entries whose numbers reach 99: no number is left for the window.
std::string full_section_panel() {
  std::string text = "[Window Titles]\r\n";
  for (int n = 0; n < 100000; ++n)
    text +=
        "window" + std::string(1, char('0' + n % 100 / 10)) + char('0' + n % 10) + "=W" + std::to_string(n) + "\r\n";
  return text + "\r\n[Window00]\r\nk=a\r\n";
}

std::string binary_bytes(std::uint64_t seed, bool with_26) {
  std::mt19937_64 random(seed);
  std::string bytes(64 << 10, '\0');
  for (char& byte : bytes) {
    do byte = static_cast<char>(random() & 0xFF);
    while ((!with_26 && byte == 26) || byte == '[');
  }
  return bytes;
}

const std::string kOddNames[] = {"with blank", "quote's \"double\"", "latin1 \xE9t\xE9 \xFF\xFE"};

struct CliRun {
  int status = -1;
  std::string out, err;
};

class OddTrees : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = work_.path() / "host";
    fs::create_directories(host_ / "aircraft");
    write_bytes(host_ / "tivak.cfg", kWindowFile);
    put("usual", usual_panel());
    for (const std::string& name : kOddNames) put(name, usual_panel());
    put("longline", long_line_panel());
    put("longsection", long_section_panel());
    put("fullnumbers", full_section_panel());
    put("binary", binary_bytes(1, true));
    put("binary-no-26", binary_bytes(2, false));
    put("locked", usual_panel());
    fs::create_directories(host_ / "aircraft" / "folderpanel" / "panel.cfg" / "inner");
    write_bytes(host_ / "aircraft" / "folderpanel" / "panel.cfg" / "inner" / "notes.txt", "not a panel\r\n");
    fs::create_directories(host_ / "aircraft" / "dangling");
    fs::create_symlink("../nowhere/panel.cfg", host_ / "aircraft" / "dangling" / "panel.cfg");

    // Root reads every folder whatever its mode: then the program runs as
    // nobody, on a tree that nobody owns.
    as_nobody_ = ::geteuid() == 0;
    if (as_nobody_) {
      ::chmod(work_.path().c_str(), 0755);
      // The build folder may lie where nobody cannot reach (below /root):
      // nobody runs a copy of the program kept in the work folder.
      const fs::path copy = work_.path() / "sembrix-cli";
      fs::copy_file(SEMBRIX_CLI, copy);
      ::chmod(copy.c_str(), 0755);
      cli_path_ = copy.string();
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(host_))
        EXPECT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
      EXPECT_EQ(::lchown(host_.c_str(), 65534, 65534), 0) << host_;
    }
    fs::permissions(host_ / "aircraft" / "locked", fs::perms::none);
  }

  void TearDown() override { fs::permissions(host_ / "aircraft" / "locked", fs::perms::owner_all); }

  void put(const std::string& folder, const std::string& bytes) {
    fs::create_directories(host_ / "aircraft" / folder);
    write_bytes(host_ / "aircraft" / folder / "panel.cfg", bytes);
    before_[folder] = bytes;
  }

  std::string panel(const std::string& folder) const { return read_bytes(host_ / "aircraft" / folder / "panel.cfg"); }

  CliRun cli(std::vector<std::string> args) const {
    std::vector<std::string> argv;
    if (as_nobody_) argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back(cli_path_);
    argv.insert(argv.end(), args.begin(), args.end());
    CliRun result;
    const std::string out = (work_.path() / "out").string(), err = (work_.path() / "err").string();
    result.status = run(argv, host_, out, err);
    result.out = read_bytes(out);
    result.err = read_bytes(err);
    return result;
  }

  // The files nothing may change: those that cannot take the window.
  void expect_untouched() const {
    for (const char* folder : {"binary", "binary-no-26", "fullnumbers"})
      EXPECT_EQ(panel(folder), before_.at(folder)) << folder;
    EXPECT_TRUE(fs::is_directory(host_ / "aircraft" / "folderpanel" / "panel.cfg"));
    EXPECT_EQ(read_bytes(host_ / "aircraft" / "folderpanel" / "panel.cfg" / "inner" / "notes.txt"), "not a panel\r\n");
    EXPECT_TRUE(fs::is_symlink(host_ / "aircraft" / "dangling" / "panel.cfg"));
    EXPECT_FALSE(fs::exists(host_ / "aircraft" / "dangling" / "panel.cfg"));
    EXPECT_FALSE(fs::exists(host_ / "aircraft" / "nowhere"));
    fs::permissions(host_ / "aircraft" / "locked", fs::perms::owner_all);
    EXPECT_EQ(panel("locked"), before_.at("locked"));
    fs::permissions(host_ / "aircraft" / "locked", fs::perms::none);
  }

  static std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  WorkFolder work_;
  fs::path host_;
  bool as_nobody_ = false;
  std::string cli_path_ = SEMBRIX_CLI;
  std::map<std::string, std::string> before_;
};

const std::vector<std::string> kUsable = {
    "fullnumbers", "latin1 \xE9t\xE9 \xFF\xFE", "longline", "longsection", "quote's \"double\"", "usual", "with blank"};

const std::string kLockedUnreadable = "sembrix-cli: aircraft/locked: Permission denied\n";

// A folder as sembrix-cli prints it: bytes that are not UTF-8 as octal escapes.
std::string printed(const std::string& folder) {
  return folder == kUsable[1] ? "latin1 \\351t\\351 \\377\\376" : folder;
}

TEST_F(OddTrees, ListShowsEveryUsablePanelFileAndNothingElse) {
  const CliRun listed = cli({"list"});
  // The folder that cannot be read is named, and the list is not complete.
  EXPECT_EQ(listed.status, 1) << listed.err;
  EXPECT_EQ(listed.err, kLockedUnreadable);
  std::vector<std::string> expected;
  for (const std::string& folder : kUsable) expected.push_back("  aircraft/" + printed(folder));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted_lines(listed.out), expected);
  expect_untouched();
}

TEST_F(OddTrees, InstallAllAndRemoveAllChangeWhatTheyCanAndHarmNothing) {
  const CliRun installed = cli({"install", "--all"});
  EXPECT_EQ(installed.status, 1);
  EXPECT_EQ(installed.err, kLockedUnreadable + "sembrix-cli: aircraft/fullnumbers: window number would pass 99\n");
  std::vector<std::string> expected;
  for (const std::string& folder : kUsable)
    if (folder != "fullnumbers") expected.push_back("installed aircraft/" + printed(folder));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted_lines(installed.out), expected);
  std::string long_line_installed = before_.at("longline");
  long_line_installed.insert(long_line_installed.find("\r\n\r\n") + 2, "window01=Tivak Clock\r\n");
  EXPECT_TRUE(panel("longline") == long_line_installed + "\r\n[Window01]\r\n" + kWindowFile);
  expect_untouched();

  const CliRun removed = cli({"remove", "--all"});
  EXPECT_EQ(removed.status, 1) << removed.err;
  EXPECT_EQ(removed.err, kLockedUnreadable);
  // The lines as they were, and the empty line that install wrote.
  for (const std::string& folder : kUsable) {
    if (folder == "fullnumbers") continue;
    EXPECT_TRUE(panel(folder) == before_.at(folder) + "\r\n") << folder;
  }
  expect_untouched();
}

TEST_F(OddTrees, ANamedFolderThatCannotTakeTheWindowFailsCleanly) {
  const char* const folders[] = {"binary",   "binary-no-26", "fullnumbers", "folderpanel",
                                 "dangling", "locked",       "missing"};
  for (const char* name : folders) {
    const std::string folder = std::string("aircraft/") + name;
    const CliRun installed = cli({"install", folder});
    EXPECT_EQ(installed.status, 1) << folder;
    EXPECT_EQ(installed.out, "") << folder;
    EXPECT_EQ(installed.err.rfind("sembrix-cli: " + folder + ": ", 0), 0u) << installed.err;
    EXPECT_EQ(std::count(installed.err.begin(), installed.err.end(), '\n'), 1) << installed.err;
  }
  expect_untouched();
  EXPECT_EQ(panel("usual"), before_.at("usual"));
}

// Names a Linux folder may have and a list must not misread: a backslash,
// which no Windows name holds and a Windows path takes for a separator, so
// that no run could ever name the folder (listed with the reason, changed by
// none); bidirectional controls, which would show another name (escaped as
// control characters are); " -> ", which would read as an alias in the list.
std::vector<std::string> lines_sorted(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(OddNames, ANameIsShownAsItIsAndListedOnlyWhereARunCanChangeIt) {
  WorkFolder work;
  const fs::path host = work.path() / "host";
  fs::create_directories(host / "aircraft");
  write_bytes(host / "tivak.cfg", kWindowFile);
  const std::string rlo = "rlo\xE2\x80\xAEgpj.exe", arrow = "a -> aircraft", backslash = "back\\slash";
  for (const std::string& name : {rlo, arrow, backslash + "/panel", std::string("usual")}) {
    fs::create_directories(host / "aircraft" / name);
    write_bytes(host / "aircraft" / name / "panel.cfg", usual_panel());
  }
  const std::string out = (work.path() / "out").string(), err = (work.path() / "err").string();
  auto cli = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {SEMBRIX_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    CliRun r;
    r.status = run(argv, host, out, err);
    r.out = read_bytes(out);
    r.err = read_bytes(err);
    return r;
  };
  const std::string shown_rlo = "rlo\\342\\200\\256gpj.exe", shown_arrow = "a -\\076 aircraft";
  const std::string why = ": the name back\\\\slash holds a backslash, which no Windows name can; not changed";
  const CliRun listed = cli({"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(lines_sorted(listed.out),
            lines_sorted("  aircraft/" + shown_arrow + "\n  aircraft/back\\\\slash/panel (" + why.substr(2) +
                         ")\n  aircraft/" + shown_rlo + "\n  aircraft/usual\n"));
  const CliRun installed = cli({"install", "--all"});
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(lines_sorted(installed.out),
            lines_sorted("installed aircraft/" + arrow + "\ninstalled aircraft/" + shown_rlo +
                         "\ninstalled aircraft/usual\nskipped aircraft/back\\\\slash/panel" + why + "\n"));
  EXPECT_EQ(read_bytes(host / "aircraft" / backslash / "panel" / "panel.cfg"), usual_panel());
  EXPECT_NE(read_bytes(host / "aircraft" / rlo / "panel.cfg"), usual_panel());
  // Named (with the backslash that a shell passes on as it is), it fails
  // once, with the reason, as the list said.
  const CliRun named = cli({"remove", "aircraft/" + backslash + "/panel"});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(std::count(named.err.begin(), named.err.end(), '\n'), 1) << named.err;
}

}  // namespace
