// The main window driven as a user drives it, through whichever toolkit
// backend the tests are linked with: clicks and keys as the system gives
// them, modal boxes answered as they come up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tform1.h"
#include "app/testing/window_driver.h"
#include "app/window_test_host.h"
#include "panelcfg/format/file_names.h"
#include "panelcfg/list_entry.h"
#include "panelcfg/format/names.h"
#include "platform/editor/editor_launcher.h"
#include "platform/editor/testing/recording_editor_launcher.h"
#include "platform/fs/file_system.h"
#include "platform/fs/testing/fault_file_system.h"
#include "platform/process/elevation.h"
#include "platform/process/testing/recording_elevation.h"
#include "platform/toolkit/scaling.h"
#include "tests/support/corpus.h"
#include "tests/support/current_folder.h"
#include "tests/support/file_attributes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine_machine.h"

namespace sembrix::app {
namespace {

using sembrix::testing::CurrentFolder;
using sembrix::testing::names_in;
using sembrix::testing::TempDir;
using namespace sembrix::app::testing;

// The folder of an aircraft as the list names it.
std::string folder(const std::string& name) {
  return std::string(panelcfg::kAircraftRoot) + platform::kPathSeparator + name;
}

class SharedWindowTest : public DrivenWindowTest {
 protected:
  void SetUp() override { write_host(host); }

  void open(int screen_width = 800, std::optional<std::string> host_folder = std::nullopt,
            platform::FileSystem* fs = nullptr) {
    open_on(toolkit::four_by_three_screen(screen_width), std::move(host_folder), fs);
  }
  void open_on(const toolkit::ScreenOptions& screen, std::optional<std::string> host_folder = std::nullopt,
               platform::FileSystem* fs = nullptr) {
    form.reset();
    app = driver->application(screen);
    form = std::make_unique<TForm1>(*app, fs != nullptr ? *fs : platform::native_file_system(), editor,
                                    std::move(host_folder), platform::native_elevation(),
                                    known_folders ? known_folders : TForm1::KnownFoldersOf(platform::known_folders));
    driver->show(form->form());
  }

  toolkit::ListBox& list() { return *form->ListBox1; }
  int row(const std::string& name) {
    for (int i = 0; i < list().count(); ++i) {
      const std::string shown = driver->shown_item(list(), i);
      if (shown.size() >= 2 && shown.substr(2) == folder(name)) return i;
    }
    ADD_FAILURE() << "no entry for " << name;
    return -1;
  }
  std::string entry(const std::string& name) { return driver->shown_item(list(), row(name)); }
  void click(const std::string& name, int modifiers = kNoModifier) { driver->click_row(list(), row(name), modifiers); }
  std::string modify_caption() { return driver->shown_text(*form->modifybtn); }
  std::string title_box() { return driver->shown_text(*form->wintitle_edit); }
  std::string file_label() { return driver->shown_text(*form->winfilelabel); }
  int selected_rows() {
    int n = 0;
    for (int i = 0; i < list().count(); ++i) n += list().selected(i) ? 1 : 0;
    EXPECT_EQ(n, list().selected_count());
    return n;
  }

