/*
 * Builds small trees of panel files in a temporary folder and checks what the alias functions make
 * of them. The first test runs the whole path: aircraft_root_of() gives the root, and
 * read_panel_alias() reads the panel file against it and resolves what it names. The other two
 * take one stage each, reading the alias from the text and choosing the root; the last works on
 * path strings alone and writes no files.
 */
#include "panelcfg/scan/alias.h"

#include <gtest/gtest.h>

#include "tests/support/current_folder.h"
#include "tests/support/temp_dir.h"

namespace sembrix::panelcfg {
namespace {

using testing::native_path;

// Holds no [fltsim] section, so a folder with this text is a panel in its own right and can end an
// alias.
constexpr const char* kPanel = "[Window Titles]\r\nwindow00=Main\r\n\r\n[Window00]\r\nsize_mm=640,480\r\n";

TEST(PanelAlias, IsFoundBelowTheAircraftRootThenTheHostFolderAndNeverChained) {
  testing::TempDir host;
  host.write("aircraft/trainer/panel/panel.cfg", kPanel);
  // The same name below both places, so only the search order decides: both\panel has to give
  // aircraft/both/panel.
  host.write("aircraft/both/panel/panel.cfg", kPanel);
  host.write("both/panel/panel.cfg", kPanel);
  host.write("shared/panel/panel.cfg", kPanel);
  // The alias spells this folder c172, while the expected target keeps the spelling on disk.
  host.write("SimObjects/Airplanes/C172/panel/panel.cfg", kPanel);
  const struct {
    const char* folder;  // the aliasing aircraft's panel folder
    const char* file;    // its panel file's name and text
    std::string text;
    std::string target;
    std::string reason;
  } cases[] = {
      {"aircraft/cub/panel", "panel.cfg", "[fltsim]\r\nalias=trainer\\panel\r\n", native_path("aircraft/trainer/panel"),
       ""},
      {"aircraft/j3/panel", "PANEL.CFG", "\xEF\xBB\xBF[FLTSIM]\nAlias = Trainer/Panel\n",
       native_path("aircraft/trainer/panel"), ""},
      {"aircraft/first/panel", "panel.cfg", "[fltsim]\r\nalias=both\\panel\r\n", native_path("aircraft/both/panel"),
       ""},
      {"aircraft/far/panel", "panel.cfg", "[fltsim]\r\nalias=shared\\panel\r\n", native_path("shared/panel"), ""},
      {"SimObjects/Airplanes/cub/panel", "panel.cfg", "[fltsim]\r\nalias=c172\\panel\r\n",
       native_path("SimObjects/Airplanes/C172/panel"), ""},
      {"aircraft/chain/panel", "panel.cfg", "[fltsim]\r\nalias=cub\\panel\r\n", "",
       native_path("aircraft/cub/panel") + " is an alias in turn, which the host does not follow"},
      {"aircraft/lost/panel", "panel.cfg", "[fltsim]\r\nalias=gone\\panel\r\n", "", "no panel file at gone\\panel"},
  };
  // All files are written before any alias is read, because the chain case names cub, whose
  // aliasing file is itself one of the cases.
  for (const auto& c : cases) host.write(std::string(c.folder) + "/" + c.file, c.text);
  // The targets are relative and the host folder is the current folder, so this has to come before
  // the first read.
  testing::CurrentFolder in(host.path());
  for (const auto& c : cases) {
    const std::string folder = native_path(c.folder);
    // The first letter tells the two scan roots apart; a case below a third root would need its
    // own choice here.
    const std::string root = aircraft_root_of(c.folder[0] == 'a' ? "aircraft" : "SimObjects", folder);
    const PanelAlias alias = read_panel_alias(platform::native_file_system(), folder, root);
    EXPECT_TRUE(alias.is_alias) << c.folder;
    EXPECT_EQ(alias.target, c.target) << c.folder;
    EXPECT_EQ(alias.reason, c.reason) << c.folder;
  }
  const PanelAlias plain =
      read_panel_alias(platform::native_file_system(), native_path("aircraft/trainer/panel"), "aircraft");
  EXPECT_FALSE(plain.is_alias);
  EXPECT_EQ(plain.target, "");
}

TEST(PanelAlias, OnlyTheFltsimSectionsAliasCounts) {
  testing::TempDir host;
  const std::pair<const char*, const char*> cases[] = {
      {"[fltsim]\r\nalias=trainer\\panel\r\n", "trainer\\panel"},
      {"[ fltsim ]\r\n; comment\r\n  ALIAS=  trainer\\panel  \r\n", "trainer\\panel"},
      {"[Window Titles]\r\nalias=trainer\\panel\r\n", ""},
      {"[fltsim]\r\nsim=cub\r\n[other]\r\nalias=trainer\\panel\r\n", ""},
      {"alias=trainer\\panel\r\n", ""},
      {"[fltsimulator]\r\nalias=trainer\\panel\r\n", ""},
  };
  for (const auto& [text, alias] : cases) {
    host.write("panel.cfg", text);
    EXPECT_EQ(alias_in_panel_file(platform::native_file_system(), host.at("panel.cfg")), alias) << text;
  }
}

// Under SimObjects one folder more belongs to the root, unless the panel folder lies directly
// below it, as in SimObjects/panel, where the root stays SimObjects.
TEST(PanelAlias, AircraftRootOfAScanRoot) {
  const struct {
    const char* root;
    const char* folder;
    const char* aircraft_root;
  } cases[] = {
      {"aircraft", "aircraft/cub/panel", "aircraft"},
      {"SimObjects", "SimObjects/Airplanes/cub/panel", "SimObjects/Airplanes"},
      {"simobjects", "simobjects/Rotorcraft/r22/panel", "simobjects/Rotorcraft"},
      {"SimObjects", "SimObjects/panel", "SimObjects"},
      {"/games/Add-ons/Planes", "/games/Add-ons/Planes/cub/panel", "/games/Add-ons/Planes"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(aircraft_root_of(native_path(c.root), native_path(c.folder)), native_path(c.aircraft_root)) << c.folder;
}

}  // namespace
}  // namespace sembrix::panelcfg
