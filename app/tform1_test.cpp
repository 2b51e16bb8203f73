// The main window driven as a user drives it: real mouse and key events on
// Qt's offscreen platform, modal boxes answered as they come up.
#include "app/tform1.h"
#include "app/sembrix_icon.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>
#include <QImage>
#include <QPixmap>
#include <memory>

#include "platform/editor/recording_editor_launcher.h"
#include "platform/toolkit/qt/qt_toolkit.h"
#include "platform/toolkit/scaling.h"
#include "tests/support/temp_dir.h"

namespace sembrix::app {
namespace {

using sembrix::testing::CurrentFolder;
using sembrix::testing::TempDir;

const char* const kPanelWithout =
    "[Window Titles]\r\nWindow00=Main Panel\r\n\r\n[Window00]\r\nfile=main.bmp\r\n";
const char* const kPanelWith =
    "[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=Fuel Planner\r\n\r\n"
    "[Window00]\r\nfile=main.bmp\r\n\r\n[Window01]\r\n//Fuel Planner\r\nident=FUEL\r\n";
const char* const kWindowFile = "//Fuel Planner\r\nident=FUEL\r\n";

std::string current_folder() {
  char path[4096];
  return ::getcwd(path, sizeof path) ? path : "";
}

struct Box {
  std::string title, text;
  QMessageBox::Icon icon;
};

class WindowTest : public ::testing::Test {
 protected:
  // A host folder with one panel that has the window and two that do not.
  void SetUp() override {
    host.write("tivak.cfg", kWindowFile);
    host.write("aircraft/with/panel.cfg", kPanelWith);
    host.write("aircraft/without/panel.cfg", kPanelWithout);
    host.write("aircraft/plain/panel.cfg", kPanelWithout);
    QObject::connect(&watcher, &QTimer::timeout, [this] { answer_modal(); });
    watcher.start(10);
  }

  void open(int screen_width = 800) {
    form.reset();
    app = qt::wrap_application({screen_width});
    form = std::make_unique<TForm1>(*app, platform::native_file_system(), editor);
    window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
  }

  QWidget* window() { return qt::widget_of(form->form()); }
  QListWidget* list() { return window()->findChild<QListWidget*>("ListBox1"); }
  QLineEdit* title_box() { return window()->findChild<QLineEdit*>("wintitle_edit"); }
  QPushButton* button(const char* name) { return window()->findChild<QPushButton*>(name); }
  QString label(const char* name) { return window()->findChild<QLabel*>(name)->text(); }

  int row(const std::string& folder) {
    for (int i = 0; i < list()->count(); ++i)
      if (list()->item(i)->text().endsWith(QString::fromStdString("aircraft/" + folder))) return i;
    ADD_FAILURE() << "no entry for " << folder;
    return -1;
  }
  std::string entry(const std::string& folder) { return list()->item(row(folder))->text().toStdString(); }
  bool selected(const std::string& folder) { return list()->item(row(folder))->isSelected(); }

  void click_row(int r, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, list()->visualItemRect(list()->item(r)).center());
  }
  void click(const std::string& folder, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    click_row(row(folder), modifiers);
  }
  void press(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(list(), k, modifiers); }
  void type(const char* text) { QTest::keyClicks(title_box(), text); }

  // Message boxes are recorded and confirmed; a file dialog gets the
  // answer the test has laid ready, or is cancelled.
  void answer_modal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon()});
      box->button(QMessageBox::Ok)->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      auto answer = std::move(file_answer);
      file_answer = nullptr;
      if (answer) answer(*dialog);
      else dialog->reject();
    }
  }

  TempDir host;
  CurrentFolder cwd{host.path()};
  platform::RecordingEditorLauncher editor;
  std::unique_ptr<toolkit::Application> app;
  std::unique_ptr<TForm1> form;
  QTimer watcher;
  std::vector<Box> boxes;
  std::function<void(QFileDialog&)> file_answer;
};