  // The Windows folders the window's host reads; the system's where empty.
  TForm1::KnownFoldersOf known_folders;
};

// --- The title and the window file ---------------------------------------------------------------

TEST_F(SharedWindowTest, StartUpTakesTheTitleFromTheWindowFile) {
  struct Case {
    const char* what;
    const char* window_file;  // nullptr: none
    std::string title;        // in the box, and marking the panel that has it
    const char* file_label;
  };
  const Case cases[] = {
      {"no window file", nullptr, "", ""},
      {"a title", kWindowFile, "Fuel Planner", "tivak.cfg"},
      {"blanks and tabs around the title", "// \t Fuel Planner \t\r\nident=FUEL\r\n", "Fuel Planner", "tivak.cfg"},
      {"the prefix alone", "//  \r\nident=FUEL\r\n", "", "tivak.cfg"},
      {"a blank before the prefix", " //Fuel Planner\r\n", "", "tivak.cfg"},
      {"an empty file", "", "", "tivak.cfg"},
      {"lines ending in LF alone", "//Fuel Planner\nident=FUEL\n", "Fuel Planner", "tivak.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("tivak.cfg");
    if (c.window_file) host.write("tivak.cfg", c.window_file);
    open();
    EXPECT_EQ(title_box(), c.title);
    EXPECT_EQ(file_label(), c.file_label);
    ASSERT_EQ(list().count(), 3);
    EXPECT_EQ(entry("with"), (c.title == "Fuel Planner" ? "# " : "  ") + folder("with"));
    EXPECT_EQ(entry("without"), "  " + folder("without"));
    EXPECT_EQ(selected_rows(), 0);
    EXPECT_EQ(modify_caption(), "Modify Panels");
    EXPECT_FALSE(form->modifybtn->enabled());
    EXPECT_TRUE(driver->boxes.empty());
    // Only a start without the file says so, on the notice line.
    EXPECT_EQ(driver->shown_text(*form->Label3) == kNoWindowFileNotice, c.window_file == nullptr);
  }
}

#if !defined(_WIN32)
// The host's own window file is taken as it stands there: a link (to a file
// its owner may not want copied into every panel) is not read.
TEST_F(SharedWindowTest, ALinkedWindowFileInTheHostIsNotRead) {
  TempDir elsewhere;
  elsewhere.write("secret.cfg", "//Secret\r\nsecret=1\r\n");
  std::remove("tivak.cfg");
  std::filesystem::create_symlink(elsewhere.at("secret.cfg"), "tivak.cfg");
  open();
  EXPECT_EQ(title_box(), "");
  EXPECT_EQ(file_label(), "");
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_EQ(driver->boxes[0].text, "tivak.cfg is a link; name the file with Change");
}
#endif

// Started without tivak.cfg, the title box stays empty after Change: the
// notice line names the chosen file's title for the user to type, and says
// what it says at any start once a title is typed; with a title in the box
// it says that at once.
TEST_F(SharedWindowTest, ChangeWithAnEmptyTitleBoxSaysToTypeTheFilesTitle) {
  std::remove("tivak.cfg");
  host.write("defs/gps.cfg", "//GPS \r\nident=GPS\r\n");
  host.write("defs/cam.cfg", "//C\xE2mera\r\nident=CAM\r\n");
  // The title as the box would show it: Windows-1252 where it is not UTF-8.
  const struct {
    const char* file;
    const char* notice;
  } cases[] = {{"defs/gps.cfg", "type its title, 'GPS', in the title box to mark the panels"},
               {"defs/cam.cfg", "type its title, 'C\xC3\xA2mera', in the title box to mark the panels"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    open();
    ASSERT_EQ(driver->shown_text(*form->Label3), kNoWindowFileNotice);
    driver->file_answer = platform::with_native_separators(host.at(c.file));
    driver->press(*form->changebtn);
    EXPECT_EQ(title_box(), "");
    EXPECT_EQ(driver->shown_text(*form->Label3), c.notice);
    EXPECT_EQ(entry("with").substr(0, 2), "  ");
    EXPECT_FALSE(form->modifybtn->enabled());
  }

  driver->type(*form->wintitle_edit, "GPS");
  const std::string typed_notice = driver->shown_text(*form->Label3);
  EXPECT_EQ(typed_notice.find("type its title"), std::string::npos) << typed_notice;
  EXPECT_NE(typed_notice, kNoWindowFileNotice);
  driver->file_answer.reset();
  open();
  driver->type(*form->wintitle_edit, "GPS");
  driver->file_answer = platform::with_native_separators(host.at("defs/gps.cfg"));
  driver->press(*form->changebtn);
  EXPECT_EQ(driver->shown_text(*form->Label3), typed_notice);
}

TEST_F(SharedWindowTest, TitleChangeEmptiesTheListAndBlanksAtItsEndsDoNotCount) {
  open();
  driver->type(*form->wintitle_edit, "x");
  EXPECT_EQ(list().count(), 0);
  EXPECT_EQ(driver->shown_item(list(), 0), "");
  EXPECT_FALSE(form->modifybtn->enabled());
  driver->type(*form->wintitle_edit, "y");
  EXPECT_EQ(list().count(), 0);

  form->wintitle_edit->set_text("");
  driver->type(*form->wintitle_edit, "  Fuel Planner ");
  EXPECT_EQ(title_box(), "  Fuel Planner ");
  driver->press(*form->showbtn);
  ASSERT_EQ(list().count(), 3);
  EXPECT_EQ(entry("with"), "# " + folder("with"));

  click("plain");
  driver->press(*form->modifybtn);
  driver->press(*form->showbtn);
  EXPECT_EQ(entry("plain"), "# " + folder("plain"));
  EXPECT_NE(host.read("aircraft/plain/panel.cfg").find("=Fuel Planner\r\n"), std::string::npos);
}

TEST_F(SharedWindowTest, AWindows1252TitleShowsAsTextAndKeepsItsBytes) {
  const std::string title = "C\xE2mera";  // "Câmera" in Windows-1252, as files made on Windows hold it
  host.write("tivak.cfg", "//" + title + "\r\nident=CAM\r\n");
  const std::string with = "[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=" + title +
                           "\r\n\r\n[Window00]\r\nfile=main.bmp\r\n\r\n[Window01]\r\n//" + title + "\r\n";
  host.write("aircraft/with/panel.cfg", with);
  open();
  EXPECT_EQ(title_box(), "C\xC3\xA2mera");  // UTF-8 for the toolkit
  EXPECT_EQ(entry("with"), "# " + folder("with"));

  // A character typed and taken away again: the box shows the same text, and
  // the title in force is the file's bytes once more.
  driver->type(*form->wintitle_edit, "x");
  driver->key(*form->wintitle_edit, Key::Backspace);
  EXPECT_EQ(title_box(), "C\xC3\xA2mera");
  driver->press(*form->showbtn);
  EXPECT_EQ(entry("with"), "# " + folder("with"));
  click("plain");
  driver->press(*form->modifybtn);
  EXPECT_TRUE(driver->boxes.empty());
  EXPECT_NE(host.read("aircraft/plain/panel.cfg").find("=" + title + "\r\n"), std::string::npos)
      << host.read("aircraft/plain/panel.cfg");
  EXPECT_EQ(host.read("aircraft/plain/panel.cfg").find("\xC3\xA2"), std::string::npos);
}

TEST_F(SharedWindowTest, ChangeTakesAnotherWindowFileKeepsTheTitleAndTheCurrentFolder) {
  host.make_folder("defs");
  // Does not exist yet.
  const std::string chosen = platform::with_native_separators(host.at("defs/other.cfg"));
  const std::filesystem::path folder_before = std::filesystem::current_path();
  open();
  driver->file_answer = chosen;
  driver->press(*form->changebtn);
  ASSERT_EQ(driver->file_dialogs, 1);
  // The first time it starts in the host's folder, and offers window
  // definition files first, then every file.
  EXPECT_EQ(std::filesystem::path(driver->offered_folder), folder_before);
  ASSERT_EQ(driver->offered_types.size(), 2u);
  EXPECT_EQ(driver->offered_types[0], "Window definition files (*.cfg)");
  EXPECT_EQ(driver->offered_types[1].rfind("All files (*", 0), 0u) << driver->offered_types[1];
  EXPECT_EQ(std::filesystem::path(file_label()), std::filesystem::path(chosen));
  EXPECT_EQ(title_box(), "Fuel Planner");
  EXPECT_EQ(list().count(), 3);
  EXPECT_EQ(std::filesystem::current_path(), folder_before);

  // The dialog starts at the file chosen the last time; cancelling changes nothing.
  driver->file_answer.reset();
  driver->press(*form->changebtn);
  ASSERT_EQ(driver->file_dialogs, 2);
  EXPECT_EQ(std::filesystem::path(driver->offered_file), std::filesystem::path(chosen));
  EXPECT_EQ(std::filesystem::path(file_label()), std::filesystem::path(chosen));

  driver->press(*form->wineditbtn);
  ASSERT_EQ(editor.started.size(), 1u);
  EXPECT_EQ(std::filesystem::path(editor.started[0]), std::filesystem::path(chosen));

  // While the chosen file does not exist, the failure names it, not the
  // panel file, which stays as it was.
  const std::string before = host.read("aircraft/plain/panel.cfg");
  click("plain");
  driver->press(*form->modifybtn);
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_NE(driver->boxes[0].text.find(folder("plain") + ": window file " + chosen + ": " +
                                       platform::native_file_system().describe(ENOENT)),
            std::string::npos)
      << driver->boxes[0].text;
  EXPECT_EQ(entry("plain"), "  " + folder("plain"));
  EXPECT_EQ(host.read("aircraft/plain/panel.cfg"), before);

  // The next install takes the old title with the new file's lines.
  host.write("defs/other.cfg", "//Other Window\r\nident=OTHER\r\n");
  click("plain");
  driver->press(*form->modifybtn);
  const std::string panel = host.read("aircraft/plain/panel.cfg");
  EXPECT_NE(panel.find("=Fuel Planner\r\n"), std::string::npos) << panel;
  EXPECT_NE(panel.find("ident=OTHER"), std::string::npos) << panel;
}

// --- The list ------------------------------------------------------------------------------------

// A host whose aircraft live below SimObjects, or one with both roots,
// in any letter case: all are listed, aircraft's first, each folder in
// Windows' order whatever order the disk gives.
TEST_F(SharedWindowTest, ListsEveryScanRootInWindowsOrder) {
  const char sep = platform::kPathSeparator;
  const std::vector<std::string> simobjects = {"SimObjects/Airplanes/b58/panel", "SimObjects/Airplanes/C172/panel",
                                               "SimObjects/Airplanes/c208/panel", "SimObjects/Rotorcraft/R22/panel"};
  for (const bool both : {false, true}) {
    SCOPED_TRACE(both ? "both roots" : "SimObjects alone");
    std::filesystem::remove_all("aircraft");
    std::filesystem::remove_all("SimObjects");
    for (auto it = simobjects.rbegin(); it != simobjects.rend(); ++it) host.write(*it + "/panel.cfg", kPanelWithout);
    if (both) host.write("Aircraft/trainer/panel.cfg", kPanelWith);
    open();
    std::vector<std::string> expected;
    if (both) expected.push_back(std::string("# Aircraft") + sep + "trainer");
    for (const std::string& path : simobjects) expected.push_back("  " + sembrix::testing::native_path(path));
    std::vector<std::string> shown;
    for (int i = 0; i < list().count(); ++i) shown.push_back(driver->shown_item(list(), i));
    EXPECT_EQ(shown, expected);

    // Modify works below either root.
    driver->click_row(list(), list().count() - 1);
    driver->press(*form->modifybtn);
    EXPECT_TRUE(driver->boxes.empty());
    EXPECT_EQ(driver->shown_item(list(), list().count() - 1), "# " + expected.back().substr(2));
    EXPECT_NE(host.read(simobjects.back() + "/panel.cfg").find("\r\nwindow01=Fuel Planner\r\n"), std::string::npos);
  }
}

// A host copied from Windows, where names ignore letter case, works as it
// did there: TIVAK.CFG gives the title, Aircraft and Panel.CFG are found.
TEST_F(SharedWindowTest, FindsTheHostsFilesWhateverTheirCase) {
  std::remove("tivak.cfg");
  std::filesystem::remove_all("aircraft");
  host.write("TIVAK.CFG", kWindowFile);
  host.write("Aircraft/Trainer/Panel.CFG", kPanelWithout);
  open();
  EXPECT_EQ(title_box(), "Fuel Planner");
  // Named as the disk has it where names tell case apart, as given where not.
  EXPECT_TRUE(panelcfg::same_name_ignoring_case(file_label(), "tivak.cfg")) << file_label();
  ASSERT_EQ(list().count(), 1);
  const std::string trainer = std::string("Aircraft") + platform::kPathSeparator + "Trainer";
  EXPECT_EQ(driver->shown_item(list(), 0), "  " + trainer);
  driver->click_row(list(), 0);
  driver->press(*form->modifybtn);
  EXPECT_TRUE(driver->boxes.empty());
  EXPECT_EQ(driver->shown_item(list(), 0), "# " + trainer);
  EXPECT_NE(host.read("Aircraft/Trainer/panel.cfg").find("\r\n[Window01]\r\n//Fuel Planner\r\n"), std::string::npos);
}

// Where a panel takes the window under a number the host may not show (after
// a gap, or past 63), the window says so once, after Modify, for all of them.
// A host whose settings name add-on folders outside its main folder: on
// Linux in a Wine prefix of the test's making, on Windows in folders the
// test gives the window in place of the system's.
TEST_F(SharedWindowTest, ListsTheAddOnAircraftAfterTheHostsOwnAndNamesASharedIdent) {
  sembrix::testing::Machine m;
  const std::string host_folder = "C:/FSX";
  known_folders = [&m, host_folder](const std::string&) { return m.known(host_folder); };
  m.write(host_folder + "/fsx.exe", "");
  m.write(host_folder + "/tivak.cfg", "//Fuel Planner\r\nident=10010\r\n");
  m.write(host_folder + "/SimObjects/Airplanes/own/panel.cfg", "[Window Titles]\r\nWindow00=Main\r\n");
  m.write("D:/Add-ons/cub/panel/panel.cfg",
          "[Window Titles]\r\nWindow00=Main\r\nWindow01=GPS\r\n\r\n[Window01]\r\nident=10010\r\n");
  m.write("C:/users/pilot/AppData/Roaming/Microsoft/FSX/fsx.cfg",
          "[Main]\r\nSimObjectPaths.0=" + m.windows("D:/Add-ons") + "\r\n");
  open(800, m.native(host_folder));
  const std::string cub = m.native("D:/Add-ons/cub/panel");
  ASSERT_EQ(list().count(), 2);
  EXPECT_EQ(driver->shown_item(list(), 0), "  " + sembrix::testing::native_path("SimObjects/Airplanes/own"));
  EXPECT_EQ(driver->shown_item(list(), 1), "  " + cub);
  driver->click_row(list(), 1, kNoModifier);
  driver->press(*form->modifybtn);
  EXPECT_EQ(driver->shown_item(list(), 1), "# " + cub);
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_EQ(driver->boxes[0].text,
            "The window went into this panel file, where another window has its ident (a gauge may open that one "
            "instead):\n\n" +
                cub + " (ident 10010 is also window01 'GPS')");
  EXPECT_NE(sembrix::testing::read_file(cub + "/panel.cfg").find("window02=Fuel Planner"), std::string::npos);
}

TEST_F(SharedWindowTest, AFolderNameOutsideAsciiIsShownAndOpened) {
  const std::string name =
      "\xC3\x9C"
      "bung \xE6\x97\xA5";  // "Übung 日", UTF-8
  host.write("aircraft/" + name + "/panel.cfg", kPanelWithout);
  open();
  ASSERT_EQ(list().count(), 4);
  EXPECT_EQ(entry(name), "  " + folder(name));
  driver->double_click_row(list(), row(name));
  EXPECT_EQ(editor.started, std::vector<std::string>{folder(name) + platform::kPathSeparator + "panel.cfg"});
  click(name);
  driver->press(*form->modifybtn);
  EXPECT_EQ(entry(name), "# " + folder(name));
  EXPECT_NE(host.read("aircraft/" + name + "/panel.cfg").find("Fuel Planner"), std::string::npos);
}

// A folder the scan cannot read is named with the reason, all of them in one
// message once the list is made; the others are listed as ever.
TEST_F(SharedWindowTest, FoldersTheScanCannotReadAreNamedInOneMessage) {
  platform::FaultFileSystem faulty(platform::native_file_system());
  // The host folder (for the window file), "aircraft", then "plain".
  faulty.fail(platform::FsOp::OpenFolder, 3, EACCES);
  open(800, std::nullopt, &faulty);
  EXPECT_EQ(list().count(), 2);
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_EQ(driver->boxes[0].text, "These folders could not be read:\n" + folder("plain") + ": " +
                                       platform::native_file_system().describe(EACCES));
}

TEST_F(SharedWindowTest, SaysWhatOfTheHostsSettingsCouldNotBeRead) {
  sembrix::testing::Machine m;
  const std::string host_folder = "C:/Prepar3D v5";
  known_folders = [&m, host_folder](const std::string&) { return m.known(host_folder); };
  m.write(host_folder + "/Prepar3D.exe", "");
  m.write(host_folder + "/aircraft/own/panel.cfg", "[Window Titles]\r\nWindow00=Main\r\n");
  m.write("C:/users/pilot/Documents/Prepar3D v5 Add-ons/Broken/add-on.xml", "\xFF\xFE<");
  open(800, m.native(host_folder));
  EXPECT_EQ(list().count(), 1);
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_EQ(driver->boxes[0].text, "These settings of the host could not be read:\n" +
                                       m.native("C:/users/pilot/Documents/Prepar3D v5 Add-ons/Broken/add-on.xml") +
                                       ": begins with a UTF-16 byte order mark but is not UTF-16 text");
}

// --- The selection and the Modify button ---------------------------------------------------------

TEST_F(SharedWindowTest, ModifyButtonFollowsTheUsersSelection) {
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* caption;
    bool enabled;
    int selected;
  };
  auto run = [&](const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      s.act();
      EXPECT_EQ(modify_caption(), s.caption) << s.what;
      EXPECT_EQ(form->modifybtn->enabled(), s.enabled) << s.what;
      EXPECT_EQ(selected_rows(), s.selected) << s.what;
    }
  };
  auto& d = *driver;
  open();
  run({
      {"click one", [&] { d.click_row(list(), 0); }, "Modify Panel", true, 1},
      {"ctrl-click a second", [&] { d.click_row(list(), 1, kControl); }, "Modify Panels", true, 2},
      {"ctrl-click it away", [&] { d.click_row(list(), 1, kControl); }, "Modify Panel", true, 1},
      {"ctrl-click the last away", [&] { d.click_row(list(), 0, kControl); }, "Modify Panel", true, 0},
      {"press Modify with nothing selected", [&] { d.press(*form->modifybtn); }, "Modify Panel", true, 0},
      {"arrow down, onto the first entry after Modify", [&] { d.key(list(), Key::Down); }, "Modify Panel", true, 1},
      {"shift arrow down", [&] { d.key(list(), Key::Down, kShift); }, "Modify Panels", true, 2},
      {"type in the title box", [&] { d.type(*form->wintitle_edit, "x"); }, "Modify Panels", false, 0},
      {"take the character away", [&] { d.key(*form->wintitle_edit, Key::Backspace); }, "Modify Panels", false, 0},
      {"show panels", [&] { d.press(*form->showbtn); }, "Modify Panels", false, 0},
      {"shift-click a range",
       [&] {
         d.click_row(list(), 0);
         d.click_row(list(), 2, kShift);
       },
       "Modify Panels", true, 3},
      {"click one again", [&] { d.click_row(list(), 1); }, "Modify Panel", true, 1},
      {"ctrl-a selects every entry", [&] { d.key(list(), Key::A, kControl); }, "Modify Panels", true, 3},
      {"show panels again", [&] { d.press(*form->showbtn); }, "Modify Panels", false, 0},
  });
  EXPECT_EQ(list().count(), 3);
  EXPECT_EQ(entry("with"), "# " + folder("with"));

  std::remove("tivak.cfg");
  open();
  run({
      {"without a title: click one", [&] { d.click_row(list(), 0); }, "Modify Panel", false, 1},
      {"without a title: ctrl-click a second", [&] { d.click_row(list(), 1, kControl); }, "Modify Panels", false, 2},
  });
}

TEST_F(SharedWindowTest, TheFirstDownInAFreshListSelectsTheFirstEntry) {
  open();
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"at start", [] {}},
      {"after Show Panels", [&] { driver->press(*form->showbtn); }},
      // The entry clicked was current; Modify leaves none.
      {"after Modify",
       [&] {
         driver->click_row(list(), 2);
         driver->press(*form->modifybtn);
       }},
  };
  for (const auto& [when, before] : steps) {
    SCOPED_TRACE(when);
    before();
    EXPECT_EQ(list().item_index(), -1);
    EXPECT_EQ(selected_rows(), 0);
    driver->key(list(), Key::Down);
    EXPECT_TRUE(list().selected(0));
    EXPECT_EQ(selected_rows(), 1);
    EXPECT_EQ(list().item_index(), 0);
    EXPECT_EQ(modify_caption(), "Modify Panel");
    driver->key(list(), Key::Down);
    EXPECT_TRUE(list().selected(1));
    EXPECT_EQ(selected_rows(), 1);
  }
}

