#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "panelcfg/format/names.h"
#include "tests/support/current_folder.h"
#include "tests/support/panel_files.h"

namespace sembrix::panelcfg {
namespace {

using platform::EntryKind;
using platform::FolderEntry;
using sembrix::testing::native_path;
using test::Lines;

platform::FileSystem& fs() { return platform::native_file_system(); }

// Names in the order NTFS lists them. Letters count upper-cased, so "_" (5F)
// follows "Z" (5A) where byte order would put it before "a"; an accented
// letter follows every ASCII one; ÿ counts as Ÿ (0178), after Ā (0100); a
// character beyond the first plane counts as its two UTF-16 units (D83D..),
// before the last units of the first plane (FF21); a byte of no valid UTF-8
// sequence counts as DC00 + its value, after that first unit. Names that differ only in case (where
// names tell case apart) follow each other, by their bytes.
const Lines kInWindowsOrder = {
    " lead",
    "!bang",
    "0",
    "10",
    "9",
    "A",
    "a",
    "a b",
    "a1",
    "ab",
    "ABC",
    "b",
    "B2",
    "Cessna",
    "cessna 172",
    "Z",
    "zz",
    "_z",
    "~",
    "\xC3\xA0",           // à (C0)
    "\xC3\x89t\xC3\xA9",  // Été (C9)
    "\xC3\x9F",           // ß: no simple upper-case form (DF)
    "\xC4\x80",           // Ā (0100)
    "\xC3\xBF",           // ÿ (0178)
    "\xCF\x89",           // ω (03A9)
    "\xD0\xB0",           // а (0410)
    "\xF0\x9F\x98\x80",   // 😀 (D83D DE00)
    "\xE9t\xE9",          // été in Windows-1252 bytes (DCE9)
    "\xEF\xBC\xA1",       // Ａ (FF21)
};

TEST(NameOrder, IsTheOrderOfWindowsFileSystem) {
  for (std::size_t i = 0; i < kInWindowsOrder.size(); ++i) {
    for (std::size_t j = 0; j < kInWindowsOrder.size(); ++j) {
      EXPECT_EQ(comes_before(kInWindowsOrder[i], kInWindowsOrder[j]), i < j)
          << kInWindowsOrder[i] << " / " << kInWindowsOrder[j];
    }
  }
  // Sorting entries gives the same order, ASCII-only folders (sorted without
  // building keys) as well as any other.
  for (const bool ascii_only : {true, false}) {
    Lines expected;
    for (const std::string& name : kInWindowsOrder) {
      if (!ascii_only || std::all_of(name.begin(), name.end(), [](char c) { return c > 0; })) expected.push_back(name);
    }
    std::vector<FolderEntry> entries;
    for (auto it = expected.rbegin(); it != expected.rend(); ++it) entries.push_back({*it, EntryKind::File});
    std::rotate(entries.begin(), entries.begin() + entries.size() / 3, entries.end());
    sort_entries(entries);
    Lines got;
    for (const FolderEntry& entry : entries) got.push_back(entry.name);
    EXPECT_EQ(got, expected) << (ascii_only ? "ASCII" : "any");
  }
}

TEST(NameOrder, NamesTheSameWithoutRegardToCase) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"aircraft", "AIRCRAFT", true},   {"SimObjects", "simobjects", true},
      {"tivak.cfg", "TIVAK.CFG", true}, {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true},  // été, ÉTÉ
      {"\xC3\xBF", "\xC5\xB8", true},                                                      // ÿ, Ÿ
      {"\xC3\x9F", "SS", false},                                                           // ß is not SS
      {"\xE9", "\xC3\xA9", false},  // a Windows-1252 byte is no UTF-8 é
      {"aircraft", "aircraft ", false}, {"panel.cfg", "panel_cfg", false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_name_ignoring_case(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(PathInAnyCase, FindsEachNameWhateverItsCase) {
  test::Host host;
  host.dir.write("Aircraft/Trainer/Panel.CFG", "x");
  host.dir.write("TIVAK.CFG", "x");
  host.dir.write("aircraft-two/jet/panel.cfg", "x");
  const sembrix::testing::CurrentFolder in_host(host.dir.path());
  const struct {
    std::string given;
    std::string found;
  } cases[] = {
      {"aircraft/trainer", "Aircraft/Trainer"},
      {"AIRCRAFT\\TRAINER\\", native_path("Aircraft/Trainer/")},  // either separator
      {"aircraft/trainer/panel.cfg", "Aircraft/Trainer/Panel.CFG"},
      {"tivak.cfg", "TIVAK.CFG"},
      {"./aircraft/../tivak.cfg", "./Aircraft/../TIVAK.CFG"},
      {"aircraft-two/jet", "aircraft-two/jet"},
      {"aircraft/missing/panel.cfg", "Aircraft/missing/panel.cfg"},  // as given from the first missing name
      {"nowhere/trainer", "nowhere/trainer"},
      {"", ""},
  };
  for (const auto& c : cases) {
#if defined(_WIN32)
    // Windows opens every name whatever its case: a path that exists in any
    // case is kept as given; only a missing one is looked up.
    if (c.given.find("missing") == std::string::npos && c.given.find("nowhere") == std::string::npos) {
      EXPECT_EQ(path_in_any_case(fs(), c.given), native_path(c.given)) << c.given;
      continue;
    }
#endif
    EXPECT_EQ(path_in_any_case(fs(), c.given), native_path(c.found)) << c.given;
  }
  // An absolute path: the folders above the host are looked up too.
#if defined(_WIN32)
  const std::string absolute = native_path(host.dir.at("AIRCRAFT/TRAINER"));
#else
  const std::string absolute = host.dir.at("Aircraft/Trainer");
#endif
  EXPECT_EQ(path_in_any_case(fs(), host.dir.at("AIRCRAFT/TRAINER")), absolute);
}

}  // namespace
}  // namespace sembrix::panelcfg