TEST_F(WindowTest, StartUpTakesTheTitleFromTheWindowFile) {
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
    ::unlink("tivak.cfg");
    if (c.window_file) host.write("tivak.cfg", c.window_file);
    open();
    EXPECT_EQ(title_box()->text().toStdString(), c.title);
    EXPECT_EQ(label("winfilelabel").toStdString(), c.file_label);
    ASSERT_EQ(list()->count(), 3);
    EXPECT_EQ(entry("with"), c.title == "Fuel Planner" ? "# aircraft/with" : "  aircraft/with");
    EXPECT_EQ(entry("without"), "  aircraft/without");
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    EXPECT_EQ(button("modifybtn")->text(), "Modify Panels");
    EXPECT_FALSE(button("modifybtn")->isEnabled());
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(WindowTest, WindowSettingsAndTexts) {
  open();
  EXPECT_EQ(window()->windowTitle(), "Sembrix");
  EXPECT_EQ(window()->pos(), QPoint(166, 151));
  EXPECT_FALSE(window()->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window()->minimumSize(), window()->maximumSize());
  EXPECT_EQ(label("Label2"), "Window Title:");
  EXPECT_EQ(label("Label1"), "Window File :");
  EXPECT_EQ(button("showbtn")->text(), "Show Panels");
  EXPECT_EQ(button("changebtn")->text(), "Change");
  EXPECT_EQ(button("wineditbtn")->text(), "Edit");
  EXPECT_EQ(button("createbtn")->text(), "Create File");
  EXPECT_EQ(button("changebtn")->parentWidget()->objectName(), "GroupBox1");
  EXPECT_EQ(list()->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_TRUE(QFontInfo(list()->font()).fixedPitch());
  // The tab key: list, title box, Show Panels, the group box's two buttons, Create File, Modify.
  const char* const chain[] = {"ListBox1", "wintitle_edit", "showbtn", "changebtn", "wineditbtn", "createbtn"};
  auto next_control = [](QWidget* w) {
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus) || w->objectName().isEmpty() || w->objectName().startsWith("qt_"));
    return w->objectName();
  };
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i)
    EXPECT_EQ(next_control(window()->findChild<QWidget*>(chain[i])), chain[i + 1]) << chain[i];
}

TEST_F(WindowTest, ModifyButtonFollowsTheUsersSelection) {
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
      EXPECT_EQ(button("modifybtn")->text(), s.caption) << s.what;
      EXPECT_EQ(button("modifybtn")->isEnabled(), s.enabled) << s.what;
      EXPECT_EQ(list()->selectedItems().size(), s.selected) << s.what;
    }
  };
  open();
  run({
      {"click one", [&] { click_row(0); }, "Modify Panel", true, 1},
      {"ctrl-click a second", [&] { click_row(1, Qt::ControlModifier); }, "Modify Panels", true, 2},
      {"ctrl-click it away", [&] { click_row(1, Qt::ControlModifier); }, "Modify Panel", true, 1},
      {"ctrl-click the last away", [&] { click_row(0, Qt::ControlModifier); }, "Modify Panel", true, 0},
      {"press Modify with nothing selected", [&] { press("modifybtn"); }, "Modify Panel", true, 0},
      {"arrow down", [&] { key(Qt::Key_Down); }, "Modify Panel", true, 1},
      {"shift arrow up", [&] { key(Qt::Key_Up, Qt::ShiftModifier); }, "Modify Panels", true, 2},
      {"type in the title box", [&] { type("x"); }, "Modify Panels", false, 0},
      {"take the character away", [&] { QTest::keyClick(title_box(), Qt::Key_Backspace); }, "Modify Panels", false, 0},
      {"show panels", [&] { press("showbtn"); }, "Modify Panels", false, 0},
      {"shift-click a range", [&] { click_row(0); click_row(2, Qt::ShiftModifier); }, "Modify Panels", true, 3},
      {"show panels again", [&] { press("showbtn"); }, "Modify Panels", false, 0},
  });
  EXPECT_EQ(list()->count(), 3);
  EXPECT_EQ(entry("with"), "# aircraft/with");

  ::unlink("tivak.cfg");
  open();
  run({
      {"without a title: click one", [&] { click_row(0); }, "Modify Panel", false, 1},
      {"without a title: ctrl-click a second", [&] { click_row(1, Qt::ControlModifier); }, "Modify Panels", false, 2},
  });
}

