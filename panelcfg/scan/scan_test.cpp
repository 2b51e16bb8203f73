#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <cstdint>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "panelcfg/panelcfg.h"
#include "panelcfg/rewrite/rewrite.h"
#include "platform/fs/testing/fault_file_system.h"
#include "tests/support/panel_files.h"

#include "tests/support/current_folder.h"
#include "tests/support/file_attributes.h"

namespace sembrix::panelcfg {
namespace {

using sembrix::testing::native_path;
using test::join_lines;
using test::Lines;

FileSystem& fs() { return platform::native_file_system(); }

TEST(CheckPanel, FindsTheSectionAndTheTitleAsTheRulesSay) {
  const struct {
    const char* what;
    std::string bytes;
    const char* title;
    bool has_section, installed;
  } cases[] = {
      {"entry of the title", join_lines({"[Window Titles]", "window00=Main", "window02=Clock"}), "Clock", true, true},
      {"other case", join_lines({"[window titles]", "Window05=clock"}), "Clock", true, true},
      {"a title that only begins it", join_lines({"[window titles]", "Window05=clock face"}), "Clock", true, false},
      {"one digit", join_lines({"[Window Titles]", "window2=Clock"}), "Clock", true, false},
      {"blanks around =", join_lines({"[Window Titles]", "window02 = Clock  "}), "Clock", true, true},
      {"after the section", join_lines({"[Window Titles]", "window00=Main", "[Window00]", "window01=Clock"}), "Clock",
       true, false},
      {"second section ignored",
       join_lines({"[Window Titles]", "window00=Main", "[x]", "[Window Titles]", "window01=Clock"}), "Clock", true,
       false},
      {"indented header", join_lines({"  [WINDOW TITLES] ; c", "window00=Clock"}), "Clock", true, true},
      {"header is the last line", join_lines({"[a]", "[Window Titles]"}), "Clock", false, false},
      {"header then an empty line", join_lines({"[Window Titles]", ""}), "Clock", true, false},
      {"no title in force", join_lines({"[Window Titles]", "window00=Clock"}), "", true, false},
      {"no section", join_lines({"[Views]", "window00=Clock"}), "Clock", false, false},
      {"empty file", "", "Clock", false, false},
      {"LF line ends", "[Window Titles]\nwindow00=Clock\n[Window00]\n", "Clock", true, true},
      {"byte-order mark", "\xEF\xBB\xBF[Window Titles]\r\nwindow00=Clock\r\n", "Clock", true, true},
      {"title with a blank", join_lines({"[Window Titles]", "window00=Clock "}), "Clock ", true, true},
      {"title entry without a number", join_lines({"[Window Titles]", "window1 =Clock"}), "Clock", true, false},
      {"byte 26 before it", "[Window Titles]\r\n\x1awindow00=Clock\r\n", "Clock", false, false},
  };
  test::Host host;
  for (const auto& c : cases) {
    host.dir.write("aircraft/a/panel.cfg", c.bytes);
    const ProbeResult got = check_panel(fs(), host.panel(), c.title);
    EXPECT_EQ(got.has_section, c.has_section) << c.what;
    EXPECT_EQ(got.installed, c.installed) << c.what;
  }
  EXPECT_FALSE(check_panel(fs(), host.panel("aircraft/none"), "Clock").has_section);
}

// Asked to, the probe reads on to the sections of the title's windows: a
// window whose section does not begin with the install's "//" line is one
// of the panel's own.
TEST(CheckPanel, TellsThePanelsOwnWindowsFromInstalledOnes) {
  const struct {
    const char* what;
    Lines lines;
    bool installed, own;
  } cases[] = {
      {"installed",
       {"[Window Titles]", "window00=Main", "window01=GPS", "", "[Window00]", "a", "", "[Window01]", "//GPS", "b"},
       true,
       false},
      {"own",
       {"[Window Titles]", "window00=Main", "window01=GPS", "[Window00]", "a", "[Window01]", "file=gps.bmp"},
       true,
       true},
      {"the mark after another line", {"[Window Titles]", "window01=GPS", "[Window01]", "k=a", "//GPS"}, true, true},
      {"no section", {"[Window Titles]", "window01=GPS", "[Window00]", "//GPS"}, true, true},
      {"an empty section", {"[Window Titles]", "window01=GPS", "[Window01]", "[Window02]", "//GPS"}, true, true},
      {"the window file's title marks it",
       {"[Window Titles]", "window01=GPS", "[Window01]", "//Fuel Planner"},
       true,
       false},
      {"own beside installed",
       {"[Window Titles]", "window01=GPS", "window03=GPS", "[Window01]", "k", "[Window03]", "//gps"},
       true,
       false},
      {"the first section of the number decides",
       {"[Window Titles]", "window01=GPS", "[Window01]", "k", "[Window01]", "//GPS"},
       true,
       true},
      {"Bonanza-like", {"[Window Titles]", "Window01=GPS500", "Window02=GPSXv8", "[Window01]", "//GPS"}, false, false},
  };
  test::Host host;
  for (const auto& c : cases) {
    host.dir.write("aircraft/a/panel.cfg", join_lines(c.lines));
    const ProbeResult got = check_panel(fs(), host.panel(), "GPS", "Fuel Planner", true);
    EXPECT_EQ(got.installed, c.installed) << c.what;
    EXPECT_EQ(got.own, c.own) << c.what;
    // The scan's probe does not read the sections.
    EXPECT_FALSE(check_panel(fs(), host.panel(), "GPS").own) << c.what;
  }
}

TEST(CheckPanel, ReadsAPanelFileWhoseNameDiffersInCase) {
  test::Host host;
  host.dir.write("aircraft/a/PANEL.CFG", join_lines({"[Window Titles]", "window00=Clock"}));
  const ProbeResult got = check_panel(fs(), host.panel(), "Clock");
  EXPECT_TRUE(got.has_section);
  EXPECT_TRUE(got.installed);
}

// The file the window's editor must open: the one the scan reads.
TEST(ExistingPanelFile, NamesThePanelFileInTheCaseItIsWritten) {
  test::Host host;
  host.dir.write("aircraft/jet/PANEL.CFG", "x");
#if !defined(_WIN32)
  // Two case variants, only where names tell case apart: panel.cfg itself.
  host.dir.write("aircraft/twice/Panel.Cfg", "x");
  host.dir.write("aircraft/twice/panel.cfg", "x");
#endif
  host.dir.write("aircraft/dir/panel.cfg/panel.cfg", "x");  // a folder of that name is no file
  host.dir.make_folder("aircraft/none");
  const struct {
    const char* folder;
    const char* name;
  } cases[] = {
    {"aircraft/jet", "PANEL.CFG"},
#if !defined(_WIN32)
    {"aircraft/twice", "panel.cfg"},
#endif
    {"aircraft/dir", "panel.cfg"},
    {"aircraft/none", "panel.cfg"},
    {"aircraft/missing", "panel.cfg"},
  };
  for (const auto& c : cases) {
    const std::string folder = host.dir.at(c.folder);
    EXPECT_EQ(existing_panel_file(fs(), folder), folder + platform::kPathSeparator + c.name) << c.folder;
  }
}

const std::string kUsable = join_lines({"[Window Titles]", "window00=Main"});
const std::string kInstalled = join_lines({"[Window Titles]", "window00=Main", "window01=Clock"});

Lines scan(const std::string& folder, const std::string& title) {
  Lines entries;
  find_panels(fs(), folder, title, [&](std::string entry) { entries.push_back(std::move(entry)); });
  return entries;
}

TEST(FindPanels, ListsEveryUsablePanelFileOnceWithItsMark) {
  test::Host host;
  const sembrix::testing::CurrentFolder in_host(host.dir.path());
  host.dir.write("aircraft/panel.cfg", kUsable);
  host.dir.write("aircraft/trainer/panel.cfg", kInstalled);
  host.dir.write("aircraft/trainer/old/panel.cfg", kUsable);
  host.dir.write("aircraft/jet/PANEL.CFG", kInstalled);
#if !defined(_WIN32)
  // Two case variants (only where names tell case apart): one entry, read
  // from panel.cfg itself.
  host.dir.write("aircraft/twice/panel.cfg", kUsable);
  host.dir.write("aircraft/twice/Panel.Cfg", kInstalled);
#endif
  host.dir.write("aircraft/nosection/panel.cfg", join_lines({"[Views]"}));
  host.dir.write("aircraft/bak/panel.cfg.bak", kUsable);
  host.dir.write("aircraft/dir/panel.cfg/panel.cfg", kUsable);  // a folder of that name is entered
  host.dir.write("aircraft/.hidden/panel.cfg", kUsable);
  host.dir.write("aircraft/hiddenfile/.panel.cfg", kUsable);
  host.dir.make_folder("aircraft/empty");
#if !defined(_WIN32)
  // Links to folders need a privilege on Windows; its hidden and system
  // entries are tested with its file system.
  ASSERT_EQ(symlink("..", host.dir.at("aircraft/trainer/loop").c_str()), 0);  // never followed
#endif

  Lines got = scan("aircraft", "clock");
  Lines sorted = got;
  std::sort(sorted.begin(), sorted.end());
  Lines expected {
    "  aircraft", "  aircraft/dir/panel.cfg", "  aircraft/trainer/old",
#if !defined(_WIN32)
        "  aircraft/twice",
#endif
        "# aircraft/jet", "# aircraft/trainer"
  };
  for (std::string& entry : expected) entry = native_path(entry);
  EXPECT_EQ(sorted, expected);
  // Depth first: the entries below a folder come together.
  const auto trainer = std::find(got.begin(), got.end(), native_path("# aircraft/trainer"));
  const auto old = std::find(got.begin(), got.end(), native_path("  aircraft/trainer/old"));
  EXPECT_EQ(std::abs(trainer - old), 1);

  for (const std::string& entry : scan("aircraft", "")) EXPECT_EQ(entry.substr(0, 2), "  ");
  EXPECT_TRUE(scan("no-such-folder", "clock").empty());
}

// Each folder's entries come in Windows' order on every system: names
// upper-cased, then by character, so "b" < "PANEL.CFG" < "_x" and "Zulu" <
// "\xC3\xA9t\xC3\xA9"; a folder's own entry stands where its panel file
// comes among its subfolders.
TEST(FindPanels, TakesEachFoldersEntriesInWindowsOrder) {
  test::Host host;
  const sembrix::testing::CurrentFolder in_host(host.dir.path());
  const Lines in_order = {"  aircraft/a/b", "  aircraft/a",  "  aircraft/a/_x", "  aircraft/B2",
                          "  aircraft/c10", "  aircraft/C9", "  aircraft/Zulu", "  aircraft/\xC3\xA9t\xC3\xA9"};
  for (auto it = in_order.rbegin(); it != in_order.rend(); ++it) host.dir.write(it->substr(2) + "/Panel.cfg", kUsable);
  Lines expected;
  for (const std::string& entry : in_order) expected.push_back(native_path(entry));
  EXPECT_EQ(scan("aircraft", "x"), expected);
}

#if defined(_WIN32)
// Windows marks what a scan must pass over by attributes (POSIX by a leading
// dot, tested above).
TEST(FindPanels, PassesOverHiddenAndSystemEntries) {
  using sembrix::testing::Attribute;
  test::Host host;
  const sembrix::testing::CurrentFolder in_host(host.dir.path());
  for (const char* folder : {"visible", "hidden", "system", "hiddenfile", "systemfile"})
    host.dir.write(std::string("aircraft/") + folder + "/panel.cfg", kUsable);
  sembrix::testing::set_attribute(host.dir.at("aircraft/hidden"), Attribute::Hidden);
  sembrix::testing::set_attribute(host.dir.at("aircraft/system"), Attribute::System);
  sembrix::testing::set_attribute(host.dir.at("aircraft/hiddenfile/panel.cfg"), Attribute::Hidden);
  sembrix::testing::set_attribute(host.dir.at("aircraft/systemfile/panel.cfg"), Attribute::System);
  EXPECT_EQ(scan("aircraft", "x"), Lines{native_path("  aircraft/visible")});
}
#endif

TEST(FindPanels, WalksADeepTree) {
  test::Host host;
  const sembrix::testing::CurrentFolder in_host(host.dir.path());
  std::string folder = "aircraft";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
#if defined(_WIN32)
  // Past MAX_PATH already; Wine walks the whole path for every call, which
  // makes a thousand levels take most of a minute there.
  constexpr int kDepth = 200;
#else
  constexpr int kDepth = 1000;
#endif
  for (int depth = 0; depth < kDepth; ++depth) {
    folder += "/d";
    ASSERT_TRUE(std::filesystem::create_directory(folder)) << depth;
  }
  sembrix::testing::write_file(folder + "/panel.cfg", kUsable);
  EXPECT_EQ(scan("aircraft", "x"), Lines{native_path("  " + folder)});
}

// The scan that reads several folders at once lists exactly what the scan
// of one folder after the other lists, in the same order: a tree of a few
// hundred folders of random shape (a fixed seed), panel files in several
// letter cases at every level, among subfolders named so that each
// folder's panel file stands between them, and hidden folders.
TEST(FindPanels, ListsTheSameWhenItReadsSeveralFoldersAtOnce) {
  test::Host host;
  const sembrix::testing::CurrentFolder in_host(host.dir.path());
  std::uint64_t seed = 24;
  auto next = [&seed](int below) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(below));
  };
  const char* const kPanelNames[] = {"panel.cfg", "PANEL.CFG", "Panel.cfg"};
  const char* const kFolderNames[] = {"a", "Panel", "pz", "Z", "o", ".hidden", "b2", "panel.cfh"};
  std::vector<std::pair<std::string, int>> folders{{"aircraft", 0}};
  int made = 0;
  for (std::size_t i = 0; i < folders.size() && made < 400; ++i) {
    const std::string folder = folders[i].first;
    const int depth = folders[i].second;
    const int children = depth >= 5 ? 0 : 1 + next(5);
    for (int c = 0; c < children; ++c) {
      const std::string child = folder + "/" + kFolderNames[next(8)] + std::to_string(c);
      std::filesystem::create_directories(host.dir.at(child));
      folders.push_back({child, depth + 1});
      ++made;
    }
  }
  for (const auto& folder : folders) {
    if (next(3) == 0) continue;
    const std::string content = next(5) == 0 ? join_lines({"[Window Titles]", "window00=Clock"}) : kUsable;
    host.dir.write(folder.first + "/" + kPanelNames[next(3)], content);
  }
  platform::FaultFileSystem in_turn(fs());
  ASSERT_GT(scan_workers(fs()), 1u);
  ASSERT_EQ(scan_workers(in_turn), 1u);
  Lines at_once, one_by_one;
  find_panels(fs(), "aircraft", "Clock", [&](std::string entry) { at_once.push_back(std::move(entry)); });
  find_panels(in_turn, "aircraft", "Clock", [&](std::string entry) { one_by_one.push_back(std::move(entry)); });
  EXPECT_GT(one_by_one.size(), 100u);
  EXPECT_EQ(at_once, one_by_one);

