/*
 * Checks the reading of package descriptions, mostly from bytes in memory and at the end from
 * files on disk. One sample package is reused throughout: whole, widened to UTF-16, or with its
 * declaration cut off so that a case can put another in front. Tables of cases pair the input with
 * the path or the exact reason expected, so a change to the wording of a reason has to be made
 * here too.
 */
#include "panelcfg/host/add_on_xml.h"

#include <gtest/gtest.h>

#include "tests/support/corpus.h"
#include "tests/support/temp_dir.h"

namespace sembrix::panelcfg {
namespace {

// The second path has blanks around it and an escaped ampersand, and the third component has no
// path, so trimming, entities and the skipping of incomplete parts are all exercised by this one
// text.
const char* const kPackage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<SimBase.Document Type=\"AddOnXml\" version=\"4,0\" id=\"add-on\">\r\n"
    "  <AddOn.Name>Cub</AddOn.Name>\r\n"
    "  <AddOn.Component>\r\n"
    "    <Category>SimObjects</Category>\r\n"
    "    <Path>SimObjects\\Airplanes</Path>\r\n"
    "  </AddOn.Component>\r\n"
    "  <AddOn.Component>\r\n"
    "    <Category>Gauges</Category>\r\n"
    "    <Path> C:\\Gauges &amp; more </Path>\r\n"
    "  </AddOn.Component>\r\n"
    "  <AddOn.Component><Category>Scenery</Category></AddOn.Component>\r\n"
    "</SimBase.Document>\r\n";

// Puts the byte order mark first and widens each char with a zero byte: "<" becomes 3C 00 in
// little-endian and 00 3C in big-endian. This is right for ASCII text only, as a byte of a longer
// UTF-8 sequence would become a character of its own.
std::string utf16(std::string_view text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    bytes += big_endian ? '\0' : c;
    bytes += big_endian ? c : '\0';
  }
  return bytes;
}

TEST(AddOnXml, ReadsEachComponentWithItsCategoryAndPath) {
  // The second round puts a UTF-8 mark before the same text and must give the same parts.
  for (const std::string& bytes : {std::string(kPackage), "\xEF\xBB\xBF" + std::string(kPackage)}) {
    const AddOnXml read = parse_add_on_xml(bytes);
    EXPECT_EQ(read.reason, "");
    ASSERT_EQ(read.components.size(), 2u);  // the one without a path is no part
    EXPECT_EQ(read.components[0].category, "SimObjects");
    EXPECT_EQ(read.components[0].path, "SimObjects\\Airplanes");
    EXPECT_EQ(read.components[1].category, "Gauges");
    EXPECT_EQ(read.components[1].path, "C:\\Gauges & more");
  }
}

// XML 1.0 tells the encoding by the byte order mark (UTF-16 must have one),
// else by the declaration: the hosts read UTF-16 and the single-byte code
// pages that published files declare, and so does the list.
TEST(AddOnXml, ReadsTheEncodingsThatTheHostsRead) {
  // The sample from its root element on, without the declaration, so that each case can name its
  // own encoding.
  const std::string body = std::string(kPackage).substr(std::string(kPackage).find("<SimBase"));
  const struct {
    const char* what;
    std::string bytes;
    std::string path;  // of the first part, as UTF-8
  } cases[] = {
      {"UTF-16 LE", utf16(kPackage, false), "SimObjects\\Airplanes"},
      {"UTF-16 BE", utf16(kPackage, true), "SimObjects\\Airplanes"},
      {"UTF-16 LE, a fixture", testing::fixture_file("add-ons/add-on-utf16le.xml"),
       "Aviones\\Se\xC3\xB1or \xE2\x9C\x88"},
      {"UTF-16 BE, a fixture", testing::fixture_file("add-ons/add-on-utf16be.xml"),
       "Aviones\\Se\xC3\xB1or \xE2\x9C\x88"},
      {"Windows-1252 declared", testing::fixture_file("add-ons/add-on-windows-1252.xml"),
       "Avions\\Caf\xC3\xA9 \xE2\x82\xAC"},
      {"ISO-8859-1 declared", testing::fixture_file("add-ons/add-on-iso-8859-1.xml"), "Flugzeuge\\M\xC3\xBCller"},
      {"windows-1252 in lower case", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body,
       "SimObjects\\Airplanes"},
      {"US-ASCII declared", "<?xml version=\"1.0\" encoding=\"us-ascii\"?>" + body, "SimObjects\\Airplanes"},
      // The mark wins over a declaration that says otherwise.
      {"a UTF-8 mark, Windows-1252 declared", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"Windows-1252\"?>" + body,
       "SimObjects\\Airplanes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AddOnXml read = parse_add_on_xml(c.bytes);
    EXPECT_EQ(read.reason, "");
    // An assertion that ends the test, because the lines below index the first component.
    ASSERT_FALSE(read.components.empty());
    EXPECT_EQ(read.components[0].category, "SimObjects");
    EXPECT_EQ(read.components[0].path, c.path);
  }
}

TEST(AddOnXml, AFileThatCannotBeReadGetsAReason) {
  const std::string body = std::string(kPackage).substr(std::string(kPackage).find("<SimBase"));
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"a UTF-16 mark on no UTF-16 text", "\xFF\xFE<", "begins with a UTF-16 byte order mark but is not UTF-16 text"},
      {"a lone surrogate", utf16(kPackage, false) + std::string("\x00\xD8", 2),
       "begins with a UTF-16 byte order mark but is not UTF-16 text"},
      {"another encoding declared", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>" + body,
       "declares the encoding Shift_JIS, which is not read (save it as UTF-8)"},
      {"a tag not closed",
       "<?xml version=\"1.0\"?>\n<SimBase.Document Type=\"AddOnXml\">\n<AddOn.Component>\n</SimBase.Document>",
       "not well-formed XML at line 4: Start-end tags mismatch"},
      {"not XML", "[Package.0]\nPATH=C:\\x\n", "not well-formed XML at line 3: No document element found"},
      {"another document", "<SimBase.Document Type=\"Mission\"></SimBase.Document>",
       "not a package description (its root is not <SimBase.Document Type=\"AddOnXml\">)"},
  };
  for (const auto& c : cases) {
    const AddOnXml read = parse_add_on_xml(c.bytes);
    EXPECT_EQ(read.reason, c.reason) << c.what;
    // A refused file must not hand over some of its parts along with the reason.
    EXPECT_TRUE(read.components.empty()) << c.what;
  }
}

TEST(AddOnXml, AFileIsReadFromDiskOrTold) {
  testing::TempDir dir;
  dir.write("add-on.xml", kPackage);
  EXPECT_EQ(read_add_on_xml(platform::native_file_system(), dir.at("add-on.xml")).components.size(), 2u);
  // One byte over the limit. Blanks alone would fail as XML as well, so the expected reason also
  // shows that the size is judged before anything is parsed.
  dir.write("big.xml", std::string(kMostAddOnXmlBytes + 1, ' '));
  EXPECT_EQ(read_add_on_xml(platform::native_file_system(), dir.at("big.xml")).reason,
            "more than 1 MiB, the most an add-on.xml may hold");
  // The text comes from the file system's own description of the error, so the test asks only that
  // there is one.
  EXPECT_NE(read_add_on_xml(platform::native_file_system(), dir.at("missing.xml")).reason, "");
}

}  // namespace
}  // namespace sembrix::panelcfg
