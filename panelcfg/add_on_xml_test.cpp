/*
 * Checks the add-on.xml reader on bytes in memory and on files. One sample package serves as the
 * good case, and the refusals are built by re-encoding it, by changing its declaration or from
 * short broken texts.
 */
#include "panelcfg/add_on_xml.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace sembrix::panelcfg {
namespace {

// Three components, of which the last has no path and must be dropped. The second path has blanks
// around it and an entity inside, so " C:\Gauges &amp; more " has to come out as "C:\Gauges &
// more".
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

// Puts a byte order mark first and pairs each character with a zero byte: 'A' becomes 00 41 in
// big-endian order and 41 00 in little-endian. This is right for ASCII text only, which the sample
// is.
std::string utf16(std::string_view text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    bytes += big_endian ? '\0' : c;
    bytes += big_endian ? c : '\0';
  }
  return bytes;
}

TEST(AddOnXml, ReadsEachComponentWithItsCategoryAndPath) {
  // The second round puts the UTF-8 mark in front, which must change nothing in the result.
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

TEST(AddOnXml, AFileThatCannotBeReadGetsAReason) {
  // The sample without its declaration, so that a row can put another one before it.
  const std::string body = std::string(kPackage).substr(std::string(kPackage).find("<SimBase"));
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"UTF-16 LE", utf16(kPackage, false), "UTF-16 text, which is not read (save it as UTF-8)"},
      {"UTF-16 BE", utf16(kPackage, true), "UTF-16 text, which is not read (save it as UTF-8)"},
      {"Windows-1252 declared", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body,
       "declares the encoding windows-1252, which is not read (save it as UTF-8)"},
      {"a tag not closed", "<?xml version=\"1.0\"?>\n<SimBase.Document Type=\"AddOnXml\">\n<AddOn.Component>\n</SimBase.Document>",
       "not well-formed XML at line 4: Start-end tags mismatch"},
      {"not XML", "[Package.0]\nPATH=C:\\x\n", "not well-formed XML at line 3: No document element found"},
      {"another document", "<SimBase.Document Type=\"Mission\"></SimBase.Document>",
       "not a package description (its root is not <SimBase.Document Type=\"AddOnXml\">)"},
  };
  for (const auto& c : cases) {
    const AddOnXml read = parse_add_on_xml(c.bytes);
    EXPECT_EQ(read.reason, c.reason) << c.what;
    EXPECT_TRUE(read.components.empty()) << c.what;
  }
}

TEST(AddOnXml, AFileIsReadFromDiskOrTold) {
  testing::TempDir dir;
  dir.write("add-on.xml", kPackage);
  EXPECT_EQ(read_add_on_xml(platform::native_file_system(), dir.at("add-on.xml")).components.size(), 2u);
  // One byte over the limit. Blanks alone would not parse either, so the expected reason also
  // shows that the size is refused before parsing.
  dir.write("big.xml", std::string(kMostAddOnXmlBytes + 1, ' '));
  EXPECT_EQ(read_add_on_xml(platform::native_file_system(), dir.at("big.xml")).reason,
            "more than 1 MiB, the most an add-on.xml may hold");
  // Only the presence of a reason is checked, as its wording comes from the file system.
  EXPECT_NE(read_add_on_xml(platform::native_file_system(), dir.at("missing.xml")).reason, "");
}

}  // namespace
}  // namespace sembrix::panelcfg