// --- Modify: the files and the marks -------------------------------------------------------------

TEST_F(SharedWindowTest, ModifyRemovesAndInstallsAndUnselects) {
  open();
  click("with");
  click("without", kControl);
  driver->press(*form->modifybtn);
  EXPECT_TRUE(driver->boxes.empty());
  EXPECT_EQ(entry("with"), "  " + folder("with"));
  EXPECT_EQ(entry("without"), "# " + folder("without"));
  EXPECT_EQ(entry("plain"), "  " + folder("plain"));
  EXPECT_EQ(selected_rows(), 0);
  // Replacing the entries is not the user's selection: the button stays as it was.
  EXPECT_EQ(modify_caption(), "Modify Panels");
  EXPECT_TRUE(form->modifybtn->enabled());
  EXPECT_EQ(host.read("aircraft/plain/panel.cfg"), kPanelWithout);

  // The files say the same as the marks.
  driver->press(*form->showbtn);
  EXPECT_EQ(entry("with"), "  " + folder("with"));
  EXPECT_EQ(entry("without"), "# " + folder("without"));
}

// A panel that holds a window of the title installed from the window file
// and one of its own: Modify takes out the installed one, and the mark
// stays while the panel's own window of the title stands in the file.
TEST_F(SharedWindowTest, AfterModifyTheMarkFollowsTheWindowsLeftInTheFile) {
  const std::string installed_then_own =
      "[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=Fuel Planner\r\nWindow02 = Fuel Planner\r\n\r\n"
      "[Window00]\r\nfile=main.bmp\r\n\r\n[Window01]\r\n//Fuel Planner\r\nident=FUEL\r\n\r\n"
      "[Window02]\r\nfile=fuel.bmp\r\n";
  const std::string own_then_installed =
      "[Window Titles]\r\nWindow00=Fuel Planner\r\nWindow01=Fuel Planner\r\n\r\n"
      "[Window00]\r\nfile=fuel.bmp\r\n\r\n[Window01]\r\n//Fuel Planner\r\nident=FUEL\r\n";
  host.write("aircraft/first/panel.cfg", installed_then_own);
  host.write("aircraft/second/panel.cfg", own_then_installed);
  open();
  const std::vector<std::string> removed = {"first", "second", "with"};
  for (const std::string& name : removed) {
    EXPECT_EQ(entry(name), "# " + folder(name));
    click(name, kControl);
  }
  driver->boxes.clear();
  driver->press(*form->modifybtn);
  EXPECT_TRUE(driver->boxes.empty());
  for (const std::string& name : removed)
    EXPECT_EQ(host.read("aircraft/" + name + "/panel.cfg").find("//Fuel Planner"), std::string::npos) << name;
  EXPECT_EQ(entry("first"), "# " + folder("first"));
  EXPECT_EQ(entry("second"), "# " + folder("second"));
  EXPECT_EQ(entry("with"), "  " + folder("with"));

  // The files say the same as the marks.
  std::vector<std::string> marks;
  for (int i = 0; i < list().count(); ++i) marks.push_back(driver->shown_item(list(), i));
  driver->press(*form->showbtn);
  for (int i = 0; i < list().count(); ++i) EXPECT_EQ(driver->shown_item(list(), i), marks.at(i));
}

// Another program changed the files since the scan: the rewrite decides
// from what it reads, writes nothing, and the marks then show what the
// files hold.
TEST_F(SharedWindowTest, MarksFollowFilesChangedSinceTheScan) {
  open();
  click("with");
  click("without", kControl);
  host.write("aircraft/with/panel.cfg", kPanelWithout);
  host.write("aircraft/without/panel.cfg", kPanelWith);
  driver->press(*form->modifybtn);
  EXPECT_TRUE(driver->boxes.empty());
  EXPECT_EQ(entry("with"), "  " + folder("with"));
  EXPECT_EQ(entry("without"), "# " + folder("without"));
  EXPECT_EQ(host.read("aircraft/with/panel.cfg"), kPanelWithout);
  EXPECT_EQ(host.read("aircraft/without/panel.cfg"), kPanelWith);
}

// Aircraft that use another's panel are listed with it and its mark; Modify
// changes that panel once for all the entries that use it, marks them all,
// and names them. One whose panel cannot be used is never written.
TEST_F(SharedWindowTest, ModifyChangesAPanelThatAliasesShareOnce) {
  const std::string alias_to_without = "[fltsim]\r\nalias=without\r\n";
  host.write("aircraft/cub/panel.cfg", alias_to_without);
  host.write("aircraft/j3/panel.cfg", alias_to_without);
  host.write("aircraft/lost/panel.cfg", "[fltsim]\r\nalias=gone\\panel\r\n");
  open();
  const std::string uses_without = " -> " + folder("without");
  ASSERT_EQ(list().count(), 6);
  EXPECT_EQ(driver->shown_item(list(), 0), "  " + folder("cub") + uses_without);
  EXPECT_EQ(driver->shown_item(list(), 1), "  " + folder("j3") + uses_without);
  EXPECT_EQ(driver->shown_item(list(), 2), "  " + folder("lost") + " -> (no panel file at gone\\panel)");
  EXPECT_EQ(entry("without"), "  " + folder("without"));

  driver->click_row(list(), 0);
  driver->click_row(list(), 1, kControl);
  driver->press(*form->modifybtn);
  EXPECT_EQ(driver->shown_item(list(), 0), "# " + folder("cub") + uses_without);
  EXPECT_EQ(driver->shown_item(list(), 1), "# " + folder("j3") + uses_without);
  EXPECT_EQ(entry("without"), "# " + folder("without"));
  EXPECT_EQ(selected_rows(), 0);
  const std::string panel = host.read("aircraft/without/panel.cfg");
  EXPECT_EQ(panel.find("=Fuel Planner"), panel.rfind("=Fuel Planner"));
  EXPECT_NE(panel.find("window01=Fuel Planner"), std::string::npos) << panel;
  EXPECT_EQ(host.read("aircraft/cub/panel.cfg"), alias_to_without);
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_EQ(driver->boxes[0].text,
            "This panel file is used by other aircraft too; it was changed once for them all:\n\n" + folder("without") +
                " (shared with " + folder("cub") + ", " + folder("j3") + ")");

  // Removed through one alias and the panel's own entry: once, all unmarked.
  driver->boxes.clear();
  driver->click_row(list(), 1);
  driver->click_row(list(), row("without"), kControl);
  driver->press(*form->modifybtn);
  EXPECT_EQ(driver->shown_item(list(), 0), "  " + folder("cub") + uses_without);
  EXPECT_EQ(entry("without"), "  " + folder("without"));
  EXPECT_EQ(host.read("aircraft/without/panel.cfg"), std::string(kPanelWithout) + "\r\n");

  driver->boxes.clear();
  driver->click_row(list(), 2);
  driver->press(*form->modifybtn);
  ASSERT_EQ(driver->boxes.size(), 1u);
  // The message names the alias as the list shows it, on every system.
  const std::string gone = "gone\\panel";
  EXPECT_EQ(driver->boxes[0].text,
            "This panel file could not be changed:\n\n" + folder("lost") + ": no panel file at " + gone);
  EXPECT_EQ(host.read("aircraft/lost/panel.cfg"), "[fltsim]\r\nalias=gone\\panel\r\n");
}

// --- The fleet: the aircraft of each panel ------------------------------------------------------

