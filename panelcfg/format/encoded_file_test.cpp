// UTF-16 LE panel files: read as text, written back as UTF-16 LE, refused
// when they are not UTF-16 LE text.
#include "panelcfg/format/encoded_file.h"

#include <gtest/gtest.h>

#include "panelcfg/panelcfg.h"
#include "panelcfg/format/text_file.h"
#include "tests/support/panel_files.h"

namespace sembrix::panelcfg {
namespace {

using test::join_lines;
using test::Lines;
using test::utf16_file_of;
using test::utf8_of_utf16_file;

// Every test here works on the real file system, in the folder its test::Host gives.
FileSystem& fs() { return platform::native_file_system(); }

// Reads the file through LineReader, which returns no code of its own: whatever went wrong is
// taken from `error` after the close and handed out in `code`. The lines read up to then are
// returned as well.
Lines read_lines(const std::string& path, ErrorCode& code) {
  PendingError error;
  LineReader reader(fs(), error);
  reader.open(path);
  Lines lines;
  while (!reader.at_end()) lines.push_back(reader.read_line());
  reader.close();
  code = error.take();
  return lines;
}

TEST(Utf16, AFileWithTheMarkReadsAsItsTextAndIsWrittenBackTheSame) {
  test::Host host;
  // A pair of surrogates straddles the 64 KiB read boundary.
  const std::string filler(64 * 1024 / 2 - 2, 'x');
  // The text mixes characters of two, three and four UTF-8 bytes, of which the last becomes two
  // UTF-16 units, and ends without a line break.
  const std::string text = "\xC3\xA2 \xE2\x82\xAC\r\n" + filler + "\xF0\x9F\x98\x80\r\nend";
  host.dir.write("u.cfg", utf16_file_of(text));
  ErrorCode code = 0;
  const Lines lines = read_lines(host.dir.at("u.cfg"), code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lines, (Lines{"\xC3\xA2 \xE2\x82\xAC", filler + "\xF0\x9F\x98\x80", "end"}));

  PendingError error;
  {
    LineWriter writer(fs(), error);
    writer.create(host.dir.at("w.cfg"), TextEncoding::Utf16Le);
    // The lines go in as UTF-8 and without line ends; the writer adds the mark, the encoding and
    // the breaks.
    for (const std::string& line : lines) writer.write_line(line);
    writer.close();
  }
  EXPECT_EQ(error.take(), 0);
  // write_line ends the last line too, so the written file has one CR LF more than the text it was
  // read from.
  EXPECT_EQ(host.dir.read("w.cfg"), utf16_file_of(text + "\r\n"));
}

TEST(Utf16, OnlyUtf16LeTextAfterTheMarkIsUsable) {
  // utf16_file_of puts the mark first, so substr(2) drops the second one where two texts are
  // joined. The surrogates are given with their length because their first byte is zero, at which
  // a plain literal would end: the bytes 00 D8 are the unit D800, low byte first. The mark alone
  // counts as text, an empty one.
  const struct {
    const char* what;
    std::string bytes;
    bool text;
  } cases[] = {
      {"text", utf16_file_of("[Window Titles]\r\n"), true},
      {"the mark alone", "\xFF\xFE", true},
      {"an odd byte count", utf16_file_of("[Window Titles]\r\n") + "x", false},
      {"a lone high surrogate", utf16_file_of("a") + std::string("\x00\xD8", 2) + utf16_file_of("b").substr(2), false},
      {"a lone low surrogate", utf16_file_of("a") + std::string("\x00\xDC", 2), false},
      {"a high surrogate at the end", utf16_file_of("a") + std::string("\x00\xD8", 2), false},
      {"no mark", "[Window Titles]\r\n", false},
  };
  test::Host host;
  for (const auto& c : cases) {
    host.dir.write("u.cfg", c.bytes);
    EXPECT_EQ(is_utf16_text_file(fs(), host.dir.at("u.cfg")), c.text) << c.what;
  }
}

// The failure is told in the program's own words on every system, not as
// whatever the system's table holds for a number of its own.
TEST(Utf16, AReadThatIsNotUtf16TextFailsWithItsOwnText) {
  test::Host host;
  // 17 characters make 34 bytes and the mark 2 more; the added byte makes 37, so the last one is
  // half a code unit.
  host.dir.write("u.cfg", utf16_file_of("[Window Titles]\r\n") + "x");
  ErrorCode code = 0;
  read_lines(host.dir.at("u.cfg"), code);
  EXPECT_EQ(code, kNotUtf16Text);
  EXPECT_EQ(fs().describe(code), "not UTF-16 LE text");
}

// The first line reads like the mark of an installed window but stands above every section. The
// removal further down must leave it alone and take the one below [Window01].
const Lines kPanel = {
    "// C\xC3\xA2mera", "[Window Titles]", "Window00=Main", "Window01=C\xC3\xA2mera", "", "[Window00]", "a",
    "[Window01]",       "//C\xC3\xA2mera"};

TEST(Utf16, ProbeInstallAndRemoveWorkOnTheText) {
  test::Host host;
  host.dir.write("aircraft/a/panel.cfg", utf16_file_of(join_lines(kPanel)));
  // The title typed in UTF-8 finds the entry; one in Windows-1252 too.
  EXPECT_TRUE(check_panel(fs(), host.panel(), "C\xC3\xA2mera").installed);
  // The byte E2 is no valid UTF-8 here, so the title is taken as Windows-1252; its small c also
  // shows that letter case does not count.
  EXPECT_TRUE(check_panel(fs(), host.panel(), "c\xE2mera").installed);
  EXPECT_FALSE(check_panel(fs(), host.panel(), "Radio").installed);

  // A window definition file in Windows-1252 goes in as text.
  host.dir.write("tivak.cfg", "//Rel\xF3gio\r\nk=\x80\r\n");
  // Title and definition file are both in Windows-1252 while the panel is UTF-16, so F3 and 80
  // must arrive as ó and €.
  ASSERT_TRUE(install_window(fs(), host.panel(), "Rel\xF3gio", host.window_file(), {host.temp()}).replaced());
  Lines installed = kPanel;
  // 00 and 01 are taken, so the new entry gets 02 and goes right below the last one, before the
  // empty line that ends the titles.
  installed.insert(installed.begin() + 4, "window02=Rel\xC3\xB3gio");
  for (const char* line : {"", "[Window02]", "//Rel\xC3\xB3gio", "k=\xE2\x82\xAC"}) installed.push_back(line);
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), utf16_file_of(join_lines(installed)));

