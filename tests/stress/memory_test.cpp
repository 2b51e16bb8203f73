// sembrix-cli on panel.cfg files of 1 GiB whose last line, without a line
// end, is nearly all of it (sparse files: the window titles header, then NUL
// bytes, which a line key drops as blanks), and on a UTF-16 file of the same
// kind: every command keeps its peak resident size, as the kernel counts it
// for the child, far below the size of the line.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/stress/stress_support.h"

namespace {

using namespace sembrix::stress;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// Far below a line held whole, far above what the program needs (a few MiB).
constexpr long kMostResidentKiB = 64 * 1024;

struct Measured {
  int status = -1;
  long peak_kib = 0;  // the child's peak resident size
  std::string out, err;
};

// Runs the program in `host` and measures the child's peak resident size.
// Standard output goes to /dev/null unless it is asked for (a diff of a
// gibibyte is not kept).
Measured run_measured(const std::vector<std::string>& argv, const fs::path& host, const fs::path& work,
                      bool keep_output = false) {
  const std::string out = keep_output ? (work / "out").string() : "/dev/null", err = (work / "err").string();
  const Child child = start(argv, host, out, err);
  int status = 0;
  struct rusage usage {};
  while (::wait4(child.pid, &status, 0, &usage) < 0) {
  }
  Measured measured;
  measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  measured.peak_kib = usage.ru_maxrss;
  if (keep_output) measured.out = read_bytes(out);
  measured.err = read_bytes(err);
  return measured;
}

// A file of `size` bytes that begins with `head`, the rest a hole.
void write_sparse(const fs::path& path, const std::string& head, std::uint64_t size) {
  write_bytes(path, head);
  fs::resize_file(path, size);
}

std::string head_of(const fs::path& path, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  return bytes;
}

// The last bytes of a file, read without reading the rest.
std::string tail_of(const fs::path& path, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(-static_cast<std::streamoff>(count), std::ios::end);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  return bytes;
}

// The text in UTF-16 LE, for ASCII text.
std::string utf16(const std::string& ascii) {
  std::string units;
  for (const char c : ascii) units += std::string{c, '\0'};
  return units;
}

TEST(Memory, StaysFlatOnAOneGibibyteLineWithoutALineEnd) {
  WorkFolder work;
  const fs::path host = work.path() / "host";
  fs::create_directories(host / "aircraft" / "oneline");
  fs::create_directories(host / "aircraft" / "headed");
  write_bytes(host / "tivak.cfg", "//Tivak Clock\r\nvisible=0\r\n");
  // The whole file one line: the window titles header that is its last
  // line, so no section to list or install into.
  const fs::path oneline = host / "aircraft" / "oneline" / "panel.cfg";
  write_sparse(oneline, "[Window Titles]", kGiB);
  // The header, then the line: a blank line of the section for a line key.
  const fs::path headed = host / "aircraft" / "headed" / "panel.cfg";
  write_sparse(headed, "[Window Titles]\r\n", kGiB);

  const Measured listed = run_measured({SEMBRIX_CLI, "list"}, host, work.path(), true);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "  aircraft/headed\n");
  EXPECT_LT(listed.peak_kib, kMostResidentKiB) << "list";

  Measured runs[4];
  int run = 0;
  for (const char* folder : {"aircraft/oneline", "aircraft/headed"}) {
    for (const bool dry : {true, false}) {
      std::vector<std::string> argv = {SEMBRIX_CLI, "install", folder};
      if (dry) argv.insert(argv.begin() + 2, "--dry-run");
      Measured& measured = runs[run++];
      measured = run_measured(argv, host, work.path());
      EXPECT_LT(measured.peak_kib, kMostResidentKiB) << folder << (dry ? ", install --dry-run" : ", install");
      if (folder == std::string("aircraft/oneline")) {
        EXPECT_NE(measured.status, 0);
        EXPECT_EQ(measured.err, "sembrix-cli: aircraft/oneline: no window titles section\n");
      } else {
        EXPECT_EQ(measured.status, 0) << measured.err;
      }
    }
  }
  EXPECT_EQ(fs::file_size(oneline), kGiB);
  EXPECT_EQ(head_of(oneline, 15), "[Window Titles]");
  // The entry goes before the section's blank lines, the section after
  // them (the long line is blank: no empty line is added before it).
  const std::string section = "\r\n[Window00]\r\n//Tivak Clock\r\nvisible=0\r\n";
  const std::string entry = "window00=Tivak Clock\r\n";
  EXPECT_EQ(fs::file_size(headed), kGiB + entry.size() + section.size());
  EXPECT_EQ(head_of(headed, 17 + entry.size() + 4), "[Window Titles]\r\n" + entry + std::string(4, '\0'));
  EXPECT_EQ(tail_of(headed, section.size() + 4), std::string(4, '\0') + section);
  std::printf(
      "peak resident size on 1 GiB: list %ld KiB; one line: install --dry-run %ld KiB, install %ld KiB; "
      "after the header: install --dry-run %ld KiB, install %ld KiB\n",
      listed.peak_kib, runs[0].peak_kib, runs[1].peak_kib, runs[2].peak_kib, runs[3].peak_kib);
}

TEST(Memory, StaysFlatOnALongUtf16Line) {
  WorkFolder work;
  const fs::path host = work.path() / "host";
  fs::create_directories(host / "aircraft" / "wide");
  write_bytes(host / "tivak.cfg", "//Tivak Clock\r\n");
  const fs::path panel = host / "aircraft" / "wide" / "panel.cfg";
  // FF FE, the header in UTF-16 LE, then 32 Mi NUL code units.
  const std::string head = "\xFF\xFE" + utf16("[Window Titles]\r\n");
  const std::uint64_t size = head.size() + (std::uint64_t{64} << 20);
  write_sparse(panel, head, size);

  const Measured dry = run_measured({SEMBRIX_CLI, "install", "--dry-run", "aircraft/wide"}, host, work.path());
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_LT(dry.peak_kib, kMostResidentKiB) << "install --dry-run";

  const Measured installed = run_measured({SEMBRIX_CLI, "install", "aircraft/wide"}, host, work.path());
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_LT(installed.peak_kib, kMostResidentKiB) << "install";
  const std::string entry = utf16("window00=Tivak Clock\r\n");
  const std::string section = utf16("\r\n[Window00]\r\n//Tivak Clock\r\n");
  EXPECT_EQ(fs::file_size(panel), size + entry.size() + section.size());
  EXPECT_EQ(head_of(panel, head.size() + entry.size()), head + entry);
  EXPECT_EQ(tail_of(panel, section.size()), section);
  std::printf("peak resident size on 64 MiB of UTF-16: install --dry-run %ld KiB, install %ld KiB\n", dry.peak_kib,
              installed.peak_kib);
}

}  // namespace
