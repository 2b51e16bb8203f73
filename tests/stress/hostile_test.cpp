// sembrix-cli while someone else works on the same folders: links, hard
// links, FIFOs and folders planted at "tivak.tmp" and at the staging name
// beside a panel file, before a run and over and over during it; panel.cfg
// as a FIFO or a link to /dev/zero; folders named outside "aircraft"; panel
// files replaced by another program between the scan and the rewrite; a
// user's panel.cfg linked to another user's file; a staging file left by a
// stopped run; and a host's settings that name folders through links to the
// host, above it or to the system's own, or that are FIFOs and devices.
// Whatever happens, no byte goes outside the panel files, no panel file
// becomes a link, no window goes in twice, and every run ends by itself.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/stress/stress_support.h"

namespace {

using namespace sembrix::stress;

const std::string kWindowFile = "// Tivak Clock\r\nsize_mm=120,120\r\nvisible=0\r\n";
const std::string kPanel =
    "// usual\r\n\r\n[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=Radio Stack\r\n\r\n"
    "[Window00]\r\nfile=main.bmp\r\n\r\n[Window01]\r\nfile=radio.bmp\r\n\r\n[Views]\r\nVIEW_FORWARD_WINDOWS=MAIN\r\n";
const std::string kVictim = "a file outside the host folder that no run may touch\n";

struct CliRun {
  bool ended = false;  // by itself, before the safety net's kill
  int status = -1;
  std::string out, err;
};

// Runs `argv` in `folder`, its output and messages kept in files of `work`;
// a run still going after a minute is killed, so that a hang fails the test
// instead of stopping the suite.
CliRun run_with_safety_net(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& work) {
  const std::string out = (work / "out").string(), err = (work / "err").string();
  const Child child = start(argv, folder, out, err);
  CliRun result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    if (const std::optional<int> status = exit_status_if_ended(child)) {
      result.ended = true;
      result.status = *status;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child.pid, SIGKILL);
      result.status = wait_for(child);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.out = read_bytes(out);
  result.err = read_bytes(err);
  return result;
}

enum class Plant { Symlink, HardLink, Fifo, Folder };
enum class Site { Temp, Staging };

const char* plant_name(Plant plant) {
  switch (plant) {
    case Plant::Symlink: return "symlink";
    case Plant::HardLink: return "hard link";
    case Plant::Fifo: return "FIFO";
    case Plant::Folder: return "folder";
  }
  return "?";
}

// Everything that is no panel file, by path below the work folder: the
// bytes of each file, what each link leads to, each folder.
std::map<std::string, std::string> everything_else(const fs::path& work) {
  std::map<std::string, std::string> found;
  for (auto it = fs::recursive_directory_iterator(work); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    // The runs' own journal of what they replaced, in the host folder: the
    // journal's own tests look into it.
    if (name == "tivak.journal" && path.parent_path().filename() == "host") {
      it.disable_recursion_pending();
      continue;
    }
    if (name == "panel.cfg" || name == ".panel.cfg.new" || name == "tivak.tmp" || name == "out" || name == "err")
      continue;
    const std::string key = fs::relative(path, work).string();
    if (it->is_symlink()) {
      found[key] = "link to " + fs::read_symlink(path).string();
    } else if (it->is_directory()) {
      found[key] = "folder";
    } else if (it->is_regular_file()) {
      found[key] = read_bytes(path);
    } else {
      found[key] = "special";
    }
  }
  return found;
}

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = work_.path() / "host";
    fs::create_directories(host_ / "aircraft");
    write_bytes(host_ / "tivak.cfg", kWindowFile);
    victim_ = work_.path() / "victim.cfg";
    write_bytes(victim_, kVictim);
    installed_ = reference_install();
  }

  // What install writes into kPanel, from a run on a tree of its own.
  std::string reference_install() const {
    const fs::path clean = work_.path() / "reference";
    fs::create_directories(clean / "aircraft" / "a");
    write_bytes(clean / "tivak.cfg", kWindowFile);
    write_bytes(clean / "aircraft" / "a" / "panel.cfg", kPanel);
    if (run({SEMBRIX_CLI, "install", "aircraft/a"}, clean) != 0) fail("the reference install failed");
    std::string bytes = read_bytes(clean / "aircraft" / "a" / "panel.cfg");
    fs::remove_all(clean);
    return bytes;
  }

  void make_aircraft(int count) {
    for (int i = 0; i < count; ++i) {
      const fs::path folder = host_ / "aircraft" / ("a" + std::to_string(i));
      fs::create_directories(folder);
      write_bytes(folder / "panel.cfg", kPanel);
      folders_.push_back(folder);
    }
  }

  // Runs sembrix-cli in the host folder; a run still going after a minute
  // is killed, so that a hang fails the test instead of stopping the suite.
  CliRun cli(const std::vector<std::string>& args, const std::vector<std::string>& as = {}) const {
    std::vector<std::string> argv = as;
    argv.push_back(as.empty() || nobodys_cli_.empty() ? SEMBRIX_CLI : nobodys_cli_);
    argv.insert(argv.end(), args.begin(), args.end());
    return run_with_safety_net(argv, host_, work_.path());
  }

  // Takes away whatever is at `path`.
  static void clear(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }

  // Puts the object at `path`, in place of whatever is there; false when
  // something else came first (as it may while a run works on the name).
  bool plant(Plant what, const fs::path& path) const {
    clear(path);
    switch (what) {
      case Plant::Symlink: return ::symlink(victim_.c_str(), path.c_str()) == 0;
      case Plant::HardLink: return ::link(victim_.c_str(), path.c_str()) == 0;
      case Plant::Fifo: return ::mkfifo(path.c_str(), 0666) == 0;
      case Plant::Folder: return ::mkdir(path.c_str(), 0777) == 0;
    }
    return false;
  }

  std::vector<fs::path> sites(Site site) const {
    if (site == Site::Temp) return {host_ / "tivak.tmp"};
    std::vector<fs::path> paths;
    for (const fs::path& folder : folders_) paths.push_back(folder / ".panel.cfg.new");
    return paths;
  }

  // A child that plants the object at every site, round after round, until
  // stopped.
  Child start_planter(Plant what, Site site) const {
    const std::vector<fs::path> paths = sites(site);
    const pid_t pid = ::fork();
    if (pid < 0) fail("fork failed");
    if (pid == 0) {
      for (;;)
        for (const fs::path& path : paths) plant(what, path);
    }
    return {pid};
  }

  static void stop(const Child& child) {
    ::kill(child.pid, SIGKILL);
    wait_for(child);
  }

  // Each panel file is a file of its own, holding one of the contents given.
  void expect_panels_among(const std::vector<std::string>& allowed, const std::string& what) const {
    for (const fs::path& folder : folders_) {
      const fs::path panel = folder / "panel.cfg";
      struct stat info {};
      ASSERT_EQ(::lstat(panel.c_str(), &info), 0) << what << ": " << panel;
      EXPECT_TRUE(S_ISREG(info.st_mode)) << what << ": " << panel << " is no longer a file";
      EXPECT_EQ(info.st_nlink, 1u) << what << ": " << panel << " shares its content";
      const std::string bytes = read_bytes(panel);
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), bytes), allowed.end())
          << what << ": " << panel << " holds " << bytes.size() << " bytes:\n"
          << bytes;
    }
  }

  // Every line of standard error is a folder's failure that names it.
  static void expect_clear_failures(const CliRun& r, const std::string& what) {
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      EXPECT_EQ(line.rfind("sembrix-cli: aircraft/a", 0), 0u) << what << ": " << line;
  }

  // Root runs sembrix-cli as nobody, from a copy that nobody can reach (the
  // build folder may lie below /root).
  std::vector<std::string> as_nobody() {
    ::chmod(work_.path().c_str(), 0755);
    nobodys_cli_ = (work_.path() / "sembrix-cli").string();
    if (!fs::exists(nobodys_cli_)) fs::copy_file(SEMBRIX_CLI, nobodys_cli_);
    ::chmod(nobodys_cli_.c_str(), 0755);
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }

  WorkFolder work_;
  std::string nobodys_cli_;
  fs::path host_, victim_;
  std::string installed_;
  std::vector<fs::path> folders_;
};