  // A probe that throws ends the scan with its exception, on the caller's
  // thread, after the entries before it.
  Lines before_throw;
  const auto throwing = [](FileSystem& folder, const std::string& name) -> ProbeResult {
    if (check_panel(folder, name, "Clock").installed) throw std::runtime_error("probe failed");
    return check_panel(folder, name, "Clock");
  };
  EXPECT_THROW(find_panels(fs(), "aircraft", throwing, [&](std::string entry) { before_throw.push_back(entry); }),
               std::runtime_error);
  const auto first_marked =
      std::find_if(one_by_one.begin(), one_by_one.end(), [](const std::string& entry) { return entry[0] == '#'; });
  ASSERT_NE(first_marked, one_by_one.end());
  EXPECT_EQ(before_throw, Lines(one_by_one.begin(), first_marked));
}

// A file system over the native one in which every folder whose name begins
// with "x" cannot be opened, safe for calls from several threads; it takes
// as many calls at once as it is told.
class ClosedXFolders final : public platform::FileSystemWrapper {
 public:
  explicit ClosedXFolders(unsigned calls) : FileSystemWrapper(fs()), calls_(calls) {}
  static constexpr platform::ErrorCode kClosed = EACCES;

  class Wrapped final : public platform::FolderWrapper {
   public:
    using FolderWrapper::FolderWrapper;
    platform::ErrorCode open_folder(const std::string& name, platform::Links links,
                                    std::unique_ptr<platform::Folder>& folder) override {
      folder.reset();
      if (name[0] == 'x') return kClosed;
      std::unique_ptr<platform::Folder> opened;
      const platform::ErrorCode code = FolderWrapper::open_folder(name, links, opened);
      if (code == 0) folder = std::make_unique<Wrapped>(std::move(opened));
      return code;
    }
  };

