#include "panelcfg/host/fleet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "panelcfg/list_entry.h"
#include "panelcfg/format/rules.h"
#include "tests/support/corpus.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_dir.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace sembrix::panelcfg {
namespace {

using testing::native_path;
using testing::TempDir;

constexpr const char* kPanel = "[Window Titles]\r\nwindow00=Main\r\n";

// Our own aircraft folders (tests/fixtures/aircraft), each copied below the
// host's "aircraft".
void copy_fixture_aircraft(const TempDir& host) {
  std::filesystem::copy(std::filesystem::u8path(testing::fixture_dir() + "/aircraft"),
                        std::filesystem::u8path(host.at("aircraft")), std::filesystem::copy_options::recursive);
}

struct Listed {
  std::vector<ListEntry> entries;
  std::vector<std::string> notices;  // "FOLDER: TEXT"
};

Listed list_host(const std::vector<std::string>& roots = {"aircraft"}) {
  Listed listed;
  FleetOptions fleet;
  fleet.notice = [&](const FleetNotice& notice) { listed.notices.push_back(notice.folder + ": " + notice.text); };
  list_panels(
      platform::native_file_system(), roots, {}, "Main",
      [&](ListEntry entry) { listed.entries.push_back(std::move(entry)); }, {}, std::nullopt, fleet);
  share_aircraft(listed.entries);
  return listed;
}

// An entry as "FOLDER used|unused: TITLE; TITLE (+ SHARING; SHARING)".
std::string described(const ListEntry& entry) {
  std::string text = entry.folder + (entry.used ? " used:" : " unused:");
  for (std::size_t i = 0; i < entry.aircraft.size(); ++i) text += (i == 0 ? " " : "; ") + entry.aircraft[i];
  for (std::size_t i = 0; i < entry.sharing.size(); ++i) text += (i == 0 ? " (+ " : "; ") + entry.sharing[i];
  return text + (entry.sharing.empty() ? "" : ")");
}

std::vector<std::string> described(const std::vector<ListEntry>& entries) {
  std::vector<std::string> texts;
  for (const ListEntry& entry : entries) texts.push_back(described(entry));
  return texts;
}

// Every shape of our own fixtures at once: several variants on one panel,
// panel.X variants in any letter case, unused panels (panel\old,
// panel.bak, a panel file in the aircraft folder itself), a missing
// panel.X, one whose folder holds no usable panel file, values that lead
// out of the aircraft folder, an alias panel with aircraft of its own,
// sim.cfg only (UTF-16), both files, the hosts' quirks; and a folder
// without a configuration, whose panels all count as used.
TEST(Fleet, EachPanelIsListedWithTheAircraftThatFlyIt) {
  TempDir host;
  copy_fixture_aircraft(host);
  host.write("aircraft/plain/panel/panel.cfg", kPanel);
  host.write("aircraft/plain/panel/old/panel.cfg", kPanel);
  testing::CurrentFolder in(host.path());

  const Listed listed = list_host();
  auto p = [](const char* path) { return native_path(path); };
  EXPECT_EQ(described(listed.entries),
            (std::vector<std::string>{
                p("aircraft/alias/panel") + " used: Fixture Cub; Fixture Cub Floats",
                p("aircraft/both/panel") + " used: Fixture Glider",
                p("aircraft/both/panel.tow") + " used: Fixture Glider Tow",
                p("aircraft/missing/panel") + " used: Fixture Mooney",
                p("aircraft/one-panel/panel") +
                    " used: Fixture Trainer; Fixture Trainer Paint1; Fixture Trainer Paint2 (+ Fixture Cub; "
                    "Fixture Cub Floats)",
                p("aircraft/plain/panel/old") + " used:",
                p("aircraft/plain/panel") + " used:",
                p("aircraft/quirks/panel") + " used: Fixture Caf\xC3\xA9 Racer; [fltsim.0] (no title)",
                p("aircraft/quirks/panel.two") + " used: Fixture Racer Two",
                p("aircraft/sim-only/panel") + " used: Fixture Balloon \xC3\x87; Fixture Balloon Fast",
                p("aircraft/variants/panel/old") + " unused:",
                p("aircraft/variants/panel") + " used: Fixture Skyhawk",
                p("aircraft/variants/panel.bak") + " unused:",
                p("aircraft/variants") + " unused:",
                p("aircraft/variants/Panel.IFR") + " used: Fixture Skyhawk IFR; Fixture Skyhawk IFR Paint1",
            }));
  EXPECT_EQ(
      listed.notices,
      (std::vector<std::string>{
          p("aircraft/missing") + ": Fixture Mooney G1000, Fixture Mooney Paint1 G1000: no panel folder panel.g1000",
          p("aircraft/missing") + ": Fixture Mooney VFR: no panel file in panel.vfr",
          p("aircraft/missing") + ": Fixture Mooney Away: panel=..\\..\\outside leads out of the aircraft folder; "
                                  "not followed",
          p("aircraft/missing") + ": Fixture Mooney Drive: panel=C:\\panels\\mooney leads out of the aircraft "
                                  "folder; not followed",
      }));
  // What the window tells of them.
  const ListEntry& old = listed.entries[10];
  EXPECT_EQ(aircraft_notice(old),
            "Aircraft: none; no [fltsim] section of " + p("aircraft/variants/aircraft.cfg") + " selects this folder");
  EXPECT_EQ(list_line(old), list_entry_text(old) + kUnusedMark);
  EXPECT_EQ(aircraft_notice(listed.entries[4]),
            "Aircraft: Fixture Trainer, Fixture Trainer Paint1, Fixture Trainer Paint2; through alias panels: "
            "Fixture Cub, Fixture Cub Floats");
  EXPECT_EQ(aircraft_notice(listed.entries[5]), "");
}

// The panel an alias uses is flown through it, even where no variant of
// its own aircraft selects it; and a configuration that is not read leaves
// every panel of its aircraft used, with a word why.
TEST(Fleet, APanelFlownThroughAnAliasOrBelowAnUnreadConfigurationIsUsed) {
  TempDir host;
  host.write("aircraft/base/aircraft.cfg", "[fltsim.0]\ntitle=Base\npanel=vc\n");
  host.write("aircraft/base/panel.vc/panel.cfg", kPanel);
  host.write("aircraft/base/panel/panel.cfg", kPanel);
  host.write("aircraft/user/aircraft.cfg", "[fltsim.0]\ntitle=User\npanel=\n");
  host.write("aircraft/user/panel/panel.cfg", "[fltsim]\nalias=base\\panel\n");
  std::string huge = "[fltsim.0]\ntitle=Huge\npanel=\n";
  huge.resize(kMostConfigBytes + 1, ' ');
  host.write("aircraft/huge/aircraft.cfg", huge);
  host.write("aircraft/huge/panel.bak/panel.cfg", kPanel);
  testing::CurrentFolder in(host.path());

  const Listed listed = list_host();
  EXPECT_EQ(described(listed.entries), (std::vector<std::string>{
                                           native_path("aircraft/base/panel") + " used: (+ User)",
                                           native_path("aircraft/base/panel.vc") + " used: Base",
                                           native_path("aircraft/huge/panel.bak") + " used:",
                                           native_path("aircraft/user/panel") + " used: User",
                                       }));
  EXPECT_EQ(listed.notices, (std::vector<std::string>{native_path("aircraft/huge") +
                                                      ": aircraft.cfg: larger than 4 MiB; not read; every panel of "
                                                      "this aircraft counts as used"}));
  EXPECT_EQ(host.read("aircraft/huge/aircraft.cfg"), huge);
}

#if !defined(_WIN32)
// A configuration that is a link is never read through it, wherever it
// leads.
TEST(Fleet, AConfigurationThatIsALinkIsNotFollowed) {
  TempDir outside;
  outside.write("aircraft.cfg", "[fltsim.0]\ntitle=Planted\npanel=elsewhere\n");
  TempDir host;
  host.write("aircraft/linked/panel/panel.cfg", kPanel);
  ASSERT_EQ(::symlink(outside.at("aircraft.cfg").c_str(), host.at("aircraft/linked/aircraft.cfg").c_str()), 0);
  testing::CurrentFolder in(host.path());
  const Listed listed = list_host();
  EXPECT_EQ(described(listed.entries), (std::vector<std::string>{native_path("aircraft/linked/panel") + " used:"}));
  EXPECT_EQ(listed.notices,
            (std::vector<std::string>{native_path("aircraft/linked") +
                                      ": aircraft.cfg is a link; not followed; every panel of this aircraft counts "
                                      "as used"}));
}
#endif

TEST(Fleet, ATitleMatchesWhereItHoldsThePatternInAnyCase) {
  const struct {
    const char* pattern;
    const char* title;
    bool matches;
  } cases[] = {
      {"skyhawk", "Cessna Skyhawk 172SP Paint1", true},
      {"SKYHAWK 172SP", "Cessna Skyhawk 172SP Paint1", true},
      {"cessna*paint1", "Cessna Skyhawk 172SP Paint1", true},
      {"cessna*paint2", "Cessna Skyhawk 172SP Paint1", false},
      {"172?P", "Cessna Skyhawk 172SP", true},
      {"172??P", "Cessna Skyhawk 172SP", false},
      {"*", "Anything", true},
      {"a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89 Special", true},  // "été" holds in "ÉTÉ"
      {"caf?", "Caf\xC3\xA9", true},                             // "?" is one character, of two bytes here
      {"baron", "Beech Bonanza", false},
  };
  for (const auto& c : cases) EXPECT_EQ(title_matches(c.pattern, c.title), c.matches) << c.pattern << " / " << c.title;
}

// --- Real aircraft ------------------------------------------------------------------------------

// What SOURCES.tsv gives as one real aircraft folder's expected reading,
// derived by hand from its files: `panel -> ["title", ...]; unused: NAME,
// ...; missing: NAME ("title", ...), ...` (names as published).
struct Reading {
  std::map<std::string, std::vector<std::string>> flown;  // panel folder -> titles
  std::set<std::string> unused;
  std::map<std::string, std::vector<std::string>> missing;  // panel folder -> titles
};

// The double-quoted strings of the text, in order.
std::vector<std::string> quoted_in(const std::string& text) {
  std::vector<std::string> found;
  for (std::size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1)) {
    const std::size_t end = text.find('"', at + 1);
    found.push_back(text.substr(at + 1, end - at - 1));
    at = end;
  }
  return found;
}

