#include "panelcfg/list_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "tests/support/current_folder.h"
#include "tests/support/temp_dir.h"

namespace sembrix::panelcfg {
namespace {

using testing::native_path;

// Usable but without the window "Clock", so it is listed with two blanks; the next one holds it
// and is listed with "# ".
constexpr const char* kPanel = "[Window Titles]\r\nwindow00=Main\r\n\r\n[Window00]\r\nsize_mm=640,480\r\n";
constexpr const char* kPanelWithClock = "[Window Titles]\r\nwindow00=Main\r\nwindow01=Clock\r\n";

// It must hold no titles section, or the probe would take the file for an ordinary panel and never
// read the alias.
std::string alias_to(const std::string& target) { return "[fltsim]\r\nalias=" + target + "\r\n"; }

// A backslash as the list shows it: doubled where it separates no folders.
const std::string kShownBackslash = platform::kPathSeparator == '\\' ? "\\" : "\\\\";

// The roots are relative, so a CurrentFolder must be in place when this is called.
std::vector<std::string> listed_texts(const std::vector<std::string>& roots) {
  std::vector<std::string> texts;
  list_panels(platform::native_file_system(), roots, {}, "Clock",
              [&](ListEntry entry) { texts.push_back(list_entry_text(entry)); });
  return texts;
}

// An alias panel is listed with the panel it uses and that panel's mark; one
// that cannot be used is listed with the reason. A file without a titles
// section that names no panel is still left out.
TEST(ListPanels, ListsAnAliasPanelWithThePanelItUsesOrWhyNone) {
  testing::TempDir host;
  host.write("aircraft/trainer/panel/panel.cfg", kPanelWithClock);
  host.write("aircraft/cub/panel/panel.cfg", alias_to("trainer\\panel"));
  host.write("aircraft/j3/panel/Panel.CFG", alias_to("TRAINER/Panel"));
  host.write("aircraft/chain/panel/panel.cfg", alias_to("cub\\panel"));
  host.write("aircraft/lost/panel/panel.cfg", alias_to("gone\\panel"));
  host.write("aircraft/bare/panel/panel.cfg", "[fltsim]\r\nsim=bare\r\n");
  host.write("aircraft/empty/panel/panel.cfg", alias_to("noentries\\panel"));
  host.write("aircraft/noentries/panel/panel.cfg", "[Window00]\r\nsize_mm=1,1\r\n");
  // Where the host finds it, but outside every scan root: nothing there is
  // changed.
  host.write("shared/panel/panel.cfg", kPanel);
  host.write("aircraft/far/panel/panel.cfg", alias_to("shared\\panel"));
  host.write("SimObjects/Airplanes/c172/panel/panel.cfg", kPanel);
  host.write("SimObjects/Airplanes/cub/panel/panel.cfg", alias_to("C172\\panel"));
  testing::CurrentFolder in(host.path());

  const std::string trainer = native_path("aircraft/trainer/panel");
  EXPECT_EQ(listed_texts({"aircraft", "SimObjects"}),
            (std::vector<std::string>{
                "  " + native_path("aircraft/chain/panel") + " -> (" + native_path("aircraft/cub/panel") +
                    " is an alias in turn, which the host does not follow)",
                "# " + native_path("aircraft/cub/panel") + " -> " + trainer,
                "  " + native_path("aircraft/empty/panel") + " -> (" + native_path("aircraft/noentries/panel") +
                    " has no window titles section)",
                "  " + native_path("aircraft/far/panel") + " -> (" + native_path("shared/panel") +
                    " is not below aircraft or SimObjects)",
                "# " + native_path("aircraft/j3/panel") + " -> " + trainer,
                "  " + native_path("aircraft/lost/panel") + " -> (no panel file at gone" + kShownBackslash + "panel)",
                "# " + trainer,
                "  " + native_path("SimObjects/Airplanes/c172/panel"),
                "  " + native_path("SimObjects/Airplanes/cub/panel") + " -> " +
                    native_path("SimObjects/Airplanes/c172/panel"),
            }));

  // A folder named by a user is taken to its panel alike.
  const ListEntry named = folder_entry(platform::native_file_system(), {"aircraft"}, {}, "aircraft",
                                       native_path("aircraft/cub/panel"), "Clock");
  EXPECT_TRUE(named.alias);
  EXPECT_EQ(named.alias_target, trainer);
  EXPECT_TRUE(named.installed);
  const ListEntry plain = folder_entry(platform::native_file_system(), {"aircraft"}, {}, "aircraft",
                                       native_path("aircraft/bare/panel"), "Clock");
  EXPECT_FALSE(plain.alias);
  EXPECT_EQ(plain.panel_folder(), native_path("aircraft/bare/panel"));
}

#if !defined(_WIN32)
// The panel an alias uses is reached as a rewrite reaches it: no link below
// the scan root on the way, so a link there is no folder to find it in.
TEST(ListPanels, AnAliasToAPanelThroughALinkIsNotUsed) {
  testing::TempDir host, outside;
  outside.write("panel/panel.cfg", kPanel);
  host.write("aircraft/cub/panel/panel.cfg", alias_to("linked\\panel"));
  std::filesystem::create_directories(host.at("aircraft"));
  std::filesystem::create_directory_symlink(outside.path(), host.at("aircraft/linked"));
  testing::CurrentFolder in(host.path());
  EXPECT_EQ(listed_texts({"aircraft"}), (std::vector<std::string>{"  aircraft/cub/panel -> (no panel file at linked" +
                                                                  kShownBackslash + "panel)"}));
}
#endif

// What the list shows of an entry: the names as shown_name() prints them,
// and a " -> " in a name so that it reads as no alias.
TEST(ListEntryText, ShowsNamesSoThatNoneReadsAsAnotherOrAsAnAlias) {
  auto entry = [](const std::string& folder, const std::string& target = {}, const std::string& reason = {}) {
    ListEntry e;
    e.folder = folder;
    e.alias = !target.empty() || !reason.empty();
    e.alias_target = target;
    e.alias_reason = reason;
    return e;
  };
  ListEntry refused = entry("aircraft/a -> b");
  refused.reason = "panel.cfg is a link; not followed";
  const struct {
    ListEntry entry;
    std::string text;
  } cases[] = {
      {entry("aircraft/a -> aircraft"), "  aircraft/a -\\076 aircraft"},
      {entry("aircraft/x -> y", "aircraft/t -> u"), "  aircraft/x -\\076 y -> aircraft/t -\\076 u"},
      {entry("aircraft/rlo\xE2\x80\xAEgpj", "", "no panel file at a -> b"),
       "  aircraft/rlo\\342\\200\\256gpj -> (no panel file at a -> b)"},
      {refused, "  aircraft/a -\\076 b (panel.cfg is a link; not followed)"},
      {entry("aircraft/p1\n# aircraft/p2"), "  aircraft/p1\\n# aircraft/p2"},
      {entry("aircraft/a->b"), "  aircraft/a->b"},
  };
  for (const auto& c : cases) EXPECT_EQ(list_entry_text(c.entry), c.text) << c.entry.folder;

  // The window shows the same escapes with each backslash single, as its
  // messages name folders; the command line doubles one that separates no
  // folders.
  const ListEntry lost = entry("aircraft/a -> b\x1b[2J", "", "no panel file at gone\\panel");
  EXPECT_EQ(list_entry_text(lost, ShownIn::Window), "  aircraft/a -\\076 b\\033[2J -> (no panel file at gone\\panel)");
  EXPECT_EQ(list_entry_text(lost), platform::kPathSeparator == '\\'
                                       ? "  aircraft/a -\\076 b\\033[2J -> (no panel file at gone\\panel)"
                                       : "  aircraft/a -\\076 b\\033[2J -> (no panel file at gone\\\\panel)");
}

TEST(PanelChanges, EachPanelFileOnceWhereAliasesShareIt) {
  auto plain = [](const char* folder) {
    ListEntry entry;
    entry.folder = folder;
    return entry;
  };
  auto alias = [](const char* folder, const char* target, const char* reason = "") {
    ListEntry entry;
    entry.folder = folder;
    entry.alias = true;
    entry.alias_target = target;
    entry.alias_reason = reason;
    return entry;
  };
  const std::vector<ListEntry> entries = {
      alias("cub", "trainer"),                            // 0
      alias("j3", "trainer"),                             // 1
      alias("lost", "", "no panel file at gone\\panel"),  // 2
      plain("trainer"),                                   // 3
      plain("twin"),                                      // 4
      plain("twin"),                                      // 5: a folder named twice, no alias's target
      alias("lear", "jet"),                               // 6
      alias("cub", "trainer"),                            // 7: an alias named twice
      [] {                                                // 8: a panel file that is a link
        ListEntry entry;
        entry.folder = "mine";
        entry.reason = "panel.cfg is a link; not followed";
        return entry;
      }(),
  };
  const struct {
    const char* what;
    std::vector<std::size_t> chosen;
    // Each change: its panel folder (or "!" and the refusal), its chosen
    // entries, the aircraft that share it.
    std::vector<std::tuple<std::string, std::vector<std::size_t>, std::vector<std::string>>> changes;
  } cases[] = {
      {"two aliases of one panel", {0, 1}, {{"trainer", {0, 1}, {"cub", "j3"}}}},
      {"the target and an alias", {3, 0}, {{"trainer", {3, 0}, {"cub", "j3"}}}},
      {"the target alone, shared all the same", {3}, {{"trainer", {3}, {"cub", "j3"}}}},
      {"an alias without a panel", {2, 4}, {{"!no panel file at gone\\panel", {2}, {}}, {"twin", {4}, {}}}},
      {"a plain folder twice", {4, 5}, {{"twin", {4}, {}}, {"twin", {5}, {}}}},
      {"an alias whose panel is not listed", {6, 1}, {{"jet", {6}, {"lear"}}, {"trainer", {1}, {"cub", "j3"}}}},
      {"an alias named twice, its name shared once", {7, 0}, {{"trainer", {7, 0}, {"cub", "j3"}}}},
      {"a panel never changed", {8, 4}, {{"!panel.cfg is a link; not followed", {8}, {}}, {"twin", {4}, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<PanelChange> changes = panel_changes(entries, c.chosen);
    ASSERT_EQ(changes.size(), c.changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const auto& [folder, chosen, shared] = c.changes[i];
      if (folder[0] == '!') {
        EXPECT_EQ(changes[i].panel_folder, "");
        EXPECT_EQ(changes[i].refused, folder.substr(1));
      } else {
        EXPECT_EQ(changes[i].panel_folder, folder);
        EXPECT_EQ(changes[i].refused, "");
      }
      EXPECT_EQ(changes[i].chosen, chosen);
      EXPECT_EQ(changes[i].shared_with, shared);
    }
  }
  // The entries whose mark shows each panel changed, chosen or not: the
  // list's marks are moved by them.
  EXPECT_EQ(panel_changes(entries, std::vector<std::size_t>{1})[0].shown_by, (std::vector<std::size_t>{0, 1, 3, 7}));
  EXPECT_EQ(panel_changes(entries, std::vector<std::size_t>{5})[0].shown_by, std::vector<std::size_t>{5});
  EXPECT_EQ(panel_changes(entries, std::vector<std::size_t>{6})[0].shown_by, std::vector<std::size_t>{6});
  // A choice that is no entry stands in its place, refused.
  Choice named_elsewhere;
  named_elsewhere.folder = "elsewhere";
  named_elsewhere.reason = "is not below aircraft";
  named_elsewhere.refused_as_named = true;
  Choice twin;
  twin.entry = 4;
  const std::vector<PanelChange> with_refusal = panel_changes(entries, {named_elsewhere, twin});
  ASSERT_EQ(with_refusal.size(), 2u);
  EXPECT_EQ(with_refusal[0].folder, "elsewhere");
  EXPECT_EQ(with_refusal[0].refused, "is not below aircraft");
  EXPECT_TRUE(with_refusal[0].refused_as_named);
  EXPECT_TRUE(with_refusal[0].chosen.empty());
  EXPECT_EQ(with_refusal[1].folder, "twin");
  EXPECT_EQ(shared_panel_notice({"cub", "j3"}), "shared with cub, j3");
}

}  // namespace
}  // namespace sembrix::panelcfg
