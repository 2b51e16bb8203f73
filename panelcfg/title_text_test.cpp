// Window titles as text: a byte panel file's line is read as UTF-8 where it
// is valid UTF-8, else as Windows-1252, as UTF-16 files are read as text; a
// title goes into a byte file in Windows-1252 unless the file holds UTF-8.
#include <gtest/gtest.h>

#include "panelcfg/panelcfg.h"
#include "tests/support/panel_files.h"

namespace sembrix::panelcfg {
namespace {

using test::join_lines;
using test::Lines;
using test::utf16_file_of;

FileSystem& fs() { return platform::native_file_system(); }

// "Câmera" and "€uro" in each of the forms a file or a title may take.
constexpr const char* kCameraUtf8 = "C\xC3\xA2mera";
constexpr const char* kCamera1252 = "C\xE2mera";
constexpr const char* kEuroUtf8 = "\xE2\x82\xACuro";
constexpr const char* kEuro1252 = "\x80uro";

enum class Kind { Bytes, Utf16 };

// A panel file with the entry (none where it is empty) in its titles
// section, and no section of its number.
std::string panel_with(const std::string& entry, Kind kind, const std::string& comment = "; x") {
  Lines lines = {comment, "[Window Titles]", "window00=Main"};
  if (!entry.empty()) lines.push_back(entry);
  lines.insert(lines.end(), {"[Window00]", "a"});
  const std::string text = join_lines(lines);
  return kind == Kind::Utf16 ? utf16_file_of(text) : text;
}

TEST(TitleText, TheProbeAndRemoveCompareTitlesAsText) {
  const struct {
    const char* what;
    std::string entry;  // as the file's bytes hold it (UTF-8 for a UTF-16 file)
    Kind kind;
    const char* title;
    bool found;
  } cases[] = {
      {"1252 file, title typed in UTF-8", std::string("window01=") + kCamera1252, Kind::Bytes, kCameraUtf8, true},
      {"1252 file, title from a 1252 tivak.cfg", std::string("window01=") + kCamera1252, Kind::Bytes, kCamera1252,
       true},
      {"UTF-8 file, UTF-8 title", std::string("window01=") + kCameraUtf8, Kind::Bytes, kCameraUtf8, true},
      {"UTF-8 file, 1252 title", std::string("window01=") + kCameraUtf8, Kind::Bytes, kCamera1252, true},
      {"UTF-16 file, UTF-8 title", std::string("window01=") + kCameraUtf8, Kind::Utf16, kCameraUtf8, true},
      {"UTF-16 file, 1252 title", std::string("window01=") + kCameraUtf8, Kind::Utf16, kCamera1252, true},
      {"1252 euro sign", std::string("window01=") + kEuro1252, Kind::Bytes, kEuroUtf8, true},
      {"a to z folded", std::string("window01=c") + (kCamera1252 + 1), Kind::Bytes, kCameraUtf8, true},
      {"a longer title", std::string("window01=") + kCamera1252 + " Left", Kind::Bytes, kCameraUtf8, false},
      {"another accent", "window01=C\xE4mera", Kind::Bytes, kCameraUtf8, false},
      {"accents are not case-folded", "window01=C\xC2MERA", Kind::Bytes, "C\xC3\xA2MERA", false},
      {"the bytes alone do not match", std::string("window01=") + kCameraUtf8, Kind::Bytes, "C\xC3", false},
  };
  for (const auto& c : cases) {
    test::Host host;
    const std::string before = panel_with(c.entry, c.kind);
    host.dir.write("aircraft/a/panel.cfg", before);
    EXPECT_EQ(check_panel(fs(), host.panel(), c.title).installed, c.found) << c.what;
    // A file without the entry is left as it is, not rewritten.
    // The entry has no section: the panel's own window, removed by force.
    EXPECT_EQ(remove_window(fs(), host.panel(), c.title, {host.temp()}, {"", true}).status,
              c.found ? RewriteStatus::Replaced : RewriteStatus::NotInstalled)
        << c.what;
    const std::string after = host.dir.read("aircraft/a/panel.cfg");
    EXPECT_EQ(after, c.found ? panel_with("", c.kind) : before) << c.what;
  }
}

// Where the title goes into a byte file as Windows-1252 and where as UTF-8,
// and that the probe and remove find it again either way.
TEST(TitleText, InstallWritesTheTitleAsTheFileHoldsText) {
  const struct {
    const char* what;
    std::string comment;  // a line of the panel file before the section
    Kind kind;
    const char* title;
    std::string body;   // the window definition file's second line
    std::string entry;  // the entry written, as the file's bytes (UTF-8 for UTF-16)
  } cases[] = {
      {"ASCII file, UTF-8 title", "; x", Kind::Bytes, kCameraUtf8, "k=1", std::string("window01=") + kCamera1252},
      {"ASCII file, 1252 title", "; x", Kind::Bytes, kCamera1252, "k=1", std::string("window01=") + kCamera1252},
      {"1252 file", std::string("; ") + kEuro1252, Kind::Bytes, kEuroUtf8, "k=1", std::string("window01=") + kEuro1252},
      {"UTF-8 file, UTF-8 title", std::string("; ") + kEuroUtf8, Kind::Bytes, kCameraUtf8, "k=1",
       std::string("window01=") + kCameraUtf8},
      {"UTF-8 file, 1252 title", std::string("; ") + kEuroUtf8, Kind::Bytes, kCamera1252, "k=1",
       std::string("window01=") + kCameraUtf8},
      {"UTF-8 and a byte that is not", std::string("; ") + kEuroUtf8 + " \xFF", Kind::Bytes, kCameraUtf8, "k=1",
       std::string("window01=") + kCamera1252},
      {"a UTF-8 mark alone makes UTF-8", "\xEF\xBB\xBF; x", Kind::Bytes, kCameraUtf8, "k=1",
       std::string("window01=") + kCameraUtf8},
      {"UTF-8 lines of the window file", "; x", Kind::Bytes, kCameraUtf8, std::string("k=") + kEuroUtf8,
       std::string("window01=") + kCameraUtf8},
      {"no Windows-1252 form", "; x", Kind::Bytes, "\xE6\x97\xA5\xE6\x9C\xAC", "k=1",
       "window01=\xE6\x97\xA5\xE6\x9C\xAC"},
      {"UTF-16 file, 1252 title", "; x", Kind::Utf16, kCamera1252, "k=1", std::string("window01=") + kCameraUtf8},
      {"ASCII title", std::string("; ") + kEuroUtf8, Kind::Bytes, "Clock", "k=1", "window01=Clock"},
  };
  for (const auto& c : cases) {
    test::Host host;
    host.dir.write("aircraft/a/panel.cfg", panel_with("", c.kind, c.comment));
    host.dir.write("tivak.cfg", join_lines({"//T", c.body}));
    ASSERT_TRUE(install_window(fs(), host.panel(), c.title, host.window_file(), {host.temp()}).replaced()) << c.what;
    const std::string bytes = host.dir.read("aircraft/a/panel.cfg");
    const std::string text = test::text_of_file(bytes);
    EXPECT_NE(text.find("\r\n" + c.entry + "\r\n"), std::string::npos) << c.what;
    EXPECT_TRUE(check_panel(fs(), host.panel(), c.title).installed) << c.what;
    // Its section begins with the window file's "//T".
    ASSERT_TRUE(remove_window(fs(), host.panel(), c.title, {host.temp()}, {"T", false}).replaced()) << c.what;
    EXPECT_FALSE(check_panel(fs(), host.panel(), c.title).installed) << c.what;
  }
}

}  // namespace
}  // namespace sembrix::panelcfg