TEST_F(WindowTest, ModifyRemovesAndInstallsAndUnselects) {
  open();
  click("with");
  click("without", Qt::ControlModifier);
  press("modifybtn");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(entry("with"), "  aircraft/with");
  EXPECT_EQ(entry("without"), "# aircraft/without");
  EXPECT_EQ(entry("plain"), "  aircraft/plain");
  EXPECT_TRUE(list()->selectedItems().isEmpty());
  // Replacing the entries is not the user's selection: the button stays as it was.
  EXPECT_EQ(button("modifybtn")->text(), "Modify Panels");
  EXPECT_TRUE(button("modifybtn")->isEnabled());
  EXPECT_EQ(host.read("aircraft/plain/panel.cfg"), kPanelWithout);

  // The files say the same as the marks.
  press("showbtn");
  EXPECT_EQ(entry("with"), "  aircraft/with");
  EXPECT_EQ(entry("without"), "# aircraft/without");
}

TEST_F(WindowTest, ModifyWithoutWindowFileStopsAtTheFirstInstall) {
  ::unlink("tivak.cfg");
  host.write("aircraft/with/panel.cfg", kPanelWithout);
  open();
  type("Fuel Planner");
  press("showbtn");
  // The first entry in list order gets the window, so that the stop comes after it.
  const std::string first = list()->item(0)->text().toStdString().substr(2);
  host.write(first + "/panel.cfg", kPanelWith);
  press("showbtn");
  ASSERT_EQ(list()->item(0)->text().toStdString(), "# " + first);

  click_row(0);
  click_row(2, Qt::ShiftModifier);
  press("modifybtn");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No window file to install !");
  EXPECT_EQ(boxes[0].title, app->title());
  EXPECT_EQ(list()->item(0)->text().toStdString(), "  " + first);
  EXPECT_FALSE(list()->item(0)->isSelected());
  for (int r : {1, 2}) {
    EXPECT_TRUE(list()->item(r)->text().startsWith("  ")) << r;
    EXPECT_TRUE(list()->item(r)->isSelected()) << r;
  }
  EXPECT_EQ(host.read(first + "/panel.cfg").find("Fuel Planner"), std::string::npos);
}

TEST_F(WindowTest, AFileThatCannotBeChangedKeepsItsMarkAndIsReportedOnce) {
  ASSERT_EQ(::chmod("aircraft/without/panel.cfg", 0444), 0);
  ASSERT_EQ(::chmod("aircraft/with/panel.cfg", 0444), 0);
  open();
  click_row(0);
  click_row(2, Qt::ShiftModifier);
  press("modifybtn");
  EXPECT_EQ(entry("without"), "  aircraft/without");
  EXPECT_EQ(entry("with"), "# aircraft/with");
  EXPECT_EQ(entry("plain"), "# aircraft/plain");
  EXPECT_TRUE(list()->selectedItems().isEmpty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("aircraft/without: "), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("aircraft/with: "), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].text.find("aircraft/plain"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(host.read("aircraft/without/panel.cfg"), kPanelWithout);
  EXPECT_EQ(host.read("aircraft/with/panel.cfg"), kPanelWith);
}

TEST_F(WindowTest, TitleChangeEmptiesTheListAndBlanksAtItsEndsDoNotCount) {
  open();
  type("x");
  EXPECT_EQ(list()->count(), 0);
  EXPECT_FALSE(button("modifybtn")->isEnabled());
  type("y");
  EXPECT_EQ(list()->count(), 0);

  title_box()->clear();
  type("  Fuel Planner ");
  EXPECT_EQ(title_box()->text(), "  Fuel Planner ");
  press("showbtn");
  ASSERT_EQ(list()->count(), 3);
  EXPECT_EQ(entry("with"), "# aircraft/with");

  click("plain");
  press("modifybtn");
  press("showbtn");
  EXPECT_EQ(entry("plain"), "# aircraft/plain");
  EXPECT_NE(host.read("aircraft/plain/panel.cfg").find("=Fuel Planner\r\n"), std::string::npos);
}

TEST_F(WindowTest, ChangeTakesAnotherWindowFileAndKeepsTheTitle) {
  host.make_folder("defs");
  const std::string chosen = host.at("defs/other.cfg");  // does not exist yet
  const std::string folder_before = current_folder();
  file_answer = [&](QFileDialog& dialog) {
    dialog.selectFile(QString::fromStdString(chosen));
    QMetaObject::invokeMethod(&dialog, "accept");
  };
  open();
  press("changebtn");
  EXPECT_EQ(label("winfilelabel").toStdString(), chosen);
  EXPECT_EQ(title_box()->text(), "Fuel Planner");
  EXPECT_EQ(list()->count(), 3);
  EXPECT_EQ(current_folder(), folder_before);

  // The dialog starts at the file chosen the last time; cancelling changes nothing.
  QString offered;
  file_answer = [&](QFileDialog& dialog) {
    offered = dialog.selectedFiles().value(0);
    dialog.reject();
  };
  press("changebtn");
  EXPECT_EQ(offered.toStdString(), chosen);
  EXPECT_EQ(label("winfilelabel").toStdString(), chosen);

  press("wineditbtn");
  EXPECT_EQ(editor.started, std::vector<std::string>{chosen});

  // While the chosen file does not exist, the failure names it, not the
  // panel file, which stays as it was.
  const std::string before = host.read("aircraft/plain/panel.cfg");
  click("plain");
  press("modifybtn");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("aircraft/plain: " + chosen + ": " + std::strerror(ENOENT)), std::string::npos)
      << boxes[0].text;
  EXPECT_EQ(entry("plain"), "  aircraft/plain");
  EXPECT_EQ(host.read("aircraft/plain/panel.cfg"), before);

  // The next install takes the old title with the new file's lines.
  host.write("defs/other.cfg", "//Other Window\r\nident=OTHER\r\n");
  click("plain");
  press("modifybtn");
  const std::string panel = host.read("aircraft/plain/panel.cfg");
  EXPECT_NE(panel.find("=Fuel Planner\r\n"), std::string::npos) << panel;
  EXPECT_NE(panel.find("ident=OTHER"), std::string::npos) << panel;
}