  platform::ErrorCode open_folder(const std::string& path, std::unique_ptr<platform::Folder>& folder) override {
    folder.reset();
    std::unique_ptr<platform::Folder> opened;
    const platform::ErrorCode code = FileSystemWrapper::open_folder(path, opened);
    if (code == 0) folder = std::make_unique<Wrapped>(std::move(opened));
    return code;
  }
  unsigned calls_at_once() const override { return calls_; }

 private:
  unsigned calls_;
};

// The folders that cannot be opened are named in the same order, between
// the same entries, whether the scan reads several folders at once or one
// after the other.
TEST(FindPanels, NamesTheFoldersItCannotReadInTheSameOrderWhenItReadsSeveralAtOnce) {
  test::Host host;
  const sembrix::testing::CurrentFolder in_host(host.dir.path());
  for (const char* folder : {"aircraft/a", "aircraft/b/xb", "aircraft/b/c", "aircraft/xa/d", "aircraft/m/n/xo",
                             "aircraft/m/n/p", "aircraft/m/xq", "aircraft/z"}) {
    host.dir.write(std::string(folder) + "/panel.cfg", kUsable);
  }
  host.dir.write("aircraft/m/panel.cfg", kUsable);
  auto scan_with = [](unsigned calls) {
    ClosedXFolders closed(calls);
    Lines said;
    find_panels(
        closed, "aircraft", "x", [&](std::string entry) { said.push_back(entry); },
        [&](const std::string& folder, const std::string& reason) { said.push_back(folder + ": " + reason); });
    return said;
  };
  const std::string closed = ": " + fs().describe(ClosedXFolders::kClosed);
  const Lines expected = {native_path("  aircraft/a"),
                          native_path("  aircraft/b/c"),
                          native_path("aircraft/b/xb") + closed,
                          native_path("  aircraft/m/n/p"),
                          native_path("aircraft/m/n/xo") + closed,
                          native_path("  aircraft/m"),
                          native_path("aircraft/m/xq") + closed,
                          native_path("aircraft/xa") + closed,
                          native_path("  aircraft/z")};
  EXPECT_EQ(scan_with(1), expected);
  for (int round = 0; round < 20; ++round) ASSERT_EQ(scan_with(8), expected) << round;
}