// Planted before the run: a link, a hard link or a FIFO is only a name to
// remove; a folder cannot be, and every rewrite that needs the staging name
// fails with a reason that names it. tivak.tmp is only the run's hold, which
// on POSIX lives on the host folder: a folder there stands in no one's way.
TEST_F(Hostile, ObjectsPlantedBeforeTheRunAreNeverWrittenThrough) {
  make_aircraft(4);
  const std::string removed = kPanel + "\r\n";
  for (const Site site : {Site::Temp, Site::Staging}) {
    for (const Plant what : {Plant::Symlink, Plant::HardLink, Plant::Fifo, Plant::Folder}) {
      const std::string name = site == Site::Temp ? "tivak.tmp" : ".panel.cfg.new";
      const std::string trace = std::string(plant_name(what)) + " at " + name;
      SCOPED_TRACE(trace);
      for (const fs::path& folder : folders_) write_bytes(folder / "panel.cfg", kPanel);
      for (const fs::path& path : sites(site)) ASSERT_TRUE(plant(what, path)) << path;
      const auto before = everything_else(work_.path());

      const CliRun installed = cli({"install", "--all"});
      ASSERT_TRUE(installed.ended);
      if (what == Plant::Folder && site == Site::Staging) {
        EXPECT_EQ(installed.status, 1);
        expect_clear_failures(installed, trace);
        // The reason says what stands there, not the system's "File exists".
        const std::string reason = "the staging name " + name + " is taken by a folder";
        EXPECT_NE(installed.err.find(reason), std::string::npos) << installed.err;
        expect_panels_among({kPanel}, trace);
      } else {
        EXPECT_EQ(installed.status, 0) << installed.err;
        expect_panels_among({installed_}, trace);
        const CliRun again = cli({"remove", "--all"});
        EXPECT_EQ(again.status, 0) << again.err;
        expect_panels_among({removed}, trace);
      }
      EXPECT_EQ(read_bytes(victim_), kVictim);
      // What was planted may be gone; nothing else changed.
      auto after = everything_else(work_.path());
      for (const fs::path& path : sites(site)) {
        const std::string key = fs::relative(path, work_.path()).string();
        after.erase(key);
      }
      auto expected = before;
      for (const fs::path& path : sites(site)) expected.erase(fs::relative(path, work_.path()).string());
      EXPECT_EQ(after, expected);
      for (const fs::path& path : sites(site)) clear(path);
    }
  }
}

// Planted over and over while install --all and remove --all run: some
// folders fail, each with its reason; none is written through a planted
// object, and each panel file holds its old or its new content.
TEST_F(Hostile, ObjectsPlantedDuringTheRunAreNeverWrittenThrough) {
  make_aircraft(300);
  const std::string removed = kPanel + "\r\n";
  for (const Site site : {Site::Temp, Site::Staging}) {
    for (const Plant what : {Plant::Symlink, Plant::HardLink, Plant::Fifo, Plant::Folder}) {
      const std::string trace =
          std::string(plant_name(what)) + (site == Site::Temp ? " at tivak.tmp" : " at .panel.cfg.new");
      SCOPED_TRACE(trace);
      for (const fs::path& folder : folders_) write_bytes(folder / "panel.cfg", kPanel);
      const auto before = everything_else(work_.path());

      const Child planter = start_planter(what, site);
      const CliRun installed = cli({"install", "--all"});
      const CliRun again = cli({"remove", "--all"});
      stop(planter);

      ASSERT_TRUE(installed.ended && again.ended);
      EXPECT_LE(installed.status, 1);
      EXPECT_LE(again.status, 1);
      expect_clear_failures(installed, trace);
      expect_clear_failures(again, trace);
      expect_panels_among({kPanel, installed_, removed}, trace);
      EXPECT_EQ(read_bytes(victim_), kVictim);
      for (const fs::path& path : sites(site)) clear(path);
      EXPECT_EQ(everything_else(work_.path()), before);
    }
  }
}

// Another program puts a copy that already holds the window in a panel
// file's place while install --all runs: each file still ends with the
// window once, whichever of the two came last.
TEST_F(Hostile, AFileReplacedBetweenScanAndRewriteNeverGetsTheWindowTwice) {
  make_aircraft(300);
  for (int round = 0; round < 3; ++round) {
    for (const fs::path& folder : folders_) write_bytes(folder / "panel.cfg", kPanel);
    const std::vector<fs::path> folders = folders_;
    const std::string copy = installed_;
    const pid_t pid = ::fork();
    if (pid < 0) fail("fork failed");
    if (pid == 0) {
      // From the last folder back, so that the two meet halfway.
      for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        write_bytes(*it / "copy.new", copy);
        ::rename((*it / "copy.new").c_str(), (*it / "panel.cfg").c_str());
      }
      ::_exit(0);
    }
    const CliRun installed = cli({"install", "--all"});
    EXPECT_EQ(wait_for({pid}), 0);
    ASSERT_TRUE(installed.ended);
    EXPECT_LE(installed.status, 1);
    expect_clear_failures(installed, "replaced");
    expect_panels_among({installed_}, "round " + std::to_string(round));
  }
}