// The current entry's aircraft are on the notice line as the user moves in
// the list, whole or shortened to the window's width with the whole text
// in the tooltip; a panel no aircraft flies is marked after its folder,
// the mark and the folder where they always are; the aircraft whose panel
// folder is missing are named once the scan is over.
TEST_F(SharedWindowTest, TheCurrentEntrysAircraftAreOnTheNoticeLineAndUnusedPanelsAreMarked) {
  for (const char* name : {"alias", "missing", "one-panel", "variants"}) {
    std::filesystem::copy(std::filesystem::u8path(sembrix::testing::fixture_dir() + "/aircraft/" + name),
                          std::filesystem::u8path(host.at(std::string("aircraft/") + name)),
                          std::filesystem::copy_options::recursive);
  }
  const std::string sep(1, platform::kPathSeparator);
  const std::string unused = panelcfg::kUnusedMark;
  for (const int screen : {640, 3840}) {
    SCOPED_TRACE(screen);
    driver->boxes.clear();
    open(screen);
    std::vector<std::string> shown;
    for (int i = 0; i < list().count(); ++i) shown.push_back(driver->shown_item(list(), i));
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "  " + folder("alias" + sep + "panel") + " -> " + folder("one-panel" + sep + "panel"),
                         "  " + folder("missing" + sep + "panel"),
                         "  " + folder("one-panel" + sep + "panel"),
                         "  " + folder("plain"),
                         "  " + folder("variants" + sep + "panel" + sep + "old") + unused,
                         "  " + folder("variants" + sep + "panel"),
                         "  " + folder("variants" + sep + "panel.bak") + unused,
                         "  " + folder("variants") + unused,
                         "  " + folder("variants" + sep + "Panel.IFR"),
                         "# " + folder("with"),
                         "  " + folder("without"),
                     }));
    ASSERT_EQ(driver->boxes.size(), 1u);
    const std::string missing = folder("missing");
    EXPECT_EQ(driver->boxes[0].text,
              "These aircraft name a panel folder that their aircraft folder does not hold:\n" + missing +
                  ": Fixture Mooney G1000, Fixture Mooney Paint1 G1000: no panel folder panel.g1000\n" + missing +
                  ": Fixture Mooney VFR: no panel file in panel.vfr\n" + missing +
                  ": Fixture Mooney Away: panel=..\\..\\outside leads out of the aircraft folder; not followed\n" +
                  missing +
                  ": Fixture Mooney Drive: panel=C:\\panels\\mooney leads out of the aircraft folder; not followed");

    const std::string usual = driver->shown_text(*form->Label3);
    driver->click_row(list(), 2);
    const std::string trainer =
        "Aircraft: Fixture Trainer, Fixture Trainer Paint1, Fixture Trainer Paint2; through alias panels: Fixture Cub, "
        "Fixture Cub Floats";
    EXPECT_EQ(form->Label3->text(), trainer);
    // In view: within the room to the window's right edge, and whole where
    // it is shortened.
    const toolkit::Bounds notice = form->Label3->bounds();
    EXPECT_LE(driver->text_size(*form->Label3).width, driver->client_size(form->form()).width - notice.left);
    const std::string on_line = driver->shown_text(*form->Label3);
    if (on_line != trainer) {
      EXPECT_NE(on_line.find("..."), std::string::npos) << on_line;
      std::string tip = driver->tooltip(*form->Label3);
      tip.erase(std::remove_if(tip.begin(), tip.end(), [](char c) { return c == '\r' || c == '\n'; }), tip.end());
      EXPECT_EQ(tip, trainer);
    }
    // The keys move it too; a panel of which nothing is known gives the
    // notice line back.
    driver->key(list(), Key::Down);
    EXPECT_EQ(driver->shown_text(*form->Label3), usual);
    driver->key(list(), Key::Down);
    EXPECT_EQ(form->Label3->text(), "Aircraft: none; no [fltsim] section of " +
                                        folder("variants" + sep + "aircraft.cfg") + " selects this folder");

    // Modify changes a panel no aircraft flies where the user chose it, and
    // its line keeps the mark where it was.
    driver->press(*form->modifybtn);
    EXPECT_EQ(driver->shown_item(list(), 4), "# " + folder("variants" + sep + "panel" + sep + "old") + unused);
    EXPECT_EQ(driver->shown_text(*form->Label3), usual);
    driver->click_row(list(), 4);
    driver->press(*form->modifybtn);
    EXPECT_EQ(driver->shown_item(list(), 4), "  " + folder("variants" + sep + "panel" + sep + "old") + unused);
  }
}

#if !defined(_WIN32)
// Windows takes the blanks off the end of each name in an ordinary path, so
// that there such a folder can be neither made nor opened through one.
TEST_F(SharedWindowTest, AFolderWhoseNameEndsInABlankTakesTheWindow) {
  const std::string name = "ends with blank ";
  host.write("aircraft/" + name + "/panel.cfg", kPanelWithout);
  open();
  ASSERT_EQ(entry(name), "  " + folder(name));
  click(name);
  driver->press(*form->modifybtn);
  EXPECT_TRUE(driver->boxes.empty()) << driver->boxes[0].text;
  EXPECT_EQ(entry(name), "# " + folder(name));
  EXPECT_NE(host.read("aircraft/" + name + "/panel.cfg").find("=Fuel Planner\r\n"), std::string::npos);
  click(name);
  driver->press(*form->modifybtn);
  EXPECT_EQ(entry(name), "  " + folder(name));
  EXPECT_EQ(host.read("aircraft/" + name + "/panel.cfg").find("Fuel Planner"), std::string::npos);
}
#endif

TEST_F(SharedWindowTest, ModifyWithoutWindowFileStopsAtTheFirstInstall) {
  std::remove("tivak.cfg");
  host.write("aircraft/with/panel.cfg", kPanelWithout);
  open();
  driver->type(*form->wintitle_edit, "Fuel Planner");
  driver->press(*form->showbtn);
  // The first entry in list order gets the window, so that the stop comes after it.
  const std::string first = driver->shown_item(list(), 0).substr(2);
  host.write(first + "/panel.cfg", kPanelWith);
  driver->press(*form->showbtn);
  ASSERT_EQ(driver->shown_item(list(), 0), "# " + first);

  driver->click_row(list(), 0);
  driver->click_row(list(), 2, kShift);
  driver->press(*form->modifybtn);
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_EQ(driver->boxes[0].text, "No window file to install !");
  EXPECT_EQ(driver->boxes[0].title, app->title());
  EXPECT_FALSE(driver->boxes[0].error);
  EXPECT_EQ(driver->shown_text(*form->Label3), kNoWindowFileNotice);
  EXPECT_EQ(driver->shown_item(list(), 0), "  " + first);
  EXPECT_FALSE(list().selected(0));
  for (int r : {1, 2}) {
    EXPECT_EQ(driver->shown_item(list(), r).substr(0, 2), "  ") << r;
    EXPECT_TRUE(list().selected(r)) << r;
  }
  EXPECT_EQ(host.read(first + "/panel.cfg").find("Fuel Planner"), std::string::npos);

  // A window file chosen, the notice line says what it says at any start.
  host.write("defs.cfg", kWindowFile);
  driver->file_answer = platform::with_native_separators(host.at("defs.cfg"));
  driver->press(*form->changebtn);
  EXPECT_NE(driver->shown_text(*form->Label3), kNoWindowFileNotice);
  EXPECT_FALSE(driver->shown_text(*form->Label3).empty());
}

// --- Modify and the panels' own windows ----------------------------------------------------------

// A marked panel whose window of the title is its own (its section does not
// begin with the window file's "//" line): Modify asks once, naming those
// panels; No leaves them and does the rest, Yes removes them too.
TEST_F(SharedWindowTest, ModifyAsksOnceBeforeRemovingThePanelsOwnWindows) {
  const std::string own =
      "[Window Titles]\r\nWindow00=Main Panel\r\nWindow01 = Fuel Planner\r\n\r\n"
      "[Window00]\r\nfile=main.bmp\r\n\r\n[Window01]\r\nfile=fuel.bmp\r\n";
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    host.write("aircraft/own/panel.cfg", own);
    host.write("aircraft/own2/panel.cfg", own);
    host.write("aircraft/with/panel.cfg", kPanelWith);
    host.write("aircraft/plain/panel.cfg", kPanelWithout);
    open();
    EXPECT_EQ(entry("own"), "# " + folder("own"));
    click("with");
    click("own", kControl);
    click("own2", kControl);
    click("plain", kControl);
    driver->boxes.clear();
    driver->answer_yes = yes;
    driver->press(*form->modifybtn);
    ASSERT_EQ(driver->boxes.size(), 1u);
    EXPECT_TRUE(driver->boxes[0].question);
    const std::string first = row("own") < row("own2") ? "own" : "own2";
    const std::string second = first == "own" ? "own2" : "own";
    EXPECT_EQ(driver->boxes[0].text,
              "These panels have a window 'Fuel Planner' of their own, not one installed from a window file:\n\n" +
                  folder(first) + "\n" + folder(second) + "\n\nRemove them too?");
    EXPECT_EQ(entry("with"), "  " + folder("with"));
    EXPECT_EQ(entry("plain"), "# " + folder("plain"));
    EXPECT_EQ(entry("own"), (yes ? "  " : "# ") + folder("own"));
    EXPECT_EQ(entry("own2"), (yes ? "  " : "# ") + folder("own2"));
    EXPECT_EQ(host.read("aircraft/with/panel.cfg"), std::string(kPanelWithout) + "\r\n");
    EXPECT_EQ(host.read("aircraft/own/panel.cfg") == own, !yes);
    EXPECT_EQ(host.read("aircraft/own2/panel.cfg") == own, !yes);
  }
}

// The scan has told which marked windows are the panels' own: Modify asks
// about them before it reads any file, so that no reading waits before its
// question, outside the long work and its Cancel.
TEST_F(SharedWindowTest, ModifyAsksAboutThePanelsOwnWindowsBeforeItReadsAnyFile) {
  struct Watched final : platform::FaultFileSystem {
    explicit Watched(const WindowDriver& driver) : FaultFileSystem(platform::native_file_system()), driver_(driver) {}
    void before(platform::FsOp op) override {
      if (op == platform::FsOp::Open && watching) boxes_at_open.push_back(driver_.boxes.size());
    }
    bool watching = false;
    std::vector<std::size_t> boxes_at_open;  // how many boxes had come up at each file opened

   private:
    const WindowDriver& driver_;
  };
  host.write("aircraft/own/panel.cfg",
             "[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=Fuel Planner\r\n\r\n"
             "[Window00]\r\nfile=main.bmp\r\n\r\n[Window01]\r\nfile=fuel.bmp\r\n");
  Watched fs(*driver);
  open(800, std::nullopt, &fs);
  click("own");
  click("with", kControl);
  click("without", kControl);
  driver->boxes.clear();
  driver->answer_yes = false;
  fs.watching = true;
  driver->press(*form->modifybtn);
  fs.watching = false;
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_TRUE(driver->boxes[0].question);
  EXPECT_FALSE(fs.boxes_at_open.empty());
  for (const std::size_t boxes : fs.boxes_at_open) EXPECT_EQ(boxes, 1u);
  EXPECT_EQ(entry("own"), "# " + folder("own"));
  EXPECT_EQ(entry("with"), "  " + folder("with"));
  EXPECT_EQ(entry("without"), "# " + folder("without"));
}