// Each folder that cannot be opened or read is named with the reason, and
// the scan goes on with the others.
TEST(FindPanels, NamesEveryFolderThatCannotBeRead) {
  test::Host host;
  const sembrix::testing::CurrentFolder in_host(host.dir.path());
  host.dir.write("aircraft/a/panel.cfg", kUsable);
  host.dir.write("aircraft/b/panel.cfg", kUsable);
  constexpr platform::ErrorCode kNoRight = EACCES, kNoHandle = EMFILE;
  const struct {
    const char* what;
    platform::FsOp op;
    platform::ErrorCode code;
  } cases[] = {
      // The root is opened first, then "a": the second of each is "a".
      {"a folder that cannot be listed", platform::FsOp::List, kNoRight},
      {"out of handles", platform::FsOp::OpenFolder, kNoHandle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FaultFileSystem faulty(fs());
    faulty.fail(c.op, 2, c.code);
    Lines entries, unreadable;
    find_panels(
        faulty, "aircraft", "x", [&](std::string entry) { entries.push_back(std::move(entry)); },
        [&](const std::string& folder, const std::string& reason) { unreadable.push_back(folder + ": " + reason); });
    EXPECT_EQ(entries, Lines{native_path("  aircraft/b")});
    EXPECT_EQ(unreadable, Lines{native_path("aircraft/a") + ": " + fs().describe(c.code)});
  }
  Lines unreadable;
  find_panels(
      fs(), "missing", "x", [](std::string) {},
      [&](const std::string& folder, const std::string& reason) { unreadable.push_back(folder + ": " + reason); });
  EXPECT_EQ(unreadable, Lines{"missing: " + fs().describe(ENOENT)});
}

#if !defined(_WIN32)
TEST(FindPanels, NamesAFolderClosedToTheUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder (the stress tests run this as nobody)";
  test::Host host;
  const sembrix::testing::CurrentFolder in_host(host.dir.path());
  host.dir.write("aircraft/locked/panel.cfg", kUsable);
  host.dir.write("aircraft/open/panel.cfg", kUsable);
  chmod(host.dir.at("aircraft/locked").c_str(), 0);
  Lines unreadable;
  const auto report = [&](const std::string& folder, const std::string& reason) {
    unreadable.push_back(folder + ": " + reason);
  };
  Lines entries;
  find_panels(
      fs(), "aircraft", "x", [&](std::string entry) { entries.push_back(std::move(entry)); }, report);
  chmod(host.dir.at("aircraft/locked").c_str(), 0755);
  EXPECT_EQ(entries, Lines{"  aircraft/open"});
  EXPECT_EQ(unreadable, Lines{"aircraft/locked: " + fs().describe(EACCES)});
}

// A folder whose path is longer than the system takes in one call is
// entered all the same, by handle, and its panel file listed and rewritten.
TEST(FindPanels, ReachesAFolderPastThePathLimit) {
  test::Host host;
  const sembrix::testing::CurrentFolder in_host(host.dir.path());
  std::string folder = "aircraft";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  const std::string name(250, 'd');
  for (int depth = 0; depth < 20; ++depth) {  // past 4,096 bytes
    ASSERT_EQ(mkdirat(at, name.c_str(), 0755), 0) << depth;
    const int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(at);
    ASSERT_GE(at = next, 0) << depth;
    folder += "/" + name;
  }
  const int file = openat(at, "panel.cfg", O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, kUsable.data(), kUsable.size()), static_cast<ssize_t>(kUsable.size()));
  close(file);
  ASSERT_GT(folder.size(), 4096u);

  Lines unreadable;
  Lines entries;
  find_panels(
      fs(), "aircraft", "Clock", [&](std::string entry) { entries.push_back(std::move(entry)); },
      [&](const std::string& path, const std::string& reason) { unreadable.push_back(path + ": " + reason); });
  EXPECT_EQ(entries, Lines{"  " + folder});
  EXPECT_EQ(unreadable, Lines{});

  host.dir.write("tivak.cfg", join_lines({"//Clock", "k=c"}));
  RewriteRun run(fs());
  EXPECT_TRUE(run.install(folder + "/panel.cfg", "Clock", "tivak.cfg").replaced());
  EXPECT_EQ(scan("aircraft", "Clock"), Lines{"# " + folder});
  close(at);
}