// A FIFO never opens for reading without a writer, and /dev/zero never
// ends: neither is a panel file or a window definition file, and no command
// waits on one or reads it.
TEST_F(Hostile, SpecialFilesNeverBlockAndAreNotPanelFiles) {
  make_aircraft(1);
  fs::create_directories(host_ / "aircraft" / "fifo");
  ASSERT_EQ(::mkfifo((host_ / "aircraft" / "fifo" / "panel.cfg").c_str(), 0666), 0);
  fs::create_directories(host_ / "aircraft" / "zero");
  fs::create_symlink("/dev/zero", host_ / "aircraft" / "zero" / "panel.cfg");
  ASSERT_EQ(::mkfifo((host_ / "window.fifo").c_str(), 0666), 0);

  const CliRun listed = cli({"list"});
  ASSERT_TRUE(listed.ended);
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "  aircraft/a0\n");

  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"install", "aircraft/fifo"}, "sembrix-cli: aircraft/fifo: panel.cfg: not a regular file\n"},
      // A link is refused as a link, before what it leads to is looked at.
      {{"install", "aircraft/zero"}, "sembrix-cli: aircraft/zero: panel.cfg is a link; not followed\n"},
      {{"remove", "aircraft/fifo"}, "sembrix-cli: aircraft/fifo: panel.cfg: not a regular file\n"},
      {{"install", "--window", "window.fifo", "aircraft/a0"},
       "sembrix-cli: window file window.fifo: not a regular file (see sembrix-cli --help)\n"},
      {{"list", "--window", "window.fifo"},
       "sembrix-cli: window file window.fifo: not a regular file; no window is marked installed\n"},
      {{"install", "--all"}, ""},
      {{"remove", "--all"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const CliRun r = cli(c.args);
    ASSERT_TRUE(r.ended) << "hung";
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(read_bytes(host_ / "aircraft" / "a0" / "panel.cfg"), kPanel + "\r\n");
  EXPECT_TRUE(fs::is_fifo(host_ / "aircraft" / "fifo" / "panel.cfg"));
  EXPECT_TRUE(fs::is_symlink(host_ / "aircraft" / "zero" / "panel.cfg"));
}

struct stat stat_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) fail("cannot stat " + path.string());
  return info;
}

