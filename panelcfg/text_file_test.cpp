#include "panelcfg/text_file.h"

#include <gtest/gtest.h>

#include "panelcfg/test_helpers.h"

namespace sembrix::panelcfg {
namespace {

using test::Lines;

struct ReadResult {
  Lines lines;
  ErrorCode error;
};

ReadResult read_all(const std::string& path) {
  PendingError error;
  LineReader reader(platform::native_file_system(), error);
  reader.open(path);
  ReadResult result;
  while (!reader.at_end()) result.lines.push_back(reader.read_line());
  reader.close();
  result.error = error.take();
  return result;
}

TEST(LineReader, EndsLinesAtCrLfLoneCrAndLoneLf) {
  const struct { std::string bytes; Lines lines; } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},               // the last line needs no end
      {"a\r\r\nb", {"a", "", "b"}},         // CR CR LF: a line and an empty line
      {"a\nb\n", {"a", "b"}},               // LF alone ends a line
      {"a\rb\n\rc", {"a", "b", "", "c"}},
      {"a\r\n\r\n", {"a", ""}},             // an empty last line
      {"a\r\nb\x1a" "c\r\nd", {"a", "b"}},  // byte 26 ends the text
      {"a\r\n\x1a", {"a"}},
      {"", {}},
      {"\x1a" "abc", {}},
  };
  test::Host host;
  for (const auto& c : cases) {
    host.dir.write("f.txt", c.bytes);
    const ReadResult got = read_all(host.dir.at("f.txt"));
    EXPECT_EQ(got.lines, c.lines) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(got.error, 0);
  }
}

TEST(LineReader, ReadsLinesLongerThanItsBufferAndEndsSplitAcrossReads) {
  test::Host host;
  const std::string long_line(300 * 1024 + 7, 'x');
  // A CR LF that straddles the 64 KiB read boundary stays one line end.
  std::string boundary(64 * 1024 - 1, 'y');
  host.dir.write("f.txt", long_line + "\r\n" + boundary + "\r\nz");
  const ReadResult got = read_all(host.dir.at("f.txt"));
  EXPECT_EQ(got.lines, (Lines{long_line, boundary, "z"}));

  host.dir.write("g.txt", std::string(64 * 1024 - 1, 'q') + "\r\nw");
  EXPECT_EQ(read_all(host.dir.at("g.txt")).lines.size(), 2u);
}

TEST(LineReader, AMissingFileReadsAsNoTextAndLeavesAnError) {
  test::Host host;
  PendingError error;
  LineReader reader(platform::native_file_system(), error);
  reader.open(host.dir.at("missing"));
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(reader.read_line(), "");
  reader.close();  // closing what is not open is a failure too
  EXPECT_NE(error.take(), 0);
  EXPECT_EQ(error.take(), 0);  // taking clears it
}

TEST(LineWriter, WritesCrLfAfterEveryLineAndNothingElse) {
  test::Host host;
  PendingError error;
  {
    LineWriter writer(platform::native_file_system(), error);
    writer.create(host.dir.at("out.txt"));
    writer.write_line("a");
    writer.write_line("");
    writer.write_line(std::string(70 * 1024, 'b'));
    writer.write_line("c\nd");  // a LF inside a line stays inside it
    writer.close();
  }
  EXPECT_EQ(error.take(), 0);
  EXPECT_EQ(host.dir.read("out.txt"),
            "a\r\n\r\n" + std::string(70 * 1024, 'b') + "\r\nc\nd\r\n");
}

TEST(LineWriter, WritingToAFileThatCouldNotBeCreatedWritesNothing) {
  test::Host host;
  PendingError error;
  LineWriter writer(platform::native_file_system(), error);
  writer.create(host.dir.at("no/such/folder/out.txt"));
  writer.write_line("a");
  writer.close();
  EXPECT_NE(error.take(), 0);
}

}  // namespace
}  // namespace sembrix::panelcfg