// A panel that took a window of the title of its own since the scan: no
// window goes in beside it, the mark shows the window, the message says why.
// Nothing failed: the file was left as it is, as sembrix-cli says "skipped".
TEST_F(SharedWindowTest, InstallNamesAWindowOfThePanelsOwnFoundSinceTheScan) {
  open();
  click("plain");
  const std::string own = "[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=Fuel Planner\r\n";
  host.write("aircraft/plain/panel.cfg", own);
  driver->press(*form->modifybtn);
  EXPECT_EQ(entry("plain"), "# " + folder("plain"));
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_EQ(driver->boxes[0].text,
            "This panel file was left as it is:\n\n" + folder("plain") + ": has a window 'Fuel Planner' of its own");
  EXPECT_EQ(host.read("aircraft/plain/panel.cfg"), own);
}

// --- What Modify tells once it is done -----------------------------------------------------------

TEST_F(SharedWindowTest, ModifySaysWhereTheHostMayNotShowTheWindow) {
  host.write("aircraft/without/panel.cfg", "[Window Titles]\r\nWindow00=Main\r\nWindow05=Map\r\n");
  host.write("aircraft/plain/panel.cfg", "[Window Titles]\r\nWindow00=Main\r\nWindow02=Map\r\n");
  open();
  click("without");
  click("plain", kControl);
  driver->press(*form->modifybtn);
  EXPECT_EQ(entry("without"), "# " + folder("without"));
  EXPECT_EQ(entry("plain"), "# " + folder("plain"));
  ASSERT_EQ(driver->boxes.size(), 1u);
  const std::string first = row("plain") < row("without") ? "plain" : "without";
  const std::string second = first == "plain" ? "without" : "plain";
  auto line = [](const std::string& name) {
    return folder(name) + (name == "plain" ? " (window03: after a gap at 01, the host may not show it)"
                                           : " (window06: after a gap at 01, the host may not show it)");
  };
  EXPECT_EQ(driver->boxes[0].text,
            "The window went into these panel files, but may not show:\n\n" + line(first) + "\n" + line(second));
  EXPECT_FALSE(driver->boxes[0].error);
  EXPECT_NE(host.read("aircraft/without/panel.cfg").find("Window05=Map\r\nwindow06=Fuel Planner\r\n"),
            std::string::npos);
}

// A window file with blocks: Modify's message names the panels where a
// block's section was not found, and those where a gauge was not found, in
// a paragraph each.
TEST_F(SharedWindowTest, ModifyNamesThePanelsWhereASectionOrAGaugeWasNotFound) {
  host.write("tivak.cfg",
             "//Fuel Planner\r\nident=FUEL\r\n+[Window00]\r\ngauge**=fuel!icon, 1,1\r\n"
             "+[VCockpit01]\r\nk=1\r\n");
  host.write("aircraft/plain/fuel.gau", "g");  // where the host looks for plain's gauge
  open();
  click("without");
  click("plain", kControl);
  driver->press(*form->modifybtn);
  EXPECT_EQ(entry("without"), "# " + folder("without"));
  ASSERT_EQ(driver->boxes.size(), 1u);
  const std::string no_vc = " (no [VCockpit01]: its lines were not added)";
  const std::string first = row("plain") < row("without") ? "plain" : "without";
  const std::string second = first == "plain" ? "without" : "plain";
  EXPECT_EQ(driver->boxes[0].text,
            "The window went into these panel files, but a section its window file adds lines to is not there:\n\n" +
                folder(first) + no_vc + "\n" + folder(second) + no_vc +
                "\n\nThe window went into this panel file, but the host finds no file of a gauge it names:\n\n" +
                folder("without") +
                " (gauge fuel!icon: no fuel.gau, fuel.dll, fuel.cab or fuel folder in the panel folder or in Gauges: "
                "the window shows empty)");
  EXPECT_NE(host.read("aircraft/without/panel.cfg").find("[Window00]\r\nfile=main.bmp\r\ngauge00=fuel!icon, 1,1\r\n"),
            std::string::npos);
}

TEST_F(SharedWindowTest, AFileThatCannotBeChangedKeepsItsMarkAndIsReportedOnce) {
  sembrix::testing::set_read_only(host.at("aircraft/without/panel.cfg"));
  sembrix::testing::set_read_only(host.at("aircraft/with/panel.cfg"));
  open();
  driver->click_row(list(), 0);
  driver->click_row(list(), 2, kShift);
  driver->press(*form->modifybtn);
  EXPECT_EQ(entry("without"), "  " + folder("without"));
  EXPECT_EQ(entry("with"), "# " + folder("with"));
  EXPECT_EQ(entry("plain"), "# " + folder("plain"));
  EXPECT_EQ(selected_rows(), 0);
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_NE(driver->boxes[0].text.find(folder("without") + ": "), std::string::npos) << driver->boxes[0].text;
  EXPECT_NE(driver->boxes[0].text.find(folder("with") + ": "), std::string::npos) << driver->boxes[0].text;
  EXPECT_EQ(driver->boxes[0].text.find(folder("plain")), std::string::npos) << driver->boxes[0].text;
  EXPECT_NE(driver->boxes[0].text.find(folder("with") + ": panel.cfg is read-only"), std::string::npos)
      << driver->boxes[0].text;
  EXPECT_EQ(host.read("aircraft/without/panel.cfg"), kPanelWithout);
  EXPECT_EQ(host.read("aircraft/with/panel.cfg"), kPanelWith);
}

// A window definition file gone since the start is named as the file that
// failed, not taken for a fault of the panel file.
TEST_F(SharedWindowTest, AWindowFileThatCannotBeReadIsNamedInTheMessage) {
  open();
  std::remove("tivak.cfg");
  click("without");
  driver->press(*form->modifybtn);
  ASSERT_EQ(driver->boxes.size(), 1u);
  const std::string expected =
      "This panel file could not be changed:\n\n" + folder("without") + ": window file tivak.cfg: ";
  EXPECT_EQ(driver->boxes[0].text.substr(0, expected.size()), expected);
  EXPECT_GT(driver->boxes[0].text.size(), expected.size());  // and the system's reason
  EXPECT_EQ(entry("without"), "  " + folder("without"));
  EXPECT_EQ(host.read("aircraft/without/panel.cfg"), kPanelWithout);
}

// A folder's name is shown in a message as the command line prints it: its
// line end and ESC escaped, so that it forges no line of the message.
TEST_F(SharedWindowTest, AMessageShowsAFoldersControlCharactersEscaped) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows names hold no control character";
#endif
  const std::string name = "x\n# aircraft/y\x1b[2J";
  host.write("aircraft/" + name + "/panel.cfg", kPanelWithout);
  sembrix::testing::set_read_only(host.at("aircraft/" + name + "/panel.cfg"));
  open();
  // The list shows the name as the message does.
  bool found = false;
  for (int i = 0; i < list().count(); ++i) {
    if (list().item(i) != "  " + folder("x\\n# aircraft/y\\033[2J")) continue;
    driver->click_row(list(), i);
    found = true;
  }
  ASSERT_TRUE(found);
  driver->press(*form->modifybtn);
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_EQ(driver->boxes[0].text, "This panel file could not be changed:\n\n" + folder("x\\n# aircraft/y\\033[2J") +
                                       ": panel.cfg is read-only");
  EXPECT_EQ(host.read("aircraft/" + name + "/panel.cfg"), kPanelWithout);
}

// Where only an administrator could have changed the files, the window
// says so and offers once to start again as administrator; once the new
// program has started, this window closes, so that no two work on one host.
TEST_F(SharedWindowTest, ARefusalForLackOfRightsIsSaidPlainlyAndARestartAsAdministratorOfferedOnce) {
  constexpr platform::ErrorCode kDenied = 4242;  // the code the elevation takes for lack of rights
  struct Case {
    const char* what;
    platform::ErrorCode code;  // of every hold on tivak.tmp, as where the host folder is refused
    bool answer_yes;
    bool starts;  // whether the system starts the program again
    bool offered;
    bool restarted;  // asked to start again
    bool closes;
  };
  const Case cases[] = {
      {"refused for rights, Yes", kDenied, true, true, true, true, true},
      {"refused for rights, Yes, not started", kDenied, true, false, true, true, false},
      {"refused for rights, No", kDenied, false, true, true, false, false},
      {"another failure", EIO, true, true, false, false, false},
  };
  const std::string before = host.read("aircraft/plain/panel.cfg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every hold fails, so the scan may take its workers.
    platform::FaultFileSystem fs(platform::native_file_system(), platform::FaultCalls::AsTarget);
    fs.fail(platform::FsOp::Lock, 0, c.code);
    platform::RecordingElevation elevation(kDenied);
    elevation.starts = c.starts;
    form.reset();
    app = driver->application(800);
    form = std::make_unique<TForm1>(*app, fs, editor, std::nullopt, elevation);
    driver->show(form->form());
    driver->boxes.clear();
    driver->answer_yes = c.answer_yes;
    click("plain");
    driver->press(*form->modifybtn);
    ASSERT_FALSE(driver->boxes.empty());
    const bool plain =
        driver->boxes[0].text.find(folder("plain") + ": " + platform::kAdministratorReason) != std::string::npos;
    EXPECT_EQ(plain, c.offered) << driver->boxes[0].text;
    EXPECT_EQ(driver->boxes[0].question, c.offered);
    EXPECT_EQ(driver->boxes[0].text.find(kRestartAsAdministratorQuestion) != std::string::npos, c.offered);
    ASSERT_EQ(elevation.restarts.size(), c.restarted ? 1u : 0u);
    if (c.restarted) {
      EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::u8path(elevation.restarts[0]), host.path()));
    }
    const std::size_t after_first = c.restarted && !c.starts ? 2u : 1u;
    ASSERT_EQ(driver->boxes.size(), after_first);
    if (after_first == 2u) {
      EXPECT_EQ(driver->boxes[1].text, "Sembrix could not be started as administrator.");
    }
    EXPECT_EQ(driver->shown(form->form()), !c.closes);
    EXPECT_EQ(entry("plain"), "  " + folder("plain"));
    EXPECT_EQ(host.read("aircraft/plain/panel.cfg"), before);
    if (!c.closes) {
      // Once a run: the second refusal is said, not asked.
      click("plain");
      driver->press(*form->modifybtn);
      ASSERT_EQ(driver->boxes.size(), after_first + 1);
      EXPECT_FALSE(driver->boxes.back().question);
      EXPECT_EQ(elevation.restarts.size(), c.restarted ? 1u : 0u);
      EXPECT_TRUE(driver->shown(form->form()));
    }
    form.reset();
  }
}

// --- Undo Modify ---------------------------------------------------------------------------------