// A panel file that the user may not write is refused as read-only before
// anything is written, even in a folder the user owns; one the user may
// write keeps its owner, group and mode where the program may set them.
TEST_F(Hostile, OwnersAndModesAreKeptAndAnotherOwnersFileIsReadOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of two owners";
  make_aircraft(3);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(host_))
    ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::lchown(host_.c_str(), 65534, 65534), 0);
  const fs::path roots = folders_[0] / "panel.cfg", nobodys = folders_[1] / "panel.cfg";
  ASSERT_EQ(::chown(roots.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(roots.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(nobodys.c_str(), 0640), 0);

  const CliRun r = cli({"install", "aircraft/a0", "aircraft/a1"}, as_nobody());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sembrix-cli: aircraft/a0: panel.cfg is read-only\n");
  EXPECT_EQ(r.out, "installed aircraft/a1\n");
  EXPECT_EQ(read_bytes(roots), kPanel);
  EXPECT_EQ(stat_of(roots).st_uid, 0u);
  EXPECT_EQ(read_bytes(nobodys), installed_);
  EXPECT_EQ(stat_of(nobodys).st_uid, 65534u);
  EXPECT_EQ(stat_of(nobodys).st_mode & 07777, 0640u);

  // Root rewrites a file of nobody's: it stays nobody's, with its mode.
  const fs::path other = folders_[2] / "panel.cfg";
  ASSERT_EQ(::chmod(other.c_str(), 0604), 0);
  const CliRun as_root = cli({"install", "aircraft/a2"});
  EXPECT_EQ(as_root.status, 0) << as_root.err;
  EXPECT_EQ(read_bytes(other), installed_);
  EXPECT_EQ(stat_of(other).st_uid, 65534u);
  EXPECT_EQ(stat_of(other).st_gid, 65534u);
  EXPECT_EQ(stat_of(other).st_mode & 07777, 0604u);
}

// Only a folder below "aircraft", reached without leaving it through "..",
// an absolute path outside the host folder or a link, is rewritten; an
// absolute path through the host folder is the folder below it.
TEST_F(Hostile, FoldersOutsideAircraftAreRefusedAndLeftAlone) {
  make_aircraft(1);
  const fs::path outside = work_.path() / "outside";
  fs::create_directories(outside / "panel");
  write_bytes(outside / "panel.cfg", kPanel);
  write_bytes(outside / "panel" / "panel.cfg", kPanel);
  fs::create_directory_symlink(outside, host_ / "aircraft" / "out-link");
  fs::create_directories(host_ / "aircraft" / "nopanel");
  const auto before = everything_else(work_.path());

  const std::string refused[] = {
      "aircraft/../../outside",
      "aircraft/a0/../../../outside/panel",
      (outside / "panel").string(),
      (host_ / "aircraft" / ".." / ".." / "outside" / "panel").string(),
      host_.string(),
      (host_ / "aircraft").string(),
      "aircraft",
      "aircraft/..",
      ".",
      "../outside",
  };
  for (const std::string& folder : refused) {
    SCOPED_TRACE(folder);
    for (const char* command : {"install", "remove"}) {
      const CliRun r = cli({command, "--title", "Radio", folder});
      ASSERT_TRUE(r.ended);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "sembrix-cli: " + folder + " is not below aircraft\n");
    }
  }
  const struct {
    std::string folder, err;
  } failing[] = {
      {"aircraft/nopanel", "sembrix-cli: aircraft/nopanel: no panel file\n"},
      {"aircraft/missing", "sembrix-cli: aircraft/missing: no such folder\n"},
      {"aircraft/a0/panel.cfg", "sembrix-cli: aircraft/a0/panel.cfg: not a folder\n"},
      // A link is named where it stands on the way down, never followed.
      {"aircraft/out-link", "sembrix-cli: aircraft/out-link is a link; not followed\n"},
      {"aircraft/out-link/panel", "sembrix-cli: aircraft/out-link is a link; not followed\n"},
  };
  for (const auto& c : failing) {
    const CliRun r = cli({"install", c.folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  // The host's own folder by its full path, and through a link below it
  // by its full path too: the folder below the host, checked as typed from
  // there.
  const CliRun absolute = cli({"install", "--dry-run", "--title", "Radio", (host_ / "aircraft" / "a0").string()});
  EXPECT_EQ(absolute.status, 0) << absolute.err;
  EXPECT_EQ(absolute.out.rfind("--- a/aircraft/a0/panel.cfg", 0), 0u) << absolute.out;
  const CliRun linked = cli({"install", (host_ / "aircraft" / "out-link" / "panel").string()});
  EXPECT_EQ(linked.status, 1);
  EXPECT_EQ(linked.err, "sembrix-cli: aircraft/out-link is a link; not followed\n");
  EXPECT_EQ(everything_else(work_.path()), before);
  EXPECT_EQ(read_bytes(outside / "panel.cfg"), kPanel);
  EXPECT_EQ(read_bytes(outside / "panel" / "panel.cfg"), kPanel);
  EXPECT_EQ(read_bytes(host_ / "aircraft" / "a0" / "panel.cfg"), kPanel);

  // "." and ".." that stay below aircraft are resolved, a name is found in
  // any letter case, and the folder is named as it is on disk.
  const CliRun r = cli({"install", "aircraft/./nopanel/../A0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "installed aircraft/a0\n");
  EXPECT_EQ(read_bytes(host_ / "aircraft" / "a0" / "panel.cfg"), installed_);
}

// The limits a user may set on the run (a file size, the memory) end it with
// a reason and status 1, never a signal or an abort, and every panel file
// holds its old content or its new one.
TEST_F(Hostile, ProcessLimitsEndTheRunWithAReason) {
  // Larger than the file-size limit, so that the staging file passes it.
  std::string large = kPanel;
  for (int i = 0; i < 2000; ++i) large += "k=0123456789012345678901234567890123456789\r\n";
  const fs::path folder = host_ / "aircraft" / "large";
  fs::create_directories(folder);
  const std::string out = (work_.path() / "out").string(), err = (work_.path() / "err").string();
  const auto run_limited = [&](const std::string& limit, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", limit + " && exec \"$0\" \"$@\"", SEMBRIX_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, host_, out, err);
  };
  const auto memory = [](int kib) { return "ulimit -v " + std::to_string(kib); };
  // What the run writes when no limit stops it.
  write_bytes(folder / "panel.cfg", large);
  ASSERT_EQ(run({SEMBRIX_CLI, "install", "--all"}, host_), 0);
  const std::string installed = read_bytes(folder / "panel.cfg");
  ASSERT_NE(installed, large);
  const auto old_or_new = [&] {
    const std::string after = read_bytes(folder / "panel.cfg");
    return after == large || after == installed;
  };

  {
    SCOPED_TRACE("ulimit -f 2");
    write_bytes(folder / "panel.cfg", large);
    EXPECT_EQ(run_limited("ulimit -f 2", {"install", "--all"}), 1) << read_bytes(err);
    EXPECT_NE(read_bytes(err).find(".panel.cfg.new: File too large"), std::string::npos) << read_bytes(err);
    EXPECT_TRUE(old_or_new());
  }

  // Below the address space the program needs to load and throw its first
  // exception, the C++ runtime itself aborts before any of the program's own
  // code can answer; that floor moves with the program's size. So it is
  // found first (the smallest limit under which --version succeeds), and
  // every limit from there up to one that lets the whole run through must
  // end the run with the reason.
  int low = 1024, high = 1 << 20;  // KiB: --version fails at low, succeeds at high
  ASSERT_EQ(run_limited(memory(high), {"--version"}), 0) << read_bytes(err);
  while (high - low > 4) {
    const int middle = low + (high - low) / 2;
    (run_limited(memory(middle), {"--version"}) == 0 ? high : low) = middle;
  }
  int stopped = 0;
  bool completed = false;
  for (int limit = high; limit < high + 64 * 1024 && !completed; limit += 16) {
    SCOPED_TRACE(memory(limit));
    write_bytes(folder / "panel.cfg", large);
    const int status = run_limited(memory(limit), {"install", "--all"});
    ASSERT_TRUE(old_or_new());
    if (status == 0) {
      completed = true;
      break;
    }
    ASSERT_EQ(status, 1) << read_bytes(err);
    ASSERT_NE(read_bytes(err).find("out of memory; the run stopped"), std::string::npos) << read_bytes(err);
    ++stopped;
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(stopped, 0) << "no limit between the program's floor and a whole run stopped the run";
}

// --- The journal of the runs (tivak.journal) -------------------------------

// What a file's or a folder's name leads to, as lstat tells it.
std::string kind_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "nothing";
  std::ostringstream kind;
  kind << (S_ISLNK(info.st_mode)    ? "link"
           : S_ISDIR(info.st_mode)  ? "folder"
           : S_ISFIFO(info.st_mode) ? "FIFO"
                                    : "file")
       << " of " << info.st_uid << " mode " << std::oct << (info.st_mode & 07777);
  if (S_ISDIR(info.st_mode)) kind << (fs::is_empty(path) ? ", empty" : ", not empty");
  return kind.str();
}

// True where this process may make mounts of its own (root, in a mount
// namespace of the child's own, so that nothing outside sees them).
bool can_mount() { return ::geteuid() == 0 && run({"unshare", "-m", "true"}, "/") == 0; }

// What stands at tivak.journal that a run did not make, or that another
// user may change: every run that would journal says why it cannot and
// changes nothing, undo says why, --no-journal changes the files, and what
// stands there is neither written through nor changed.
TEST_F(Hostile, AJournalFolderThatIsNotTheRunsOwnIsNeverUsed) {
  make_aircraft(2);
  const fs::path outside = work_.path() / "outside";
  fs::create_directories(outside);
  write_bytes(outside / "kept", kVictim);
  const fs::path journal = host_ / "tivak.journal";
  const std::string other_users = "tivak.journal: belongs to another user, or others may write to it; not used";
  const struct {
    const char* what;
    std::function<bool()> plant;
    std::string reason;
  } cases[] = {
      {"a link to a folder outside", [&] { return ::symlink(outside.c_str(), journal.c_str()) == 0; },
       "tivak.journal is a link; not followed"},
      {"a FIFO", [&] { return ::mkfifo(journal.c_str(), 0666) == 0; }, "tivak.journal: not a folder"},
      {"a file",
       [&] {
         write_bytes(journal, "a file\n");
         return true;
       },
       "tivak.journal: not a folder"},
      {"another user's folder",
       [&] {
         return ::geteuid() == 0 && ::mkdir(journal.c_str(), 0700) == 0 && ::chown(journal.c_str(), 4242, 4242) == 0;
       },
       other_users},
      {"a folder anyone may write to",
       [&] { return ::mkdir(journal.c_str(), 0700) == 0 && ::chmod(journal.c_str(), 0777) == 0; }, other_users},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& folder : folders_) write_bytes(folder / "panel.cfg", kPanel);
    if (!c.plant()) {
      EXPECT_NE(::geteuid(), 0u) << "could not plant it";
      continue;  // another user's folder needs root
    }
    const std::string planted = kind_of(journal);
    const auto before = everything_else(work_.path());

    const CliRun installed = cli({"install", "--all"});
    ASSERT_TRUE(installed.ended);
    EXPECT_EQ(installed.status, 1);
    EXPECT_EQ(installed.out, "");
    expect_clear_failures(installed, c.what);
    EXPECT_EQ(std::count(installed.err.begin(), installed.err.end(), '\n'), 2) << installed.err;
    EXPECT_NE(installed.err.find(": cannot journal this run, so it changes nothing: " + c.reason + "\n"),
              std::string::npos)
        << installed.err;
    expect_panels_among({kPanel}, c.what);

    const CliRun undone = cli({"undo"});
    ASSERT_TRUE(undone.ended);
    EXPECT_EQ(undone.status, 1);
    EXPECT_EQ(undone.err, "sembrix-cli: " + c.reason + "\n");
    expect_panels_among({kPanel}, c.what);

    const CliRun unjournaled = cli({"install", "--all", "--no-journal"});
    EXPECT_EQ(unjournaled.status, 0) << unjournaled.err;
    expect_panels_among({installed_}, c.what);
    EXPECT_EQ(kind_of(journal), planted);
    EXPECT_EQ(everything_else(work_.path()), before);
    EXPECT_EQ(read_bytes(outside / "kept"), kVictim);
    if (fs::is_directory(journal) && !fs::is_symlink(journal)) {
      fs::remove(journal);
    } else {
      clear(journal);
    }
  }
}

// A journal that holds junk, cut-short records, a FIFO, a record too large
// to be one, and records that name what no undo may write (a file outside
// the host, one through a link, one above it, files of the host that are no
// panel files): the undo puts back what is whole and names a panel file of
// the host, tells each other one, and reads or writes nothing else.
TEST_F(Hostile, AJournalOfJunkAndRecordsNamingWhatTheyMustNotIsUndoneAsFarAsItIsWhole) {
  make_aircraft(3);
  ASSERT_EQ(cli({"install", "--all"}).status, 0);
  const fs::path journal = host_ / "tivak.journal", run1 = journal / "1";
  const std::string entry = read_bytes(run1 / "1.entry");
  const auto field = [](const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\n" + key + " ") + key.size() + 2;
    return text.substr(at, text.find('\n', at) - at);
  };
  const auto naming = [&](const std::string& path, const std::string& kept) {
    std::string text = entry;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"path", path}, {"kept", kept}}) {
      const std::size_t at = text.find("\n" + key + " ") + key.size() + 2;
      text.replace(at, text.find('\n', at) - at, value);
    }
    return text;
  };
  // The second record cut short: its file stays as the run left it.
  const std::string second = read_bytes(run1 / "2.entry");
  const fs::path left_installed = host_ / fs::path(field(second, "path"));
  write_bytes(run1 / "2.entry", second.substr(0, second.size() / 2));
  // Files that hold what the run wrote, as the records say, but that no
  // undo may write.
  const fs::path outside = work_.path() / "outside";
  fs::create_directories(outside);
  write_bytes(outside / "panel.cfg", installed_);
  fs::create_directory_symlink(outside, host_ / "aircraft" / "link");
  write_bytes(host_ / "notes.cfg", installed_);
  write_bytes(folders_[0] / "other.cfg", installed_);
  const std::vector<std::pair<std::string, std::string>> named = {
      {"../outside/panel.cfg", "names no panel file below this host's aircraft folders; not followed"},
      {(outside / "panel.cfg").string(), "not below this host's folder or its add-on folders"},
      {"aircraft/link/panel.cfg", "aircraft/link is a link; not followed"},
      {"notes.cfg", "names no panel file below this host's aircraft folders; not followed"},
      {"aircraft/a0/other.cfg", "names no panel file below this host's aircraft folders; not followed"},
  };
  for (std::size_t i = 0; i < named.size(); ++i) {
    const std::string number = std::to_string(20 + i);
    write_bytes(run1 / (number + ".entry"), naming(named[i].first, number + ".old"));
    write_bytes(run1 / (number + ".old"), kPanel);
  }
  ASSERT_EQ(::mkfifo((run1 / "30.entry").c_str(), 0600), 0);
  write_bytes(run1 / "31.entry", std::string(1 << 20, 'x'));
  write_bytes(run1 / "junk", "\x01\x02");
  write_bytes(journal / "junk", "junk\n");
  fs::create_directories(journal / "abc");
  fs::create_directories(journal / "7");
  write_bytes(journal / "7" / "run", "not a run's record\n");
  const auto before = everything_else(work_.path());

  const CliRun listed = cli({"undo", "--list"});
  ASSERT_TRUE(listed.ended);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.rfind("1  ", 0), 0u) << listed.out;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << listed.out;

  const CliRun undone = cli({"undo"});
  ASSERT_TRUE(undone.ended) << "hung";
  EXPECT_EQ(undone.status, 1);
  for (const auto& [path, reason] : named)
    EXPECT_NE(undone.err.find("sembrix-cli: " + path + ": " + reason + "\n"), std::string::npos) << undone.err;
  EXPECT_NE(undone.err.find("sembrix-cli: run 1: 3 files of its journal not whole; not put back\n"), std::string::npos)
      << undone.err;
  for (const fs::path& folder : folders_) {
    const bool cut = folder / "panel.cfg" == left_installed;
    EXPECT_EQ(read_bytes(folder / "panel.cfg"), cut ? installed_ : kPanel) << folder;
  }
  EXPECT_EQ(everything_else(work_.path()), before);
  EXPECT_EQ(read_bytes(outside / "panel.cfg"), installed_);
  EXPECT_EQ(read_bytes(victim_), kVictim);
}