std::string trimmed(const std::string& text) { return std::string(trim(text)); }

Reading expected_reading(const std::string& notes) {
  Reading reading;
  const std::string answer = notes.substr(0, notes.find(" || "));
  std::size_t start = 0;
  while (start < answer.size()) {
    const std::size_t end = std::min(answer.find("; ", start), answer.size());
    const std::string part = answer.substr(start, end - start);
    start = end + 2;
    if (const std::size_t arrow = part.find(" -> "); arrow != std::string::npos) {
      reading.flown[part.substr(0, arrow)] = quoted_in(part.substr(arrow));
    } else if (part.rfind("unused: ", 0) == 0) {
      const std::string names = part.substr(8);
      if (names == "none") continue;
      for (std::size_t at = 0; at <= names.size();) {
        const std::size_t comma = std::min(names.find(", ", at), names.size());
        reading.unused.insert(names.substr(at, comma - at));
        at = comma + 2;
      }
    } else if (part.rfind("missing: ", 0) == 0) {
      const std::string list = part.substr(9);
      if (list == "none") continue;
      for (std::size_t at = 0; at < list.size();) {
        const std::size_t open = list.find(" (", at), close = list.find(')', open);
        reading.missing[trimmed(list.substr(at, open - at))] = quoted_in(list.substr(open, close - open));
        at = list.find_first_not_of(", ", close + 1);
        if (at == std::string::npos) break;
      }
    }
  }
  return reading;
}