  // Removing window 01 closes the gap: the entry and the header of window 02 are both renumbered
  // to 01, so that they still belong together.
  ASSERT_TRUE(remove_window(fs(), host.panel(), "C\xC3\xA2mera", {host.temp()}).replaced());
  EXPECT_EQ(utf8_of_utf16_file(host.dir.read("aircraft/a/panel.cfg")),
            join_lines({"// C\xC3\xA2mera", "[Window Titles]", "Window00=Main", "window01=Rel\xC3\xB3gio", "",
                        "[Window00]", "a", "[Window01]", "//Rel\xC3\xB3gio", "k=\xE2\x82\xAC"}));
}

TEST(Utf16, AWindowFileInUtf16GivesItsTitleAndLinesAsText) {
  test::Host host;
  host.dir.write("tivak.cfg", utf16_file_of("// Rel\xC3\xB3gio \r\nk=1\r\n"));
  // The title comes without the blanks around it, while the installed line below keeps its
  // trailing blank.
  EXPECT_EQ(read_window_title(fs(), host.window_file()).title, "Rel\xC3\xB3gio");
  host.dir.write("aircraft/a/panel.cfg", "[Window Titles]\nwindow00=A\n");
  ASSERT_TRUE(install_window(fs(), host.panel(), "Rel\xC3\xB3gio", host.window_file(), {host.temp()}).replaced());
  // The panel file decides the form of what is added: its lines end in LF, so the CR LF of the
  // window file is not carried over, and as it has no mark the title goes in as UTF-8 bytes.
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"),
            "[Window Titles]\nwindow00=A\nwindow01=Rel\xC3\xB3gio\n\n[Window01]\n// Rel\xC3\xB3gio \nk=1\n");
}

TEST(Utf16, AFileThatIsNotUtf16TextIsNotListedAndNeverChanged) {
  test::Host host;
  // But for the stray last byte this is a complete panel with the window installed, so that byte
  // alone accounts for the results below.
  const std::string broken = utf16_file_of(join_lines(kPanel)) + "x";
  host.dir.write("aircraft/a/panel.cfg", broken);
  host.dir.write("tivak.cfg", "//Clock\r\n");
  EXPECT_FALSE(check_panel(fs(), host.panel(), "C\xC3\xA2mera").has_section);
  int listed = 0;
  find_panels(fs(), host.dir.at("aircraft"), "", [&](std::string) { ++listed; });
  EXPECT_EQ(listed, 0);
  const RewriteOutcome installed = install_window(fs(), host.panel(), "Clock", host.window_file(), {host.temp()});
  const RewriteOutcome removed = remove_window(fs(), host.panel(), "C\xC3\xA2mera", {host.temp()});
  EXPECT_EQ(installed.status, RewriteStatus::NotText);
  EXPECT_EQ(removed.status, RewriteStatus::NotText);
  // Both refusals must leave the file byte for byte as it was.
  EXPECT_EQ(host.dir.read("aircraft/a/panel.cfg"), broken);
}

}  // namespace
}  // namespace sembrix::panelcfg