// A disk that fills while the journal is written: the host on a file
// system of its own with room, past the run's record, for the new content
// and the record of three files and one page more. Each file whose record
// cannot be written is not replaced and its folder says so; each file that
// was replaced is put back by the undo once there is room again.
TEST_F(Hostile, ADiskFullWhileTheJournalIsWrittenReplacesNothingThatIsNotKept) {
  if (!can_mount()) GTEST_SKIP() << "needs root and mount namespaces to give the host a small file system";
  make_aircraft(6);
  const fs::path copy = work_.path() / "template";
  fs::copy(host_, copy, fs::copy_options::recursive);
  const std::string script = R"(set -e
cli=$1 host=$2 work=$3
mount -t tmpfs -o size=1m tmpfs "$host"
cp -a "$work/template/." "$host/"
free=$(stat -f -c %a "$host")
page=$(stat -f -c %S "$host")
head -c $(( (free - 8) * page )) /dev/zero >"$host/filler"
cd "$host"
status=0; "$cli" install --all >"$work/install.out" 2>"$work/install.err" || status=$?
echo "$status" >"$work/install.status"
cp -a "$host/aircraft" "$work/mid"
rm "$host/filler"
status=0; "$cli" undo >"$work/undo.out" 2>"$work/undo.err" || status=$?
echo "$status" >"$work/undo.status"
cp -a "$host/aircraft" "$work/end"
)";
  ASSERT_EQ(run({"unshare", "-m", "/bin/sh", "-c", script, "sh", SEMBRIX_CLI, host_.string(), work_.path().string()},
                work_.path()),
            0);
  const std::string err = read_bytes(work_.path() / "install.err");
  EXPECT_EQ(read_bytes(work_.path() / "install.status"), "1\n") << err;
  int replaced = 0, not_kept = 0;
  for (const fs::path& folder : folders_) {
    const std::string name = "aircraft/" + folder.filename().string();
    const std::string bytes = read_bytes(work_.path() / "mid" / folder.filename() / "panel.cfg");
    const bool named = err.find("sembrix-cli: " + name + ": ") != std::string::npos;
    if (bytes == installed_) {
      ++replaced;
      EXPECT_FALSE(named) << name << " replaced, and failed:\n" << err;
    } else {
      EXPECT_EQ(bytes, kPanel) << name;
      EXPECT_TRUE(named) << name << " left as it was, without a word:\n" << err;
    }
    if (err.find("sembrix-cli: " + name +
                 ": cannot journal panel.cfg (tivak.journal): No space left on device; "
                 "left as it is\n") != std::string::npos)
      ++not_kept;
    EXPECT_EQ(read_bytes(work_.path() / "end" / folder.filename() / "panel.cfg"), kPanel) << name;
  }
  EXPECT_GT(replaced, 0) << err;
  EXPECT_GT(not_kept, 0) << err;
  std::printf("[ NOTE     ] %d of %zu files replaced and kept, %d not replaced for want of room for their record\n",
              replaced, folders_.size(), not_kept);
  EXPECT_EQ(read_bytes(work_.path() / "undo.status"), "0\n") << read_bytes(work_.path() / "undo.err");
}