// Undo, right above Modify, takes back the last Modify (here one with Yes
// to the panels' own windows): it asks first, naming how many panel files
// go back, does nothing on No, and on Yes (here in a window opened again,
// by the keyboard: Shift+Tab from the list, then Enter) puts every file
// back byte for byte; the marks follow the files, and Undo is disabled once
// nothing is left to undo.
TEST_F(SharedWindowTest, UndoPutsBackWhatModifyChangedOnceAskedAndTheMarksFollow) {
  const std::string own =
      "[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=Fuel Planner\r\n\r\n"
      "[Window00]\r\nfile=main.bmp\r\n\r\n[Window01]\r\nfile=fuel.bmp\r\n";
  host.write("aircraft/own/panel.cfg", own);
  const std::vector<std::string> names = {"with", "without", "plain", "own"};
  std::vector<std::string> before;
  for (const std::string& name : names) before.push_back(host.read("aircraft/" + name + "/panel.cfg"));
  open();
  EXPECT_EQ(driver->shown_text(*form->undobtn), "Undo Modify");
  EXPECT_FALSE(form->undobtn->enabled());
  click("with");
  click("own", kControl);
  click("plain", kControl);
  driver->press(*form->modifybtn);
  ASSERT_EQ(driver->boxes.size(), 1u);  // Yes: the panel's own window goes too
  EXPECT_EQ(entry("with"), "  " + folder("with"));
  EXPECT_EQ(entry("own"), "  " + folder("own"));
  EXPECT_EQ(entry("plain"), "# " + folder("plain"));
  ASSERT_TRUE(form->undobtn->enabled());

  driver->boxes.clear();
  driver->answer_yes = false;
  driver->press(*form->undobtn);
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_TRUE(driver->boxes[0].question);
  const std::string& asked = driver->boxes[0].text;
  EXPECT_EQ(asked.rfind("Put back the 3 panel files that Modify changed (", 0), 0u) << asked;
  EXPECT_NE(asked.find(" UTC) as they were before?"), std::string::npos) << asked;
  EXPECT_NE(host.read("aircraft/plain/panel.cfg"), before[2]);
  EXPECT_TRUE(form->undobtn->enabled());

  // Opened again, the window finds the run in the host's journal.
  open();
  ASSERT_TRUE(form->undobtn->enabled());
  driver->boxes.clear();
  driver->answer_yes = true;
  ASSERT_TRUE(driver->has_focus(list()));
  driver->key(list(), Key::Tab, kShift);
  ASSERT_TRUE(driver->has_focus(*form->undobtn));
  driver->key(*form->undobtn, Key::Enter);
  ASSERT_EQ(driver->boxes.size(), 1u);  // the question, and no message after it
  EXPECT_TRUE(driver->boxes[0].question);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(host.read("aircraft/" + names[i] + "/panel.cfg"), before[i]);
  EXPECT_EQ(entry("with"), "# " + folder("with"));
  EXPECT_EQ(entry("own"), "# " + folder("own"));
  EXPECT_EQ(entry("plain"), "  " + folder("plain"));
  EXPECT_FALSE(form->undobtn->enabled());
  // The files say the same as the marks.
  driver->press(*form->showbtn);
  EXPECT_EQ(entry("with"), "# " + folder("with"));
  EXPECT_EQ(entry("plain"), "  " + folder("plain"));
}

// A file another program changed after Modify is left as it is, the others
// go back, and the message after the undo names it with the reason. A
// journal gone behind the window's back leaves Undo nothing to do, and it
// says so.
TEST_F(SharedWindowTest, UndoLeavesAFileChangedSinceModifyAndSaysSo) {
  open();
  click("without");
  click("plain", kControl);
  driver->press(*form->modifybtn);
  host.write("aircraft/plain/panel.cfg", "edited");
  driver->press(*form->undobtn);
  ASSERT_EQ(driver->boxes.size(), 2u);
  EXPECT_EQ(driver->boxes[0].text.rfind("Put back the 2 panel files that Modify changed (", 0), 0u);
  EXPECT_EQ(driver->boxes[1].text,
            "This panel file was left as it is:\n\n" + folder("plain") + ": changed since that run; left as it is");
  EXPECT_EQ(host.read("aircraft/without/panel.cfg"), kPanelWithout);
  EXPECT_EQ(entry("without"), "  " + folder("without"));
  EXPECT_EQ(host.read("aircraft/plain/panel.cfg"), "edited");

  click("with");
  driver->press(*form->modifybtn);
  ASSERT_TRUE(form->undobtn->enabled());
  std::filesystem::remove_all(std::filesystem::u8path(host.at(panelcfg::kJournalFolderName)));
  driver->boxes.clear();
  driver->press(*form->undobtn);
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_EQ(driver->boxes[0].text, kNothingToUndoMessage);
  EXPECT_FALSE(form->undobtn->enabled());
  EXPECT_EQ(host.read("aircraft/with/panel.cfg"), std::string(kPanelWithout) + "\r\n");
}

// --- The text editor -----------------------------------------------------------------------------

TEST_F(SharedWindowTest, EditorStartsOnTheRightFile) {
  open();
  driver->double_click_row(list(), row("without"));
  driver->press(*form->wineditbtn);
  driver->press(*form->createbtn);
  const std::string panel = folder("without") + platform::kPathSeparator + "panel.cfg";
  EXPECT_EQ(editor.started, (std::vector<std::string>{panel, "tivak.cfg", ""}));
  EXPECT_TRUE(driver->boxes.empty());

  // A panel file written PANEL.CFG opens as it is written, not as a new
  // empty panel.cfg.
  host.write("aircraft/upper/PANEL.CFG", kPanelWithout);
  driver->press(*form->showbtn);
  driver->double_click_row(list(), row("upper"));
  ASSERT_EQ(editor.started.size(), 4u);
  EXPECT_EQ(editor.started.back(), folder("upper") + platform::kPathSeparator + "PANEL.CFG");
  editor.started.pop_back();

  // On an empty list a double-click finds no entry: the error box, and the program goes on.
  driver->type(*form->wintitle_edit, "x");
  ASSERT_EQ(list().count(), 0);
  driver->double_click_row(list(), -1);
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_EQ(driver->boxes[0].text, "List index out of bounds.");
  EXPECT_EQ(driver->boxes[0].title, app->title());
  EXPECT_TRUE(driver->boxes[0].error);
  EXPECT_EQ(editor.started.size(), 3u);
  driver->press(*form->createbtn);
  EXPECT_EQ(editor.started.size(), 4u);
}

TEST_F(SharedWindowTest, EditWithoutWindowFileOpensAnEmptyDocument) {
  std::remove("tivak.cfg");
  open();
  driver->press(*form->wineditbtn);
  EXPECT_EQ(editor.started, std::vector<std::string>{""});
}

TEST_F(SharedWindowTest, WithoutAnEditorAMessageNamesTheEditorsLookedFor) {
  editor.editor_found = false;
  open();
  driver->double_click_row(list(), row("plain"));
  driver->press(*form->wineditbtn);
  driver->press(*form->createbtn);
  const std::string panel = folder("plain") + platform::kPathSeparator + "panel.cfg";
  EXPECT_EQ(editor.started, (std::vector<std::string>{panel, "tivak.cfg", ""}));
  ASSERT_EQ(driver->boxes.size(), 3u);
  for (const Box& box : driver->boxes) {
    EXPECT_EQ(box.title, app->title());
    EXPECT_EQ(box.text.rfind("No text editor could be started.", 0), 0u) << box.text;
    for (const std::string& name : platform::known_editors()) EXPECT_NE(box.text.find(name), std::string::npos) << name;
  }
}

// --- Captions, fonts and scaling -----------------------------------------------------------------

TEST_F(SharedWindowTest, CaptionsTextsAndFonts) {
  open();
  EXPECT_EQ(form->form().caption(), "Sembrix");
  EXPECT_EQ(driver->outer_position(form->form()), std::make_pair(166, 151));
  const std::pair<toolkit::Control*, const char*> texts[] = {
      {form->Label2, "Window Title:"},    {form->Label1, "Window File :"}, {form->showbtn, "Show Panels"},
      {form->changebtn, "Change"},        {form->wineditbtn, "Edit"},      {form->createbtn, "Create File"},
      {form->modifybtn, "Modify Panels"},
  };
  for (const auto& [control, text] : texts) EXPECT_EQ(driver->shown_text(*control), text) << control->name();
  EXPECT_EQ(form->GroupBox1->caption(), "Window File");
  EXPECT_TRUE(form->showbtn->enabled());
  EXPECT_FALSE(form->modifybtn->enabled());
  EXPECT_TRUE(driver->fixed_pitch(list()));
  EXPECT_FALSE(driver->fixed_pitch(*form->showbtn));
  EXPECT_EQ(driver->font_pixels(*form->showbtn), 13);
  EXPECT_EQ(driver->font_pixels(list()), 13);
  EXPECT_EQ(driver->font_pixels(*form->Label3), 11);
  // The labels fit their texts: a longer text, a wider label, the left edge kept.
  const toolkit::Bounds before = form->winfilelabel->bounds();
  form->winfilelabel->set_text("tivak.cfg and then some more");
  const toolkit::Bounds after = form->winfilelabel->bounds();
  EXPECT_EQ(after.left, before.left);
  EXPECT_GT(after.width, before.width);
}

