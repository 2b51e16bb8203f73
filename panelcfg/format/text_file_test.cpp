#include "panelcfg/format/text_file.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/panel_files.h"

namespace sembrix::panelcfg {
namespace {

using test::Lines;

struct ReadResult {
  Lines lines;
  ErrorCode error;
};

// The line just read, whole: a long line's bytes gathered from its pieces.
std::string whole_line(LineReader& reader, std::string_view line, TextReplay& replay) {
  if (!reader.line_is_long()) return std::string(line);
  std::string bytes;
  reader.copy_long_line(replay, {}, [&bytes](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

ReadResult read_all(const std::string& path) {
  PendingError error;
  LineReader reader(platform::native_file_system(), error);
  TextReplay replay(reader);
  reader.open(path);
  ReadResult result;
  while (!reader.at_end()) result.lines.push_back(whole_line(reader, reader.next_line(), replay));
  reader.close();
  result.error = error.take();
  return result;
}

TEST(LineReader, EndsLinesAtCrLfLoneCrAndLoneLf) {
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},        // the last line needs no end
      {"a\r\r\nb", {"a", "", "b"}},  // CR CR LF: a line and an empty line
      {"a\nb\n", {"a", "b"}},        // LF alone ends a line
      {"a\rb\n\rc", {"a", "b", "", "c"}},
      {"a\r\n\r\n", {"a", ""}},  // an empty last line
      {"a\r\nb\x1a"
       "c\r\nd",
       {"a", "b"}},  // byte 26 ends the text
      {"a\r\n\x1a", {"a"}},
      {"", {}},
      {"\x1a"
       "abc",
       {}},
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

// Reads a file back as a writer ending every line with `line_end` would
// write it, taking runs wherever the reader offers one; `runs` and
// `run_bytes` count what went as runs.
struct Copy {
  std::string bytes;
  std::size_t lines = 0;
  std::size_t runs = 0;
  std::size_t run_bytes = 0;
  bool bracket_in_run = false;
  bool ident_start_in_run = false;  // a line of a run begins with a byte that may begin "ident"
};

// Whether a line of the run begins with a blank, a control byte or an I.
bool ident_may_start_in(std::string_view run) {
  for (std::size_t i = 0; i < run.size(); ++i) {
    const bool starts = i == 0 || run[i - 1] == '\r' || run[i - 1] == '\n';
    const char c = run[i];
    if (starts && c != '\r' && c != '\n' && (static_cast<unsigned char>(c) <= ' ' || c == 'i' || c == 'I')) return true;
  }
  return false;
}

// A copy of the file through the reader, each line with `line_end`, or with
// the end it was read with where `line_end` is empty. With `use_runs`, runs
// of at most `max_lines` lines are taken wherever the reader gives them.
Copy copy_of(const std::string& path, std::string_view line_end, bool use_runs, bool stop_at_sections,
             std::size_t max_lines = static_cast<std::size_t>(-1), bool stop_at_idents = false) {
  PendingError error;
  LineReader reader(platform::native_file_system(), error);
  reader.open(path);
  Copy copy;
  while (!reader.at_end()) {
    if (use_runs) {
      const LineReader::Run run = reader.take_run(line_end, stop_at_sections, max_lines, stop_at_idents);
      EXPECT_LE(run.lines, max_lines);
      if (run.lines > 0) {
        // The run's last line end is the one the reader says it read.
        EXPECT_TRUE(run.bytes.size() >= line_end_bytes(reader.last_line_end()).size() &&
                    run.bytes.substr(run.bytes.size() - line_end_bytes(reader.last_line_end()).size()) ==
                        line_end_bytes(reader.last_line_end()));
      }
      if (!run.bytes.empty()) {
        copy.bytes += run.bytes;
        copy.lines += run.lines;
        ++copy.runs;
        copy.run_bytes += run.bytes.size();
        copy.bracket_in_run |= run.bytes.find('[') != std::string_view::npos;
        copy.ident_start_in_run |= ident_may_start_in(run.bytes);
        continue;
      }
      if (reader.at_end()) break;
    }
    copy.bytes += reader.next_line();
    copy.bytes += line_end.empty() ? line_end_bytes(reader.last_line_end()) : line_end;
    ++copy.lines;
  }
  reader.close();
  EXPECT_EQ(error.take(), 0);
  return copy;
}

// Whatever the bytes, runs change nothing: the copy holds the same bytes
// and the same number of lines as a copy made line by line, and with
// stop_at_sections no run holds a "[". Random files over the bytes that
// matter, long enough to cross the 64 KiB read buffer now and then.
TEST(LineReaderRuns, GiveExactlyWhatLineByLineCopyingGives) {
  test::Host host;
  const std::string in = host.dir.at("in.txt");
  std::mt19937 random(7);
  const char alphabet[] = {'a', 'b', ' ', '\t', '[', '\r', '\n', '\x1a', '\xef', 'i', 'I', '\x01'};
  std::size_t total_runs = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const std::size_t size = round % 40 == 0 ? 200000 : random() % 300;
    // Mostly regular lines, so that runs happen, with odd bytes among them.
    while (bytes.size() < size) {
      const int kind = static_cast<int>(random() % 10);
      if (kind < 5) bytes += std::string(random() % 60, 'x') + "\r\n";
      else if (kind < 6) bytes += (random() % 2 ? "ident=" : "  x") + std::string(random() % 60, 'x') + "\r\n";
      else if (kind < 8) bytes += "\n";
      else if (kind < 9) bytes += "\r";
      else bytes += alphabet[random() % sizeof alphabet];
    }
    if (random() % 8 == 0) bytes.insert(random() % (bytes.size() + 1), "\x1a");
    host.dir.write("in.txt", bytes);
    // The empty end: lines copied with the ends they were read with.
    for (const char* end : {"\r\n", "\n", "\r", ""}) {
      for (const bool sections : {false, true}) {
        for (const bool idents : {false, true}) {
          const std::size_t max_lines = round % 3 == 0 ? 1 + random() % 5 : static_cast<std::size_t>(-1);
          const Copy plain = copy_of(in, end, false, sections);
          const Copy fast = copy_of(in, end, true, sections, max_lines, idents);
          const std::string what = ::testing::PrintToString(bytes.substr(0, 200)) + " end " +
                                   ::testing::PrintToString(std::string(end)) + (sections ? " sections" : "") +
                                   (idents ? " idents" : "");
          ASSERT_EQ(fast.bytes, plain.bytes) << what;
          ASSERT_EQ(fast.lines, plain.lines) << what;
          if (sections) {
            ASSERT_FALSE(fast.bracket_in_run) << what;
          }
          if (idents) {
            ASSERT_FALSE(fast.ident_start_in_run) << what;
          }
          total_runs += fast.runs;
        }
      }
    }
  }
  EXPECT_GT(total_runs, 1000u);  // the test took the run path, not only the line path
}

TEST(LineReaderRuns, TakeWholeBlocksOfRegularLinesAndStopWhereALineNeedsALook) {
  test::Host host;
  std::string body;
  for (int i = 0; i < 5000; ++i) body += "gauge" + std::to_string(i) + "=Cessna!Clock, 1,2,3,4\r\n";
  host.dir.write("in.txt", "[Window Titles]\r\n" + body + "[Window00]\r\n" + body + "last");
  const Copy copy = copy_of(host.dir.at("in.txt"), "\r\n", true, true);
  EXPECT_EQ(copy.bytes, copy_of(host.dir.at("in.txt"), "\r\n", false, true).bytes);
  // Everything but the first line, the header, the last line (no line end)
  // and a line cut by the end of what the buffer holds goes in runs of up to
  // one read buffer each.
  EXPECT_EQ(copy.lines, 10003u);
  EXPECT_GT(copy.run_bytes, 2 * body.size() - 10 * 64);
  EXPECT_LE(copy.runs, 2 * body.size() / (64 * 1024) + 4);

  // The first line is never in a run, whatever follows it.
  host.dir.write("bom.txt", "\xEF\xBB\xBF[Window Titles]\r\nwindow00=A\r\n");
  PendingError error;
  LineReader reader(platform::native_file_system(), error);
  reader.open(host.dir.at("bom.txt"));
  EXPECT_TRUE(reader.take_run("\r\n", false).bytes.empty());
  EXPECT_EQ(reader.next_line(), "\xEF\xBB\xBF[Window Titles]");
  EXPECT_TRUE(reader.on_first_line());
  const LineReader::Run run = reader.take_run("\r\n", false);
  EXPECT_EQ(run.bytes, "window00=A\r\n");
  EXPECT_EQ(run.lines, 1u);
  EXPECT_TRUE(reader.at_end());
  EXPECT_TRUE(reader.take_run("\r\n", false).bytes.empty());
  reader.close();
  EXPECT_EQ(error.take(), 0);
}

// A file that fits in the read buffer can be read a second time from a
// copy, line for line the same and without a file to close; a larger one
// cannot, and its reader reads on as if nothing had been asked.
TEST(LineReader, ASmallFileCanBeReadAgainFromACopyOfItsBytes) {
  test::Host host;
  host.dir.write("small.txt",
                 "\xEF\xBB\xBF"
                 "first\nsecond\r\nthird\x1a gone");
  host.dir.write("large.txt", std::string(200000, 'x') + "\r\nlast");
  PendingError error;
  LineReader reader(platform::native_file_system(), error);
  LineReader copy(platform::native_file_system(), error);

  reader.open(host.dir.at("small.txt"));
  ASSERT_TRUE(reader.holds_whole_file());
  copy.open_copy(reader);
  for (LineReader* r : {&copy, &reader}) {
    EXPECT_EQ(r->next_line(),
              "\xEF\xBB\xBF"
              "first");
    EXPECT_TRUE(r->on_first_line());
    EXPECT_EQ(r->first_line_end(), LineEnd::Lf);
    EXPECT_EQ(r->read_line(), "second");
    EXPECT_EQ(r->read_line(), "third");
    EXPECT_TRUE(r->at_end());
    r->close();
  }
  EXPECT_EQ(error.take(), 0);

  reader.open(host.dir.at("large.txt"));
  EXPECT_FALSE(reader.holds_whole_file());
  TextReplay replay(reader);
  EXPECT_TRUE(whole_line(reader, reader.next_line(), replay) == std::string(200000, 'x'));
  EXPECT_EQ(reader.read_line(), "last");
  EXPECT_TRUE(reader.at_end());
  reader.close();
  EXPECT_EQ(error.take(), 0);
}

TEST(LineWriter, WritesCrLfAfterEveryLineAndBytesAsGiven) {
  test::Host host;
  PendingError error;
  {
    LineWriter writer(platform::native_file_system(), error);
    writer.create(host.dir.at("out.txt"));
    writer.write_line("a");
    writer.write_line("");
    writer.write_line(std::string(70 * 1024, 'b'));
    writer.write_line("c\nd");  // a LF inside a line stays inside it
    writer.write_bytes("e\r\nf\r\n");
    writer.write_bytes(std::string(70 * 1024, 'g'));
    writer.write_line("h");
    writer.close();
  }
  EXPECT_EQ(error.take(), 0);
  EXPECT_EQ(host.dir.read("out.txt"), "a\r\n\r\n" + std::string(70 * 1024, 'b') + "\r\nc\nd\r\ne\r\nf\r\n" +
                                          std::string(70 * 1024, 'g') + "h\r\n");
}

// A blank written ahead of the bytes it stands for and filled in before the
// file is closed leaves exactly the bytes of the line as if it had been
// written whole, and the checksum of the written bytes is theirs: wherever
// the blank falls among the checksum's parts (before, across and after a
// boundary of 4 KiB), filled in while its part is under way or long after,
// in bytes and in UTF-16.
TEST(LineWriter, ABlankFilledInLaterGivesTheBytesAndTheChecksumOfTheWholeLine) {
  test::Host host;
  for (const TextEncoding encoding : {TextEncoding::Bytes, TextEncoding::Utf16Le}) {
    for (const std::size_t before : {0, 1, 100, 2042, 2043, 2044, 4087, 4088, 4089, 4095, 4096, 10000}) {
      for (const std::size_t after : {0, 3, 4000, 9000, 200000}) {
        SCOPED_TRACE(std::to_string(before) + " bytes before, " + std::to_string(after) + " after, " +
                     (encoding == TextEncoding::Bytes ? "bytes" : "UTF-16"));
        const std::string head(before, 'h'), tail(after, 't');
        PendingError error;
        platform::FileIdentity written;
        {
          LineWriter writer(platform::native_file_system(), error);
          writer.create(host.dir.at("out.txt"), encoding);
          writer.write_bytes(head);
          const LineWriter::Blank blank = writer.write_blank("00");
          writer.write_bytes(tail);
          writer.write_line("end");
          writer.fill_in(blank, "42");
          writer.close();
          writer.written_checksum(written);
        }
        ASSERT_EQ(error.take(), 0);
        const std::string text = head + "42" + tail + "end\r\n";
        std::string bytes = text;
        if (encoding == TextEncoding::Utf16Le) {
          bytes = "\xFF\xFE";
          for (const char c : text) bytes += std::string{c, '\0'};
        }
        ASSERT_EQ(host.dir.read("out.txt"), bytes);
        platform::ContentChecksum whole;
        whole.add(bytes.data(), bytes.size());
        EXPECT_EQ(written.checksum, whole.value());
        EXPECT_EQ(written.checksummed, bytes.size());
      }
    }
  }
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