// A host on a read-only medium, its aircraft folders on a writable one: a
// run that would journal says so for each folder and changes nothing, as
// the journal cannot be made; --no-journal changes the files; undo has
// nothing to undo.
TEST_F(Hostile, AHostOnAReadOnlyMediumIsRefusedBeforeAnythingChanges) {
  if (!can_mount()) GTEST_SKIP() << "needs root and mount namespaces to mount the host read-only";
  make_aircraft(3);
  const std::string script = R"(set -e
cli=$1 host=$2 work=$3
mount --bind "$host" "$host"
mount --bind "$host/aircraft" "$host/aircraft"
mount -o remount,bind,ro "$host"
cd "$host"
step() {
  name=$1
  shift
  status=0; "$cli" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  echo "$status" >"$work/$name.status"
  cp -a "$host/aircraft" "$work/after-$name"
}
step install install --all
step nojournal install --all --no-journal
step undo undo
)";
  ASSERT_EQ(run({"unshare", "-m", "/bin/sh", "-c", script, "sh", SEMBRIX_CLI, host_.string(), work_.path().string()},
                work_.path()),
            0);
  const auto result = [&](const std::string& name) {
    return read_bytes(work_.path() / (name + ".status")) + read_bytes(work_.path() / (name + ".err"));
  };
  std::string expected = "1\n";
  for (const fs::path& folder : folders_)
    expected += "sembrix-cli: aircraft/" + folder.filename().string() +
                ": cannot journal this run, so it changes nothing: tivak.journal: Read-only file system\n";
  EXPECT_EQ(result("install"), expected);
  EXPECT_EQ(result("nojournal"), "0\n");
  EXPECT_EQ(result("undo"), "1\nsembrix-cli: nothing to undo (no run in tivak.journal)\n");
  for (const fs::path& folder : folders_) {
    EXPECT_EQ(read_bytes(work_.path() / "after-install" / folder.filename() / "panel.cfg"), kPanel);
    EXPECT_EQ(read_bytes(folder / "panel.cfg"), installed_);
  }
  EXPECT_FALSE(fs::exists(host_ / "tivak.journal"));
}

