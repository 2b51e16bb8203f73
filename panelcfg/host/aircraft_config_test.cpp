#include "panelcfg/host/aircraft_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "panelcfg/files/folder_files.h"
#include "tests/support/corpus.h"
#include "tests/support/temp_dir.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sembrix::panelcfg {
namespace {

using testing::TempDir;

// The configuration of the folder, read as the scan reads it: through the
// folder's handle, links not followed.
AircraftConfig read_in(const std::string& folder_path, ConfigFiles files = ConfigFiles::AircraftAndSim) {
  platform::FileSystem& fs = platform::native_file_system();
  std::unique_ptr<platform::Folder> folder;
  EXPECT_EQ(fs.open_folder(folder_path, folder), 0);
  if (!folder) return {};
  std::vector<platform::FolderEntry> entries;
  EXPECT_EQ(folder->list(entries), 0);
  FolderFiles in_folder(fs, *folder, nullptr, {}, platform::Links::NotFollowed);
  return read_aircraft_config(in_folder, entries, files);
}

// Each variant as "SECTION|TITLE|PANEL FOLDER".
std::vector<std::string> variants_of(const AircraftConfig& config) {
  std::vector<std::string> texts;
  for (const AircraftVariant& v : config.variants) texts.push_back(v.section + "|" + v.title + "|" + v.panel_folder);
  return texts;
}

TEST(AircraftConfig, AValueIsTrimmedUnquotedAndEndsBeforeAComment) {
  const struct {
    const char* after_equals;
    const char* value;
  } cases[] = {
      {"Cessna 172", "Cessna 172"},
      {"\t Cessna 172 \t", "Cessna 172"},
      {" \"Cessna Longitude Asobo\" ; Variation name", "Cessna Longitude Asobo"},
      {"\"\" ; panel folder", ""},
      {"\"60DAP\"", "60DAP"},
      {"\"a ; b // c\" ; comment", "a ; b // c"},  // a comment sign inside the quotes is text
      {"Racer // second livery", "Racer"},
      {"ifr;comment", "ifr"},
      {"\"unclosed ; comment", "unclosed"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(config_value(c.after_equals), c.value) << c.after_equals;
}

// The hosts' quirks in one file of our own: sections in any case and order,
// keys tab-aligned and in any case, quoted values with comments after them,
// a duplicated title= (the first counts), a section without a title or
// panel=, a block commented out, sections that are no variant, lone CR line
// ends, no line end after the last line, a Windows-1252 title.
TEST(AircraftConfig, ReadsTheVariantsAsTheHostsDo) {
  TempDir dir;
  std::filesystem::copy(std::filesystem::u8path(testing::fixture_dir() + "/aircraft/quirks"),
                        std::filesystem::u8path(dir.path()), std::filesystem::copy_options::recursive);
  const AircraftConfig config = read_in(dir.path());
  EXPECT_EQ(config.files, std::vector<std::string>{"Aircraft.cfg"});
  EXPECT_EQ(config.unread, "");
  EXPECT_EQ(variants_of(config), (std::vector<std::string>{"FLTSIM.2|Fixture Caf\xC3\xA9 Racer|panel",
                                                           "fltsim.1|Fixture Racer Two|panel.two", "fltsim.0||panel"}));
  EXPECT_EQ(config.variants[2].shown(), "[fltsim.0] (no title)");
  EXPECT_EQ(config.subfolders.size(), 2u);
}

TEST(AircraftConfig, ReadsEveryEncodingAndLineEnd) {
  const std::string lines = "[fltsim.0]\ntitle=A\npanel=\n[fltsim.1]\ntitle=B\npanel=b";
  auto with_ends = [&](const std::string& end) {
    std::string text;
    for (const char c : lines) text += c == '\n' ? end : std::string(1, c);
    return text;
  };
  std::u16string utf16;
  for (const char c : with_ends("\r\n")) utf16 += static_cast<char16_t>(static_cast<unsigned char>(c));
  std::string utf16_bytes = "\xFF\xFE";
  for (const char16_t unit : utf16) {
    utf16_bytes += static_cast<char>(unit & 0xFF);
    utf16_bytes += static_cast<char>(unit >> 8);
  }
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"LF", with_ends("\n")},
      {"CR LF", with_ends("\r\n")},
      {"CR", with_ends("\r")},
      {"mixed, and a line end at the end", with_ends("\n") + "\r\n"},
      {"UTF-8 mark", "\xEF\xBB\xBF" + with_ends("\r\n")},
      {"UTF-16 LE with its mark", utf16_bytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("aircraft.cfg", c.bytes);
    const AircraftConfig config = read_in(dir.path());
    EXPECT_EQ(config.unread, "");
    EXPECT_EQ(variants_of(config), (std::vector<std::string>{"fltsim.0|A|panel", "fltsim.1|B|panel.b"}));
  }
}

// Which files each host reads, and both variants' sets where both stand.
TEST(AircraftConfig, ReadsTheFilesTheHostReads) {
  TempDir dir;
  dir.write("AIRCRAFT.CFG", "[fltsim.0]\ntitle=Glider\npanel=\n");
  dir.write("Sim.cfg", "[fltsim.0]\ntitle=Glider Tow\npanel=tow\n");
  dir.write("aircraft.cfg.bak", "[fltsim.0]\ntitle=Old\n");
  EXPECT_EQ(variants_of(read_in(dir.path(), config_files_of(HostKind::Prepar3D))),
            (std::vector<std::string>{"fltsim.0|Glider|panel", "fltsim.0|Glider Tow|panel.tow"}));
  EXPECT_EQ(variants_of(read_in(dir.path(), config_files_of(HostKind::Fs9))),
            (std::vector<std::string>{"fltsim.0|Glider|panel"}));
}

// A value that would lead out of the aircraft folder selects no folder.
TEST(AircraftConfig, APanelValueWithASeparatorOrADriveSelectsNoFolder) {
  TempDir dir;
  dir.write("aircraft.cfg",
            "[fltsim.0]\ntitle=Up\npanel=..\\..\\outside\n[fltsim.1]\ntitle=Drive\npanel=C:\\panels\n"
            "[fltsim.2]\ntitle=Slash\npanel=a/b\n");
  EXPECT_EQ(variants_of(read_in(dir.path())),
            (std::vector<std::string>{"fltsim.0|Up|", "fltsim.1|Drive|", "fltsim.2|Slash|"}));
}

// Bad input: each file that is not read says why, and none is changed.
TEST(AircraftConfig, AFileThatCannotBeReadSaysWhyAndIsLeftAsItIs) {
  TempDir dir;
  // Larger than the bound by one byte: never read.
  std::string huge = "[fltsim.0]\ntitle=Huge\npanel=\n";
  huge.resize(kMostConfigBytes + 1, ' ');
  dir.write("huge/aircraft.cfg", huge);
  // UTF-16 LE whose bytes are no such text (an odd count).
  dir.write("odd/sim.cfg", std::string("\xFF\xFE[\0f\0", 6) + "l");
  // A folder of that name is no configuration.
  dir.make_folder("folder/aircraft.cfg");
  struct Case {
    const char* folder;
    const char* unread;
  };
  std::vector<Case> cases = {
      {"huge", "aircraft.cfg: larger than 4 MiB; not read"},
      {"odd", "sim.cfg: not UTF-16 LE text; not read"},
      {"folder", ""},
  };
#if !defined(_WIN32)
  dir.write("outside/aircraft.cfg", "[fltsim.0]\ntitle=Elsewhere\n");
  dir.make_folder("link");
  ASSERT_EQ(::symlink(dir.at("outside/aircraft.cfg").c_str(), dir.at("link/aircraft.cfg").c_str()), 0);
  dir.make_folder("fifo");
  ASSERT_EQ(::mkfifo(dir.at("fifo/aircraft.cfg").c_str(), 0600), 0);
  cases.push_back({"link", "aircraft.cfg is a link; not followed"});
  cases.push_back({"fifo", "aircraft.cfg: not a regular file; not read"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const AircraftConfig config = read_in(dir.at(c.folder));
    EXPECT_EQ(config.unread, c.unread);
    EXPECT_TRUE(config.variants.empty());
  }
  EXPECT_EQ(dir.read("huge/aircraft.cfg"), huge);
}

// Many sections, each read once, in one pass.
TEST(AircraftConfig, FiveHundredSectionsAreFiveHundredVariants) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 500; ++i)
    text += "[fltsim." + std::to_string(i) + "]\ntitle=Livery " + std::to_string(i) +
            "\npanel=" + (i % 2 ? "" : "even") + "\n";
  dir.write("aircraft.cfg", text);
  const AircraftConfig config = read_in(dir.path());
  ASSERT_EQ(config.variants.size(), 500u);
  EXPECT_EQ(config.variants[499].title, "Livery 499");
  EXPECT_EQ(config.variants[499].panel_folder, "panel");
  EXPECT_EQ(config.variants[498].panel_folder, "panel.even");
  EXPECT_EQ(dir.read("aircraft.cfg"), text);
}

}  // namespace
}  // namespace sembrix::panelcfg