TEST_F(SharedWindowTest, ScalesToTheScreenWidth) {
  struct Case {
    int screen;
    Size client;
    toolkit::Bounds list, modify, change;  // change: within the group box
    int window_points, label3_points;
  };
  const Case cases[] = {
      {800, {620, 331}, {16, 80, 449, 225}, {488, 280, 121, 25}, {24, 24, 75, 25}, 10, 8},
      {1024, {794, 424}, {20, 102, 575, 288}, {625, 358, 155, 32}, {31, 31, 96, 32}, 13, 10},
      {640, {496, 265}, {13, 64, 359, 180}, {390, 224, 97, 20}, {19, 19, 60, 20}, 8, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    open(c.screen);
    EXPECT_EQ(driver->client_size(form->form()), c.client);
    // At 640 the corner moves left to keep the window on the screen (below).
    if (c.screen != 640) {
      EXPECT_EQ(driver->outer_position(form->form()), std::make_pair(166, 151));
    }
    EXPECT_EQ(list().bounds(), c.list);
    EXPECT_EQ(form->modifybtn->bounds(), c.modify);
    EXPECT_EQ(form->changebtn->bounds(), c.change);
    EXPECT_EQ(form->form().font_points(), c.window_points);
    EXPECT_EQ(list().font_points(), c.window_points);
    EXPECT_EQ(form->Label3->font_points(), c.label3_points);
    EXPECT_EQ(driver->font_pixels(list()), toolkit::points_to_pixels(c.window_points));
    EXPECT_EQ(driver->font_pixels(*form->showbtn), toolkit::points_to_pixels(c.window_points));
    EXPECT_EQ(driver->font_pixels(*form->Label3), toolkit::points_to_pixels(c.label3_points));
    EXPECT_TRUE(driver->fixed_pitch(list()));
  }
}

TEST_F(SharedWindowTest, OnAScreenTooSmallForItsCornerTheWindowMovesJustEnoughToFit) {
  for (int screen : {640, 800, 1024}) {
    SCOPED_TRACE(screen);
    open(screen);
    const auto [left, top] = driver->outer_position(form->form());
    const Size outer = driver->outer_size(form->form());
    EXPECT_GE(left, 0);
    EXPECT_LE(left + outer.width, screen);
    EXPECT_LE(top + outer.height, screen * 3 / 4);
    EXPECT_EQ(top, 151);
    // At 640 the corner at 166 would put the right edge off the screen:
    // the window moves left until it touches the edge, no further.
    if (screen == 640) {
      EXPECT_EQ(left + outer.width, 640);
    } else {
      EXPECT_EQ(left, 166);
    }
  }
}

TEST_F(SharedWindowTest, TheScaleStopsWhereTheWholeWindowStandsInTheWorkArea) {
  struct Case {
    int width, height;
    bool capped;  // the width over 800 would take the window below the work area
  };
  const Case cases[] = {
      {1600, 1200, false}, {1920, 1080, false}, {2560, 1440, false}, {3440, 1440, true}, {5120, 1440, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    toolkit::ScreenOptions screen;
    screen.screen_width = c.width;
    screen.work_area = toolkit::Bounds{0, 0, c.width, c.height - 40};  // above a task bar
    open_on(screen);
    const auto [left, top] = driver->outer_position(form->form());
    const Size outer = driver->outer_size(form->form());
    const Size client = driver->client_size(form->form());
    EXPECT_GE(left, 0);
    EXPECT_GE(top, 0);
    EXPECT_LE(left + outer.width, c.width);
    EXPECT_LE(top + outer.height, c.height - 40);
    if (!c.capped) {
      EXPECT_EQ(client, (Size{toolkit::scale_length(620, c.width, 800), toolkit::scale_length(331, c.width, 800)}));
      EXPECT_EQ(driver->outer_position(form->form()), std::make_pair(166, 151));
      continue;
    }
    // As large as the work area's height lets it be, the frame apart, and
    // in the layout's proportions, its fonts with it.
    EXPECT_LT(client.height, toolkit::scale_length(331, c.width, 800));
    EXPECT_GT(client.height, c.height - 40 - 60);
    const int scaled_width = client.width * 800 / 620;
    EXPECT_NEAR(client.height, toolkit::scale_length(331, scaled_width, 800), 1);
    EXPECT_NEAR(driver->font_pixels(*form->showbtn),
                toolkit::points_to_pixels(toolkit::scale_length(10, scaled_width, 800)), 1);
    const toolkit::Bounds modify = form->modifybtn->bounds();
    EXPECT_LE(modify.top + modify.height, client.height);
  }
}

TEST_F(SharedWindowTest, FollowsTheSystemsResolutionAsWellAsTheScreensWidth) {
  struct Case {
    int width, height, ppi;
    int scaled_width;  // what the layout is scaled for; 0: capped by the work area
  };
  const Case cases[] = {{1024, 768, 144, 1200}, {800, 600, 120, 1000}, {1920, 1080, 144, 1920}, {640, 480, 144, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.ppi));
    toolkit::ScreenOptions screen;
    screen.screen_width = c.width;
    screen.work_area = toolkit::Bounds{0, 0, c.width, c.height - 40};
    screen.pixels_per_inch = c.ppi;
    open_on(screen);
    const Size client = driver->client_size(form->form());
    const Size outer = driver->outer_size(form->form());
    const auto [left, top] = driver->outer_position(form->form());
    EXPECT_LE(left + outer.width, c.width);
    EXPECT_LE(top + outer.height, c.height - 40);
    if (c.scaled_width == 0) {
      EXPECT_GT(client.width, c.width - 30);
      continue;
    }
    EXPECT_EQ(client,
              (Size{toolkit::scale_length(620, c.scaled_width, 800), toolkit::scale_length(331, c.scaled_width, 800)}));
    EXPECT_EQ(driver->font_pixels(*form->showbtn),
              toolkit::points_to_pixels(toolkit::scale_length(10, c.scaled_width, 800)));
    EXPECT_EQ(driver->font_pixels(*form->Label3),
              toolkit::points_to_pixels(toolkit::scale_length(8, c.scaled_width, 800)));
  }
}

TEST_F(SharedWindowTest, TheNoticeShowsItsWholeTextAtEveryScale) {
  const std::pair<int, bool> cases[] = {{640, true},  {800, true},  {1024, true}, {1280, true},
                                        {1920, true}, {640, false}, {1920, false}};
  for (const auto& [screen, window_file] : cases) {
    SCOPED_TRACE(std::to_string(screen) + (window_file ? "" : ", without tivak.cfg"));
    if (window_file) host.write("tivak.cfg", kWindowFile);
    else std::remove("tivak.cfg");
    open(screen);
    ASSERT_EQ(driver->shown_text(*form->Label3) == kNoWindowFileNotice, !window_file);
    const toolkit::Bounds notice = form->Label3->bounds();
    const Size text = driver->text_size(*form->Label3);
    EXPECT_GE(notice.width, text.width);
    EXPECT_GE(notice.height, text.height);  // the descenders too
    EXPECT_LE(notice.top + notice.height, driver->client_size(form->form()).height);
  }
}

// A path too long for the room to the window's right edge shows the start
// of its folder, "..." and its file name, fills most of that room, and is
// whole in the tooltip, in lines no wider than the window; a path that fits
// is shown whole, without one.
TEST_F(SharedWindowTest, ALongWindowFilePathIsShortenedInTheMiddleAndWholeInTheTooltip) {
  const std::string separator(1, platform::kPathSeparator);
  const std::string file = separator + "my window.cfg";
  const std::string chosen = host.at(std::string(120, 'd') + separator + std::string(60, 'e') + file);
  for (int screen : {800, 1024}) {
    SCOPED_TRACE(screen);
    open(screen);
    form->winfilelabel->set_text(chosen);
    const std::string shown = file_label();
    EXPECT_EQ(form->winfilelabel->text(), chosen);
    std::string tip = driver->tooltip(*form->winfilelabel);
    tip.erase(std::remove(tip.begin(), tip.end(), '\r'), tip.end());
    EXPECT_GE(std::count(tip.begin(), tip.end(), '\n'), 1) << tip;
    tip.erase(std::remove(tip.begin(), tip.end(), '\n'), tip.end());
    EXPECT_EQ(tip, chosen);
    EXPECT_EQ(shown.substr(0, 4), chosen.substr(0, 4)) << shown;
    EXPECT_NE(shown.find("..." + file), std::string::npos) << shown;
    ASSERT_GE(shown.size(), file.size());
    EXPECT_EQ(shown.substr(shown.size() - file.size()), file) << shown;
    const toolkit::Bounds bounds = form->winfilelabel->bounds();
    const int room = form->form().client_width() - bounds.left;
    EXPECT_LE(bounds.left + bounds.width, form->form().client_width());
    EXPECT_LE(driver->text_size(*form->winfilelabel).width, room);
    EXPECT_GT(driver->text_size(*form->winfilelabel).width, room * 3 / 4);
  }
  form->winfilelabel->set_text(host.at("w.cfg"));
  EXPECT_EQ(file_label(), host.at("w.cfg"));
  EXPECT_EQ(driver->tooltip(*form->winfilelabel), "");
}

// --- The host folder at the start ----------------------------------------------------------------

constexpr const char* kFolderAnswerNotTaken =
    "the system's folder dialog never showed the answer selected, so its OK gave another folder";

// Where the program starts, where it works, and what its caption says.
class StartFolderTest : public SharedWindowTest {
 protected:
  // Started in an empty folder beside the host.
  void SetUp() override {
    SharedWindowTest::SetUp();
    elsewhere_cwd.emplace(outside.path());
  }
  void TearDown() override {
    SharedWindowTest::TearDown();
    elsewhere_cwd.reset();
  }
  static bool same_folder(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::u8path(a), std::filesystem::u8path(b), error);
  }
  std::string caption() { return form->form().caption(); }
  // The folder the caption names after "Sembrix - "; empty when it names none.
  std::string caption_folder() {
    const std::string prefix = "Sembrix - ";
    return caption().rfind(prefix, 0) == 0 ? caption().substr(prefix.size()) : std::string();
  }
  bool working_in(const std::string& folder) { return same_folder(std::filesystem::current_path().u8string(), folder); }

  TempDir outside;
  std::optional<CurrentFolder> elsewhere_cwd;
};

TEST_F(StartFolderTest, AHostFolderOnTheCommandLineIsWhereTheWindowWorks) {
  open(800, host.path());
  EXPECT_EQ(driver->folder_dialogs, 0);
  EXPECT_TRUE(driver->boxes.empty());
  EXPECT_TRUE(working_in(host.path()));
  EXPECT_TRUE(same_folder(caption_folder(), host.path())) << caption();
  EXPECT_EQ(title_box(), "Fuel Planner");
  ASSERT_EQ(list().count(), 3);
  EXPECT_EQ(entry("with"), "# " + folder("with"));
  click("plain");
  driver->press(*form->modifybtn);
  EXPECT_NE(host.read("aircraft/plain/panel.cfg").find("=Fuel Planner\r\n"), std::string::npos);
  EXPECT_FALSE(host.exists("tivak.tmp"));
  EXPECT_TRUE(names_in(outside.path()).empty());
}