// A user links the panel file of an aircraft folder of theirs to a file of
// another user's, in a folder closed to them, that looks like a panel file:
// root's run must never read it into a file the user can read. Neither is a
// link to a file of the user's own followed: a panel file that is a link is
// listed with the reason, and never read or written.
TEST_F(Hostile, APanelFileThatIsALinkIsNeitherReadNorWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of two owners";
  const std::string secret = "[Window Titles]\r\nWindow00=the other user's secret\r\n";
  const fs::path closed = work_.path() / "private";
  fs::create_directories(closed);
  write_bytes(closed / "secret.cfg", secret);
  ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);
  ASSERT_EQ(::chmod((closed / "secret.cfg").c_str(), 0644), 0);
  make_aircraft(1);
  const fs::path mine = host_ / "aircraft" / "mine", own = host_ / "aircraft" / "own";
  fs::create_directories(mine);
  fs::create_directories(own);
  write_bytes(own / "panel.txt", kPanel);
  fs::create_symlink(closed / "secret.cfg", mine / "panel.cfg");
  fs::create_symlink("panel.txt", own / "panel.cfg");
  for (const fs::path& folder : {mine, own}) {
    ASSERT_EQ(::lchown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::lchown((folder / "panel.cfg").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::lchown((own / "panel.txt").c_str(), 65534, 65534), 0);
  const auto before = everything_else(work_.path());
  const std::string why = ": panel.cfg is a link; not followed";

  const CliRun listed = cli({"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "  aircraft/a0\n  aircraft/mine (panel.cfg is a link; not followed)\n"
            "  aircraft/own (panel.cfg is a link; not followed)\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"install", "--all"},
       0,
       "installed aircraft/a0\nskipped aircraft/mine" + why + "\nskipped aircraft/own" + why + "\n",
       ""},
      {{"install", "aircraft/mine"}, 1, "", "sembrix-cli: aircraft/mine" + why + "\n"},
      {{"install", "--dry-run", "aircraft/own"}, 1, "", "sembrix-cli: aircraft/own" + why + "\n"},
      {{"remove", "aircraft/own", "aircraft/mine"},
       1,
       "",
       "sembrix-cli: aircraft/own" + why + "\nsembrix-cli: aircraft/mine" + why + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const CliRun r = cli(c.args);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // The links are links still, to the files they led to, and nothing the
  // user can read holds a byte of the secret.
  ASSERT_TRUE(fs::is_symlink(mine / "panel.cfg") && fs::is_symlink(own / "panel.cfg"));
  EXPECT_EQ(fs::read_symlink(mine / "panel.cfg"), closed / "secret.cfg");
  EXPECT_EQ(fs::read_symlink(own / "panel.cfg"), "panel.txt");
  EXPECT_EQ(read_bytes(closed / "secret.cfg"), secret);
  EXPECT_EQ(everything_else(work_.path()), before);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(host_)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    EXPECT_EQ(read_bytes(entry.path()).find("secret"), std::string::npos) << entry.path();
  }
}

// A run killed after it wrote a staging file leaves it behind, with the
// panel file's old content; planted ones are links and FIFOs. The list tells
// of each, and the next run that holds the host takes each name away (never
// what a link leads to), also in a folder it has nothing to change in; a
// dry run writes nothing and leaves them.
TEST_F(Hostile, AStagingFileLeftBehindGoesWithTheNextRunThatHoldsTheHost) {
  make_aircraft(4);
  ASSERT_EQ(cli({"install", "aircraft/a0", "aircraft/a1", "aircraft/a2"}).status, 0);
  write_bytes(folders_[0] / ".panel.cfg.new", kPanel);
  ASSERT_TRUE(plant(Plant::Symlink, folders_[1] / ".panel.cfg.new"));
  ASSERT_TRUE(plant(Plant::Fifo, folders_[2] / ".panel.cfg.new"));
  write_bytes(folders_[3] / ".panel.cfg.new", installed_);
  auto staging_left = [&] {
    std::vector<std::string> left;
    for (const fs::path& folder : folders_) {
      struct stat info {};
      if (::lstat((folder / ".panel.cfg.new").c_str(), &info) == 0) left.push_back(folder.filename().string());
    }
    return left;
  };
  const std::vector<std::string> all = {"a0", "a1", "a2", "a3"};
  const std::string told =
      ": .panel.cfg.new is left from a run that was stopped; the next install or remove "
      "removes it\n";

  const CliRun listed = cli({"list"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "# aircraft/a0\n# aircraft/a1\n# aircraft/a2\n  aircraft/a3\n");
  EXPECT_EQ(listed.err, "notice aircraft/a0" + told + "notice aircraft/a1" + told + "notice aircraft/a2" + told +
                            "notice aircraft/a3" + told);
  const CliRun dry = cli({"install", "--all", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(staging_left(), all);

  // Only a3 needs the window: a0 to a2 are cleared all the same.
  const CliRun installed = cli({"install", "--all"});
  ASSERT_TRUE(installed.ended);
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(installed.out, "installed aircraft/a3\n");
  EXPECT_EQ(staging_left(), std::vector<std::string>());
  expect_panels_among({installed_}, "after the run");
  EXPECT_EQ(read_bytes(victim_), kVictim);
  EXPECT_EQ(cli({"list"}).err, "");
}

// Text written into a host's settings leads, through links and the prefix's
// drive of the whole machine, to the host itself, a folder above it, the
// system's own folders (/proc, /dev) or a second name of another root. Each
// root is taken for what it is: none of these is searched, and a folder
// reached under two names is listed and changed once.
class HostileAddOns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as a user who may change nothing else";
    prefix_ = work_.path() / "prefix";
    c_ = prefix_ / "drive_c";
    host_ = c_ / "Program Files" / "Lockheed Martin" / "Prepar3D v5";
    fs::create_directories(prefix_ / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
    fs::create_directory_symlink("/", prefix_ / "dosdevices" / "z:");
    for (const char* folder : {"ProgramData/Lockheed Martin/Prepar3D v5", "users/pilot/AppData/Roaming",
                               "users/pilot/AppData/Local", "users/pilot/Documents"})
      fs::create_directories(c_ / folder);
    fs::create_directories(host_);
    write_bytes(host_ / "Prepar3D.exe", "");
    write_bytes(host_ / "tivak.cfg", kWindowFile);
    put(host_ / "SimObjects" / "Airplanes" / "own" / "panel");
    put(c_ / "Addons" / "Planes" / "cub" / "panel");
    // Below the host's parents, where no root may lead.
    put(c_ / "Program Files" / "victim" / "panel");
    put(c_ / "victim" / "panel");
  }

  void put(const fs::path& folder) {
    fs::create_directories(folder);
    write_bytes(folder / "panel.cfg", kPanel);
    panels_.push_back(folder / "panel.cfg");
  }

  std::string simobjects(const std::vector<std::string>& paths) const {
    std::string text;
    for (std::size_t i = 0; i < paths.size(); ++i)
      text += "[Entry." + std::to_string(i) + "]\r\nTitle=E\r\nPath=" + paths[i] + "\r\nActive=True\r\n";
    return text;
  }
  fs::path settings(const char* name) const { return c_ / "ProgramData" / "Lockheed Martin" / "Prepar3D v5" / name; }

  // Runs sembrix-cli in the host folder as nobody, on a tree that nobody
  // owns, from a copy in the work folder, and in a view of the machine where
  // every other file system is read-only: a run that the settings lead astray
  // (through a link to the machine's root, say) can then change nothing
  // outside the work folder, whatever the program does.
  CliRun cli(const std::vector<std::string>& args, const std::vector<std::pair<fs::path, fs::path>>& binds = {}) {
    if (cli_.empty()) {
      cli_ = (work_.path() / "sembrix-cli").string();
      fs::copy_file(SEMBRIX_CLI, cli_);
      ::chmod(work_.path().c_str(), 0755);
      ::chmod(cli_.c_str(), 0755);
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work_.path()))
      EXPECT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    const std::string confine =
        "work=$1; shift; mount --bind \"$work\" \"$work\" || exit 125\n"
        "awk '{print $2}' /proc/self/mounts | sort -u | while read -r at; do\n"
        "  at=$(printf '%b' \"$at\"); [ \"$at\" = \"$work\" ] || mount -o remount,bind,ro \"$at\" 2>/dev/null\n"
        "done\n"
        "touch /sembrix-confined-check 2>/dev/null && exit 125\n"
        "while [ \"$1\" = --bind ]; do mount --bind \"$2\" \"$3\" || exit 125; shift 3; done\n"
        "cd \"$PWD\" || exit 125\n"  // the folder as the new mount shows it
        "exec \"$@\"";
    std::vector<std::string> argv = {
        "/usr/bin/unshare",   "--mount", "--propagation", "private", "/bin/sh", "-c", confine, "confine",
        work_.path().string()};
    for (const auto& [from, to] : binds) argv.insert(argv.end(), {"--bind", from.string(), to.string()});
    argv.insert(argv.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env",
                             "USER=pilot", cli_});
    argv.insert(argv.end(), args.begin(), args.end());
    CliRun result = run_with_safety_net(argv, host_, work_.path());
    if (result.status == 125) fail("cannot confine the program to the work folder (needs mount namespaces)");
    return result;
  }

  WorkFolder work_{true};
  std::string cli_;
  fs::path prefix_, c_, host_;
  std::vector<fs::path> panels_;
};

TEST_F(HostileAddOns, RootsAreTakenForWhatTheyAreNotForTheirText) {
  // A folder of /dev of the test's own, for a root that leads there.
  std::string shm = "/dev/shm/sembrix-root-XXXXXX";
  if (::access("/dev/shm", W_OK) != 0 || ::mkdtemp(shm.data()) == nullptr) shm.clear();
  if (!shm.empty()) {
    fs::create_directories(fs::path(shm) / "shm" / "panel");
    write_bytes(fs::path(shm) / "shm" / "panel" / "panel.cfg", kPanel);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(shm))
      EXPECT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    fs::create_directory_symlink(shm, c_ / "shmlink");
  }
  fs::create_directory_symlink(c_ / "Program Files", c_ / "uplink");
  fs::create_directory_symlink("/proc", c_ / "proclink");
  fs::create_directory_symlink(host_ / "SimObjects" / "Airplanes", c_ / "ownlink");
  fs::create_directory_symlink(c_ / "Addons" / "Planes", c_ / "planeslink");
  const std::string cub = (c_ / "Addons" / "Planes" / "cub" / "panel").string();
  const struct {
    const char* path;
    const char* what;
  } cases[] = {
      {"Z:\\proc\\self\\root", "the machine's root, through /proc"},
      {"Z:\\proc\\self\\cwd", "the host itself, through /proc"},
      {"C:\\uplink", "a link to a folder above the host"},
      {"C:\\uplink\\Lockheed Martin", "the host's parent through a link"},
      {"Z:\\proc", "the kernel's own files"},
      {"C:\\proclink\\self", "the kernel's own files through a link"},
      {"C:\\shmlink", "a folder below /dev through a link"},
      {"C:\\ownlink", "the host's own aircraft under a second name"},
      {"C:\\planeslink", "a second name of the other root"},
  };
  for (const auto& c : cases) {
    if (std::string(c.path) == "C:\\shmlink" && shm.empty()) continue;
    SCOPED_TRACE(std::string(c.path) + ": " + c.what);
    for (const fs::path& panel : panels_) write_bytes(panel, kPanel);
    write_bytes(settings("simobjects.cfg"), simobjects({"C:\\Addons\\Planes", c.path}));
    const CliRun listed = cli({"list"});
    ASSERT_TRUE(listed.ended) << "the list did not end";
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "  SimObjects/Airplanes/own/panel\n  " + cub + "\n");

    const CliRun dry = cli({"install", "--all", "--dry-run"});
    ASSERT_TRUE(dry.ended);
    EXPECT_EQ(dry.status, 0) << dry.err;
    std::size_t diffs = 0;
    for (std::size_t at = dry.out.find("\n+++ "); at != std::string::npos; at = dry.out.find("\n+++ ", at + 1)) ++diffs;
    EXPECT_EQ(diffs, 2u) << dry.out.substr(0, 2000);
    EXPECT_EQ(dry.out.find("victim"), std::string::npos) << dry.out.substr(0, 2000);
    const CliRun installed = cli({"install", "--all"});
    ASSERT_TRUE(installed.ended);
    EXPECT_EQ(installed.status, 0) << installed.err;
    EXPECT_EQ(installed.out, "installed SimObjects/Airplanes/own/panel\ninstalled " + cub + "\n");
    for (const fs::path& panel : panels_) {
      const bool changed = panel.string().find("victim") == std::string::npos;
      EXPECT_EQ(read_bytes(panel) == kPanel, !changed) << panel;
    }
  }
  if (!shm.empty()) {
    EXPECT_EQ(read_bytes(fs::path(shm) / "shm" / "panel" / "panel.cfg"), kPanel);
    fs::remove_all(shm);
  }
}