TEST_F(WindowTest, EditorStartsOnTheRightFile) {
  open();
  QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                     list()->visualItemRect(list()->item(row("without"))).center());
  press("wineditbtn");
  press("createbtn");
  EXPECT_EQ(editor.started, (std::vector<std::string>{"aircraft/without/panel.cfg", "tivak.cfg", ""}));
  EXPECT_TRUE(boxes.empty());

  // A panel file written PANEL.CFG opens as it is written, not as a new
  // empty panel.cfg.
  host.write("aircraft/upper/PANEL.CFG", kPanelWithout);
  press("showbtn");
  QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                     list()->visualItemRect(list()->item(row("upper"))).center());
  ASSERT_EQ(editor.started.size(), 4u);
  EXPECT_EQ(editor.started.back(), "aircraft/upper/PANEL.CFG");
  editor.started.pop_back();

  // On an empty list a double-click finds no entry: the error box, and the program goes on.
  type("x");
  ASSERT_EQ(list()->count(), 0);
  QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, list()->viewport()->rect().center());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "List index out of bounds.");
  EXPECT_EQ(boxes[0].title, app->title());
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(editor.started.size(), 3u);
  press("createbtn");
  EXPECT_EQ(editor.started.size(), 4u);
}

TEST_F(WindowTest, EditWithoutWindowFileOpensAnEmptyDocument) {
  ::unlink("tivak.cfg");
  open();
  press("wineditbtn");
  EXPECT_EQ(editor.started, std::vector<std::string>{""});
}

TEST_F(WindowTest, ScalesToTheScreenWidth) {
  struct Case {
    int screen;
    QSize client;
    QRect list, modify, change;  // change: within the group box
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
    EXPECT_EQ(window()->size(), c.client);
    EXPECT_EQ(window()->pos(), QPoint(166, 151));
    EXPECT_EQ(list()->geometry(), c.list);
    EXPECT_EQ(button("modifybtn")->geometry(), c.modify);
    EXPECT_EQ(button("changebtn")->geometry(), c.change);
    EXPECT_EQ(form->form().font_points(), c.window_points);
    EXPECT_EQ(form->ListBox1->font_points(), c.window_points);
    EXPECT_EQ(form->Label3->font_points(), c.label3_points);
    EXPECT_EQ(list()->font().pixelSize(), toolkit::points_to_pixels(c.window_points));
    EXPECT_EQ(button("showbtn")->font().pixelSize(), toolkit::points_to_pixels(c.window_points));
    EXPECT_TRUE(QFontInfo(list()->font()).fixedPitch());
  }
}

TEST(MainIcon, Is32By32InAtMost16Colours) {
  const QImage icon = QPixmap(kMainIcon).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(32, 32));
  std::set<QRgb> colours;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) colours.insert(icon.pixel(x, y));
  EXPECT_LE(colours.size(), 16u);
  EXPECT_GT(colours.size(), 2u);
}

}  // namespace
}  // namespace sembrix::app