TEST_F(StartFolderTest, OutsideAHostTheWindowAsksForTheHostsFolder) {
  using Answers = std::vector<std::optional<std::string>>;  // none: Cancel
  struct Case {
    const char* what;
    std::function<std::optional<std::string>()> argument;
    std::function<Answers()> answers;
    std::vector<const char*> boxes;  // what each message names
    bool in_host;
  };
  outside.make_folder("no host");
  const std::string missing = outside.at("no such folder");
  const std::string no_host = platform::with_native_separators(outside.at("no host"));
  const Case cases[] = {
      {"started outside, the host chosen", [] { return std::nullopt; }, [&] { return Answers{host.path()}; }, {}, true},
      {"started outside, cancelled", [] { return std::nullopt; }, [] { return Answers{std::nullopt}; }, {}, false},
      {"a folder that is no host given, the host chosen",
       [&] { return outside.path(); },
       [&] { return Answers{host.path()}; },
       {},
       true},
      {"a folder that does not exist given, then cancelled",
       [&] { return missing; },
       [] { return Answers{std::nullopt}; },
       {"no such folder"},
       false},
      {"a folder that is no host chosen, then the host",
       [] { return std::nullopt; },
       [&] {
         return Answers{no_host, host.path()};
       },
       {"no host"},
       true},
      {"a folder that is no host chosen, then cancelled",
       [] { return std::nullopt; },
       [&] {
         return Answers{no_host, std::nullopt};
       },
       {"no host"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentFolder start(outside.path());
    driver->folder_dialogs = 0;
    driver->boxes.clear();
    driver->folder_answers = c.answers();
    const int dialogs = static_cast<int>(driver->folder_answers.size());
    open(800, c.argument());
    if (driver->folder_answer_not_taken) GTEST_SKIP() << kFolderAnswerNotTaken;
    EXPECT_EQ(driver->folder_dialogs, dialogs);
    ASSERT_EQ(driver->boxes.size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_NE(driver->boxes[i].text.find(c.boxes[i]), std::string::npos) << driver->boxes[i].text;
    }
    if (c.in_host) {
      EXPECT_TRUE(working_in(host.path()));
      EXPECT_TRUE(same_folder(caption_folder(), host.path())) << caption();
      EXPECT_EQ(title_box(), "Fuel Planner");
      EXPECT_EQ(file_label(), "tivak.cfg");
      ASSERT_EQ(list().count(), 3);
      EXPECT_EQ(entry("with"), "# " + folder("with"));
    } else {
      // The empty window, where the program was started.
      EXPECT_TRUE(working_in(outside.path()));
      EXPECT_EQ(caption(), "Sembrix");
      EXPECT_EQ(title_box(), "");
      EXPECT_EQ(file_label(), "");
      EXPECT_EQ(list().count(), 0);
    }
  }
}

TEST_F(StartFolderTest, ShowPanelsOutsideAHostAsksForItAgain) {
  driver->folder_answer.reset();
  open();
  ASSERT_EQ(driver->folder_dialogs, 1);
  EXPECT_EQ(driver->shown_text(*form->Label3), kNoWindowFileNotice);

  // Cancelled again: nothing changes.
  driver->press(*form->showbtn);
  EXPECT_EQ(driver->folder_dialogs, 2);
  EXPECT_EQ(list().count(), 0);
  EXPECT_EQ(caption(), "Sembrix");

  // The host chosen: the window works there, its window file and title
  // taken as at a start.
  driver->folder_answer = host.path();
  driver->press(*form->showbtn);
  if (driver->folder_answer_not_taken) GTEST_SKIP() << kFolderAnswerNotTaken;
  EXPECT_EQ(driver->folder_dialogs, 3);
  EXPECT_TRUE(working_in(host.path()));
  EXPECT_TRUE(same_folder(caption_folder(), host.path())) << caption();
  EXPECT_EQ(title_box(), "Fuel Planner");
  EXPECT_EQ(file_label(), "tivak.cfg");
  EXPECT_NE(driver->shown_text(*form->Label3), kNoWindowFileNotice);
  ASSERT_EQ(list().count(), 3);
  EXPECT_EQ(entry("with"), "# " + folder("with"));

  // In the host, Show Panels asks nothing.
  driver->press(*form->showbtn);
  EXPECT_EQ(driver->folder_dialogs, 3);
  EXPECT_EQ(list().count(), 3);
  EXPECT_TRUE(driver->boxes.empty());
}

// A folder on the command line that cannot be opened is named in the
// message with its control characters escaped.
TEST_F(StartFolderTest, AFolderThatCannotBeOpenedIsNamedEscaped) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows names hold no control character";
#endif
  CurrentFolder start(outside.path());
  driver->folder_answer = std::nullopt;
  open(800, outside.at("gone\n\x1b]0;x\a"));
  ASSERT_EQ(driver->boxes.size(), 1u);
  const std::string& text = driver->boxes[0].text;
  EXPECT_EQ(text.rfind("The folder " + outside.at("gone\\n\\033]0;x\\a") + " cannot be opened: ", 0), 0u) << text;
  EXPECT_EQ(text.find_first_of("\n\x1b\a"), std::string::npos) << text;
}

TEST_F(StartFolderTest, InAHostTheWindowAsksNothingAndKeepsItsCaption) {
  CurrentFolder start(host.path());
  open();
  EXPECT_EQ(driver->folder_dialogs, 0);
  EXPECT_EQ(caption(), "Sembrix");
  EXPECT_EQ(list().count(), 3);
}

// --- Long work's progress dialog -----------------------------------------------------------------

// The first press of Cancel cancels the work; Cancel then shows disabled,
// since a second press would do nothing, while the work ends its step.
TEST_F(SharedWindowTest, CancelPressedOnceCancelsTheWorkAndTakesNoSecondPress) {
  toolkit::ScreenOptions screen = toolkit::four_by_three_screen(800);
  screen.progress_delay_ms = 0;  // the dialog opens at the first report
  open_on(screen);
  auto work = app->begin_work({10, true});
  work->report("3 of 10 panels", 3);
  ASSERT_EQ(driver->progress_cancel_enabled(), std::optional<bool>(true));
  EXPECT_FALSE(work->cancelled());
  driver->press_progress_cancel();
  EXPECT_TRUE(work->cancelled());
  EXPECT_EQ(driver->progress_cancel_enabled(), std::optional<bool>(false));
  driver->press_progress_cancel();
  work->report("4 of 10 panels", 4);
  EXPECT_TRUE(work->cancelled());
  EXPECT_EQ(driver->progress_cancel_enabled(), std::optional<bool>(false));
  work.reset();
  EXPECT_EQ(driver->progress_cancel_enabled(), std::nullopt);
}

// --- The toolkit core's rules, as a user meets them on either backend ----------------------------

TEST_F(SharedWindowTest, AQuestionAnswersWhatTheUserChose) {
  open();
  for (const bool yes : {true, false}) {
    driver->boxes.clear();
    driver->answer_yes = yes;
    EXPECT_EQ(app->ask("Remove them too?"), yes);
    ASSERT_EQ(driver->boxes.size(), 1u);
    EXPECT_TRUE(driver->boxes[0].question);
    EXPECT_EQ(driver->boxes[0].text, "Remove them too?");
    EXPECT_EQ(driver->boxes[0].title, app->title());
  }
  // A message is no question.
  driver->boxes.clear();
  app->show_message("Done.");
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_FALSE(driver->boxes[0].question);
}

TEST_F(SharedWindowTest, EnterAndSpacePressTheFocusedButtonAndADisabledButtonTakesNoClick) {
  open();
  // Create File starts the editor on an empty document.
  driver->key(*form->createbtn, Key::Space);
  EXPECT_EQ(editor.started, std::vector<std::string>{""});
  driver->key(*form->createbtn, Key::Enter);
  EXPECT_EQ(editor.started, (std::vector<std::string>{"", ""}));

  // Enter in the list or the title box presses nothing: there is no default button.
  click("plain");
  driver->key(list(), Key::Enter);
  driver->key(*form->wintitle_edit, Key::Enter);
  EXPECT_EQ(editor.started.size(), 2u);
  EXPECT_EQ(entry("plain"), "  " + folder("plain"));

  click("plain");
  ASSERT_TRUE(form->modifybtn->enabled());
  form->modifybtn->set_enabled(false);
  driver->press(*form->modifybtn);
  EXPECT_EQ(entry("plain"), "  " + folder("plain"));
  EXPECT_EQ(host.read("aircraft/plain/panel.cfg"), kPanelWithout);
}

// The keypad's Enter presses the focused button as Enter does.
TEST_F(SharedWindowTest, TheKeypadsEnterPressesTheFocusedButton) {
  open();
  driver->key(*form->createbtn, Key::KeypadEnter);
  EXPECT_EQ(editor.started, std::vector<std::string>{""});
}

// The system can be asked to click any button: a disabled one's click runs
// nothing.
TEST_F(SharedWindowTest, ASystemClickOnADisabledButtonRunsNothing) {
  open();
  ASSERT_FALSE(form->modifybtn->enabled());
  click("plain");
  form->modifybtn->set_enabled(false);
  driver->system_click(*form->modifybtn);
  EXPECT_EQ(entry("plain"), "  " + folder("plain"));
  EXPECT_EQ(host.read("aircraft/plain/panel.cfg"), kPanelWithout);
  // Enabled, the same click works.
  form->modifybtn->set_enabled(true);
  driver->system_click(*form->modifybtn);
  EXPECT_EQ(entry("plain"), "# " + folder("plain"));
}

// The close box does nothing while long work runs; after it, it closes the
// window.
TEST_F(SharedWindowTest, TheCloseBoxDoesNothingDuringLongWork) {
  open();
  auto work = app->begin_work({10, true});
  driver->close_box(form->form());
  EXPECT_TRUE(driver->shown(form->form()));
  work.reset();
  driver->close_box(form->form());
  EXPECT_FALSE(driver->shown(form->form()));
}

// While long work runs the window takes no input: a click on a row, a key
// in the list, a letter in the title box and a press of a button change
// nothing, then or after; once the work is over, the same input takes.
TEST_F(SharedWindowTest, TheWindowTakesNoInputDuringLongWork) {
  open();
  {
    auto work = app->begin_work({10, true});
    driver->click_row(list(), 0);
    driver->key(list(), Key::Down);
    driver->type(*form->wintitle_edit, "x");
    driver->press(*form->createbtn);
  }
  EXPECT_EQ(selected_rows(), 0);
  EXPECT_EQ(title_box(), "Fuel Planner");
  EXPECT_TRUE(editor.started.empty());
  driver->click_row(list(), 0);
  EXPECT_EQ(selected_rows(), 1);
  driver->type(*form->wintitle_edit, "x");
  EXPECT_NE(title_box().find('x'), std::string::npos) << title_box();  // where the caret stood
}

// The tab key goes through the controls in their tab order, into the group
// box, past the labels, and round; Shift+Tab goes back.
TEST_F(SharedWindowTest, TabGoesThroughTheControlsInTheirOrderAndIntoTheGroupBox) {
  open();
  // The list has the focus first: it is first in the tab order.
  EXPECT_TRUE(driver->has_focus(*form->ListBox1));
  // A selection, so that Modify is enabled and the tab key reaches it.
  driver->click_row(*form->ListBox1, 0);
  EXPECT_TRUE(form->modifybtn->enabled());
  toolkit::Control* const chain[] = {form->ListBox1,   form->wintitle_edit, form->showbtn,   form->changebtn,
                                     form->wineditbtn, form->createbtn,     form->modifybtn, form->ListBox1};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    ASSERT_TRUE(driver->has_focus(*chain[i])) << chain[i]->name();
    driver->key(*chain[i], Key::Tab);
    EXPECT_TRUE(driver->has_focus(*chain[i + 1])) << "after " << chain[i]->name();
  }
  driver->key(*form->ListBox1, Key::Tab, kShift);
  EXPECT_TRUE(driver->has_focus(*form->modifybtn));
}

// A list the tab key brings the focus to has no current entry until the
// user moves in it: the first Down selects the first entry.
TEST_F(SharedWindowTest, TabbingIntoTheListMakesNoEntryCurrent) {
  open();
  for (const char* when : {"at start", "after Show Panels"}) {
    SCOPED_TRACE(when);
    driver->key(*form->wintitle_edit, Key::Tab, kShift);
    ASSERT_TRUE(driver->has_focus(list()));
    EXPECT_EQ(list().item_index(), -1);
    EXPECT_EQ(selected_rows(), 0);
    driver->key(list(), Key::Down);
    EXPECT_EQ(selected_rows(), 1);
    EXPECT_TRUE(list().selected(0));
    EXPECT_EQ(list().item_index(), 0);
    driver->press(*form->showbtn);
  }
}

}  // namespace
}  // namespace sembrix::app