// A folder swapped for a link to one outside while the scan works is never
// scanned through the link: the window installed outside is never listed.
TEST(FindPanels, AFolderSwappedForALinkDuringTheScanIsNotFollowed) {
  namespace stdfs = std::filesystem;
  struct SwapAt final : platform::FaultFileSystem {
    SwapAt(platform::FsOp when, int nth, std::function<void()> swap)
        : FaultFileSystem(fs()), when_(when), nth_(nth), swap_(std::move(swap)) {}
    void before(platform::FsOp op) override {
      if (op == when_ && ++seen_ == nth_) swap_();
    }
    platform::FsOp when_;
    int nth_, seen_ = 0;
    std::function<void()> swap_;
  };
  bool swapped_any = false;
  for (const platform::FsOp kind : {platform::FsOp::OpenFolder, platform::FsOp::List, platform::FsOp::Open}) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(platform::fs_op_name(kind)) + " " + std::to_string(nth));
      test::Host host;
      sembrix::testing::TempDir outside;
      const sembrix::testing::CurrentFolder in_host(host.dir.path());
      host.dir.write("aircraft/a/inner/panel.cfg", kUsable);
      outside.write("inner/panel.cfg", kInstalled);
      bool swapped = false;
      SwapAt swapping(kind, nth, [&] {
        stdfs::rename(host.dir.at("aircraft/a"), host.dir.at("aircraft/moved"));
        stdfs::create_directory_symlink(outside.path(), host.dir.at("aircraft/a"));
        swapped = true;
      });
      Lines entries;
      find_panels(swapping, "aircraft", "Clock", [&](std::string entry) { entries.push_back(std::move(entry)); });
      if (!swapped) break;
      swapped_any = true;
      for (const std::string& entry : entries) EXPECT_EQ(entry.rfind("# ", 0), std::string::npos) << entry;
    }
  }
  EXPECT_TRUE(swapped_any);
}
#endif

}  // namespace
}  // namespace sembrix::panelcfg