// The real aircraft folders (../shared/corpus/aircraft), each listed as the
// host reads it, against the reading SOURCES.tsv gives by hand: Windows-1252
// and UTF-16 configurations, quoted values with comments after them, panel.X
// variants, panels left behind, a folder without any panel.
TEST(Corpus, EveryRealAircraftIsListedWithTheAircraftThatFlyEachPanel) {
  const std::string missing = testing::corpus_missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  const std::string root = platform::with_native_separators(testing::corpus_dir() + "/aircraft");
  std::ifstream sources(std::filesystem::u8path(root + "/SOURCES.tsv"));
  if (!sources) GTEST_SKIP() << "no real aircraft folders in " << root << " (SOURCES.tsv)";

  std::map<std::string, Reading> got;
  FleetOptions fleet;
  fleet.notice = [&](const FleetNotice& notice) {
    const std::string folder = notice.folder.substr(root.size() + 1);
    if (notice.kind == FleetNoticeKind::MissingPanel) got[folder].missing[notice.panel_folder] = notice.aircraft;
    EXPECT_EQ(notice.kind, FleetNoticeKind::MissingPanel) << notice.folder << ": " << notice.text;
  };
  // Every panel file, listed or not (most of these are a virtual cockpit
  // alone, which the host flies and the list does not show).
  auto take = [&](const std::string& folder, bool used, const std::vector<std::string>& aircraft) {
    const std::string below = folder.substr(root.size() + 1);
    const std::size_t separator = below.find(platform::kPathSeparator);
    ASSERT_NE(separator, std::string::npos) << folder;
    Reading& reading = got[below.substr(0, separator)];
    const std::string panel = below.substr(separator + 1);
    if (!used) {
      reading.unused.insert(panel);
    } else {
      reading.flown[panel] = aircraft;
    }
  };
  fleet.unlisted = [&](const std::string& folder, const PanelAircraft& flown) {
    take(folder, flown.used, flown.aircraft);
  };
  std::vector<ListEntry> entries;
  list_panels(
      platform::native_file_system(), {root}, {}, "GPS", [&](ListEntry entry) { entries.push_back(std::move(entry)); },
      {}, std::nullopt, fleet);
  share_aircraft(entries);
  for (const ListEntry& entry : entries) take(entry.folder, entry.used, entry.aircraft);
  // The listed ones, as the list shows them: the panels with a window
  // titles section.
  EXPECT_EQ(described(entries),
            (std::vector<std::string>{
                native_path(root + "/bonanza-a36/panel") + " used: ~A36~ 60th Anniversary by Cheva",
                native_path(root + "/c172ii/panel") +
                    " used: C172N Skyhawk II; C172N Skyhawk II WGF; C172N Skyhawk II BLUE; C172N Skyhawk II BLUE WGF; "
                    "C172 Anniversary",
                native_path(root + "/c172ii/panel.1") + " used: C172N Skyhawk II ORANGE; C172N Skyhawk II ORANGE WGF",
                native_path(root + "/esfo/panel") +
                    " used: Externally Simulated Flying Object (Slow); Externally Simulated Flying Object (Fast)",
            }));

  std::string line;
  std::getline(sources, line);  // the heading
  int folders = 0;
  while (std::getline(sources, line)) {
    std::vector<std::string> columns;
    for (std::size_t at = 0; at <= line.size();) {
      const std::size_t tab = std::min(line.find('\t', at), line.size());
      columns.push_back(line.substr(at, tab - at));
      at = tab + 1;
    }
    ASSERT_EQ(columns.size(), 6u) << line;
    SCOPED_TRACE(columns[0]);
    const Reading expected = expected_reading(columns[5]);
    const Reading& listed = got[columns[0]];
    EXPECT_EQ(listed.flown, expected.flown);
    EXPECT_EQ(listed.unused, expected.unused);
    EXPECT_EQ(listed.missing, expected.missing);
    ++folders;
  }
  EXPECT_EQ(folders, 11);
}

}  // namespace
}  // namespace sembrix::panelcfg