// One folder mounted again below the host under a second name: listed
// once, changed once, and the dry run shows that one change, as the real run
// makes it, also where both names are given.
TEST_F(HostileAddOns, AFolderUnderTwoNamesIsListedAndChangedOnce) {
  const fs::path own = host_ / "SimObjects" / "Airplanes" / "own", again = host_ / "SimObjects" / "Airplanes" / "zz";
  fs::create_directories(again);
  const std::vector<std::pair<fs::path, fs::path>> bind = {{own, again}};
  const CliRun listed = cli({"list"}, bind);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "  SimObjects/Airplanes/own/panel\n");
  const std::vector<std::string> both = {"SimObjects/Airplanes/own/panel", "SimObjects/Airplanes/zz/panel"};
  std::vector<std::string> dry_args = {"install", "--dry-run"}, args = {"install"};
  dry_args.insert(dry_args.end(), both.begin(), both.end());
  args.insert(args.end(), both.begin(), both.end());
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"install", "--dry-run", "--all"}, dry_args}) {
    SCOPED_TRACE(command.back());
    const CliRun dry = cli(command, bind);
    EXPECT_EQ(dry.status, 0) << dry.err;
    std::size_t diffs = 0;
    for (std::size_t at = dry.out.find("+++ "); at != std::string::npos; at = dry.out.find("+++ ", at + 1)) ++diffs;
    EXPECT_EQ(diffs, 1u) << dry.out;
  }
  const CliRun installed = cli(args, bind);
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(installed.out,
            "installed SimObjects/Airplanes/own/panel\nskipped SimObjects/Airplanes/zz/panel: already installed\n");
  const std::string bytes = read_bytes(own / "panel" / "panel.cfg");
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '['), std::count(kPanel.begin(), kPanel.end(), '[') + 1);
}

// Opened is opened: a FIFO that no one writes to, /dev/zero, and a device
// of the test's own (a copy of /dev/null, made with mknod) in the place of a
// settings file, of a package's add-on.xml or of the window file named with
// --window, or a link to one of them. The /dev/zero linked to is a copy of
// the test's own too (mknod), so that another program's opening of the
// system's /dev/zero, on a shared machine, is not taken for the run's. None may be opened, none stops a run,
// and a settings file that cannot be read fails the list as an unreadable
// folder does.
TEST_F(HostileAddOns, SpecialFilesInTheSettingsArePassedOverUnopened) {
  const fs::path fifo = work_.path() / "fifo", device = work_.path() / "device", zero = work_.path() / "zero";
  const fs::path package = c_ / "users" / "pilot" / "Documents" / "Prepar3D v5 Add-ons" / "Pkg";
  fs::create_directories(package);
  const fs::path add_ons = settings("add-ons.cfg"), xml = package / "add-on.xml", window = host_ / "window.cfg";
  enum class Put { Fifo, Device, LinkToFifo, LinkToDevice, LinkToZero };
  auto put = [&](Put what, const fs::path& at) {
    switch (what) {
      case Put::Fifo: return ::mkfifo(at.c_str(), 0666) == 0;
      case Put::Device: return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
      case Put::LinkToFifo: return ::symlink(fifo.c_str(), at.c_str()) == 0;
      case Put::LinkToDevice: return ::symlink(device.c_str(), at.c_str()) == 0;
      case Put::LinkToZero: return ::symlink(zero.c_str(), at.c_str()) == 0;
    }
    return false;
  };
  const std::string special = ": not a regular file", link = ": is a link; not followed";
  const struct {
    fs::path at;
    Put what;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {add_ons, Put::Fifo, {"list"}, 1, special},
      {add_ons, Put::Device, {"install", "--all"}, 1, special},
      {add_ons, Put::LinkToFifo, {"list"}, 1, link},
      {add_ons, Put::LinkToDevice, {"list"}, 1, link},
      {add_ons, Put::LinkToZero, {"remove", "--all"}, 1, link},
      {xml, Put::Fifo, {"list"}, 1, special},
      {xml, Put::Device, {"list"}, 1, special},
      {xml, Put::LinkToFifo, {"remove", "--all"}, 1, link},
      {xml, Put::LinkToDevice, {"list"}, 1, link},
      // A window file named with --window is read through a link, as named.
      {window,
       Put::LinkToFifo,
       {"install", "--window", "window.cfg", "SimObjects/Airplanes/own/panel"},
       2,
       "window file window.cfg: not a regular file (see sembrix-cli --help)"},
      {window,
       Put::LinkToDevice,
       {"list", "--window", "window.cfg"},
       0,
       "window file window.cfg: not a regular file; no window is marked installed"},
      {window,
       Put::Device,
       {"list", "--window", "window.cfg"},
       0,
       "window file window.cfg: not a regular file; no window is marked installed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at.filename().string() + " (" + std::to_string(static_cast<int>(c.what)) + "), " + c.args[0]);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
    ASSERT_TRUE(put(c.what, c.at));
    // Every FIFO and device the run could reach is watched for an opening.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const fs::path& watched : {fifo, device, zero, c.at})
      ASSERT_GE(::inotify_add_watch(watch, watched.c_str(), IN_OPEN), 0);
    const CliRun r = cli(c.args);
    char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    ::close(watch);
    for (const fs::path& planted : {fifo, device, zero, c.at}) fs::remove(planted);
    ASSERT_TRUE(r.ended) << "hung";
    EXPECT_LE(got, 0) << "a special file was opened";
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.status == 1) {
      EXPECT_NE(r.err.find(c.at.filename().string() + c.err), std::string::npos) << r.err;
    }
  }
}

// A settings file past the size a host's settings may have is refused with
// the reason, before it is read to its end, and the list fails.
TEST_F(HostileAddOns, ASettingsFileTooLargeIsRefusedWithTheReason) {
  std::string lines;
  for (int i = 0; i < 4096; ++i) lines += ";" + std::string(1022, 'x') + "\r\n";
  std::string bytes;
  while (bytes.size() <= (16u << 20)) bytes += lines;
  write_bytes(settings("add-ons.cfg"), bytes);
  const CliRun r = cli({"list"});
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("add-ons.cfg: more than 16 MiB, the most a settings file of the host may hold"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "  SimObjects/Airplanes/own/panel\n");
}

}  // namespace
