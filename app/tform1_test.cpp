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
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <thread>
#include <utility>

#include "platform/editor/recording_editor_launcher.h"
#include "platform/fs/testing/fault_file_system.h"
#include "platform/toolkit/qt/qt_toolkit.h"
#include "platform/toolkit/scaling.h"
#include "tests/support/temp_dir.h"

namespace sembrix::app {
namespace {

using sembrix::testing::CurrentFolder;
using sembrix::testing::TempDir;

// One window, and no trace of the Fuel Planner window: the state in which an entry shows two
// blanks and Modify installs.
const char* const kPanelWithout =
    "[Window Titles]\r\nWindow00=Main Panel\r\n\r\n[Window00]\r\nfile=main.bmp\r\n";
// The same panel with the window added: the title under [Window Titles] and a section of the same
// number that holds the lines of kWindowFile. Tests compare panel files with these texts byte for
// byte, so the CR LF line ends count.
const char* const kPanelWith =
    "[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=Fuel Planner\r\n\r\n"
    "[Window00]\r\nfile=main.bmp\r\n\r\n[Window01]\r\n//Fuel Planner\r\nident=FUEL\r\n";
// The first line gives the title after its two slashes, so a window opened on this file starts
// with "Fuel Planner" in the title box and marks kPanelWith.
const char* const kWindowFile = "//Fuel Planner\r\nident=FUEL\r\n";

// An empty result means that getcwd failed, for instance on a path too long for the buffer.
std::string current_folder() {
  char path[4096];
  return ::getcwd(path, sizeof path) ? path : "";
}

// A message box as it stood when answered. It is a copy, because the box itself is gone by the
// time the test looks.
struct Box {
  std::string title, text;
  QMessageBox::Icon icon;
};

// What the test saw of a progress dialog while the work ran.
struct ProgressSeen {
  std::string title, text;
  int bar_maximum = -1;  // -1: no bar
  bool has_cancel = false;
  bool busy_cursor = false;
  bool modal = false;
};

// A disk as slow as one with a cold cache: every file opened for reading
// waits first. Each panel the scan finds and each entry Modify works on
// opens at least one file, so with the wait on, work over more than
// kProgressDelayMs / wait panels runs past the progress delay on a machine
// of any speed. A hook sees each open.
class SlowDisk final : public platform::FaultFileSystem {
 public:
  // Wraps the native file system, so the tests work on real files in the temporary host folder.
  SlowDisk() : FaultFileSystem(platform::native_file_system()) {}
  platform::ErrorCode open_read(const std::string& path, std::unique_ptr<platform::ReadFile>& file) override {
    // The hook runs before the wait and before the file is opened, on the program's own call
    // stack, so it sees the cursor and can queue input while a handler is still at work.
    if (on_open) on_open();
    std::this_thread::sleep_for(wait);
    return FaultFileSystem::open_read(path, file);
  }
  // Zero until a test sets it, so setting up and opening a window cost no extra time.
  std::chrono::milliseconds wait{0};
  std::function<void()> on_open;
};

// With the disk's wait on, the work passes the progress delay after at most
// kProgressDelayMs / kDiskWait panels: the fleet holds a few more.
constexpr std::chrono::milliseconds kDiskWait{10};
// The division rounds down, and the five extra panels make up for that with room to spare. Were
// the delay 500 ms, this would give 500 / 10 + 5 = 55 panels, which wait at least 550 ms together.
constexpr int kFleet = static_cast<int>(toolkit::kProgressDelayMs / kDiskWait.count()) + 5;

// Calls back when a widget of the name is shown, before anything else runs.
class ShowWatcher final : public QObject {
 public:
  // The filter sits on the application object and so sees the events of its widgets before they
  // do. The application object must therefore exist before a watcher is made.
  ShowWatcher(const char* name, std::function<void(QWidget&)> shown) : name_(name), shown_(std::move(shown)) {
    qApp->installEventFilter(this);
  }
  // The filter goes while name_ and shown_ still exist, so no event can reach a half destroyed
  // watcher.
  ~ShowWatcher() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* target, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(target);
    // The cast gives null for objects that are no widgets, and these are passed over. The callback
    // runs inside the delivery of the show event, so the program's work stands still until it
    // returns.
    if (event->type() == QEvent::Show && widget && widget->objectName() == name_) shown_(*widget);
    // False lets the event go on to its target; true would swallow it and the dialog would not
    // handle its own showing.
    return false;
  }

 private:
  QString name_;
  std::function<void(QWidget&)> shown_;
};

// A temporary host folder, a window opened on it and a record of what the window does to the
// outside: editor starts, message boxes, progress dialogs. A test first lays out its files, then
// calls open(), since the window reads the title and scans for panels while it is being created.
class WindowTest : public ::testing::Test {
 protected:
  // A host folder with one panel that has the window and two that do not.
  void SetUp() override {
    // A test that needs another window file or none replaces or deletes this one before open().
    host.write("tivak.cfg", kWindowFile);
    host.write("aircraft/with/panel.cfg", kPanelWith);
    host.write("aircraft/without/panel.cfg", kPanelWithout);
    host.write("aircraft/plain/panel.cfg", kPanelWithout);
    // A modal box runs its own event loop and blocks the test inside press(). The timer still
    // fires in that loop, which is how the box gets its answer.
    QObject::connect(&watcher, &QTimer::timeout, [this] { answer_modal(); });
    watcher.start(10);
  }

  // Can be called again in one test to start over on the files as they are then. A failed ASSERT
  // here leaves only this function, not the test that called it.
  void open(int screen_width = 800) {
    // The old window holds a reference to the old application, so it has to go before app is
    // replaced.
    form.reset();
    // The screen is three quarters as high as it is wide: 800 gives 600, 1024 gives 768.
    app = qt::make_application({screen_width, toolkit::Bounds{0, 0, screen_width, screen_width * 3 / 4}});
    // No host folder is given, so the window works in the current folder, which cwd has made the
    // test's host folder. The first scan runs inside this constructor, and a progress dialog can
    // already show here.
    form = std::make_unique<TForm1>(*app, disk, editor);
    window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
  }

  QWidget* window() { return qt::widget_of(form->form()); }
  // The Qt widgets carry the names of the form's controls, and the lookups go by them. A name that
  // does not exist gives null, which label() and press() do not expect.
  QListWidget* list() { return window()->findChild<QListWidget*>("ListBox1"); }
  QLineEdit* title_box() { return window()->findChild<QLineEdit*>("wintitle_edit"); }
  QPushButton* button(const char* name) { return window()->findChild<QPushButton*>(name); }
  QString label(const char* name) { return window()->findChild<QLabel*>(name)->text(); }

  // Compares the end of the line, because the mark in front changes: "# aircraft/with" and "
  // aircraft/with" both match "with", while "aircraft/without" does not. The row is looked up on
  // each call, so it holds after a rescan too.
  int row(const std::string& folder) {
    for (int i = 0; i < list()->count(); ++i)
      if (list()->item(i)->text().endsWith(QString::fromStdString("aircraft/" + folder))) return i;
    // Makes the test fail with the folder's name; the -1 that follows is no usable row, so callers
    // must ask for folders that are listed.
    ADD_FAILURE() << "no entry for " << folder;
    return -1;
  }
  std::string entry(const std::string& folder) { return list()->item(row(folder))->text().toStdString(); }
  bool selected(const std::string& folder) { return list()->item(row(folder))->isSelected(); }

  // visualItemRect is in the viewport's coordinates, so the click goes to the viewport and not to
  // the list widget around it.
  void click_row(int r, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, list()->visualItemRect(list()->item(r)).center());
  }
  void click(const std::string& folder, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    click_row(row(folder), modifiers);
  }
  // Returns only when the button's handler has ended, with its message boxes answered, so the test
  // can check the result on the next line.
  void press(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(list(), k, modifiers); }
  // Each character is a key press of its own, so the change handler runs once per character.
  void type(const char* text) { QTest::keyClicks(title_box(), text); }

  // A fleet of panels without the window.
  void write_fleet(int size = kFleet) {
    // Counting from 1000 keeps the numbers at four digits, so the folders' names sort in the order
    // of their numbers.
    for (int i = 0; i < size; ++i) host.write("aircraft/fleet/ac" + std::to_string(1000 + i) + "/panel.cfg", kPanelWithout);
  }
  static bool busy_cursor() {
    // Null when no override cursor is set, which is the state before and after the program's work.
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor && (cursor->shape() == Qt::WaitCursor || cursor->shape() == Qt::BusyCursor);
  }

  // Message boxes are recorded and confirmed; a file dialog gets the
  // answer the test has laid ready, or is cancelled.
  void answer_modal() {
    // Runs every 10 ms, mostly with no modal widget: both casts then give null and nothing
    // happens. A progress dialog is neither kind and is left to on_progress.
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // Recorded before the click, which closes the box.
      boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon()});
      // The box must have an OK button; one that asks a question with other buttons would need its
      // own branch here.
      box->button(QMessageBox::Ok)->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      // The answer is taken out before it runs, so it serves one dialog and the next is cancelled
      // unless the test lays ready another. A moved-from function has no defined content, hence
      // the reset on the next line.
      auto answer = std::move(file_answer);
      file_answer = nullptr;
      if (answer) answer(*dialog);
      else dialog->reject();
    }
  }

  // The order of these members matters. cwd needs the path of host, and form refers to app, disk
  // and editor, so it is declared after them and destroyed before them.
  TempDir host;
  CurrentFolder cwd{host.path()};
  SlowDisk disk;
  platform::RecordingEditorLauncher editor;
  std::unique_ptr<toolkit::Application> app;
  std::unique_ptr<TForm1> form;
  QTimer watcher;
  std::vector<Box> boxes;
  std::function<void(QFileDialog&)> file_answer;
  // A progress dialog is recorded the moment it shows, and handed to `on_progress`.
  void progress_shown(QWidget& dialog) {
    ProgressSeen seen;
    seen.title = dialog.windowTitle().toStdString();
    // Takes the first label found in the dialog, which must have one.
    seen.text = dialog.findChild<QLabel*>()->text().toStdString();
    if (auto* bar = dialog.findChild<QProgressBar*>()) seen.bar_maximum = bar->maximum();
    // Looked up by object name; the tests press the same button to cancel.
    seen.has_cancel = dialog.findChild<QPushButton*>("cancel") != nullptr;
    seen.busy_cursor = busy_cursor();
    seen.modal = dialog.isModal();
    progress.push_back(seen);
    // Comes after the record is stored, so a hook that presses Cancel cannot change what was seen.
    if (on_progress) on_progress(dialog);
  }

  std::vector<ProgressSeen> progress;
  std::function<void(QWidget& dialog)> on_progress;
  // Last of the members on purpose: its callback uses progress and on_progress, which are thus
  // made before it and destroyed after it.
  ShowWatcher progress_watcher{"ProgressDialog", [this](QWidget& dialog) { progress_shown(dialog); }};
};

// The title is what follows "//" at the very start of the first line, without the blanks and tabs
// at both ends. A file that yields no title still counts as the window file and is named in the
// label.
TEST_F(WindowTest, StartUpTakesTheTitleFromTheWindowFile) {
  struct Case {
    const char* what;
    const char* window_file;  // nullptr: none
    std::string title;        // in the box, and marking the panel that has it
    const char* file_label;
  };
  // In the third case the first line "// \t Fuel Planner \t" loses its slashes, then the blank,
  // tab and blank in front and the blank and tab behind, which leaves "Fuel Planner". In the fifth
  // the line begins with a blank, so it has no prefix and gives no title.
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
    // With an empty title no panel can be marked, though the file on disk still holds the window.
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
  // The window's position as laid out, which is not scaled with the screen, unlike its size (see
  // ScalesToTheScreenWidth).
  EXPECT_EQ(window()->pos(), QPoint(166, 151));
  EXPECT_FALSE(window()->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  // Equal limits mean that the user cannot resize the window.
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
  // Walks Qt's focus chain past widgets the tab key skips, unnamed ones and Qt's own inner ones
  // such as the list's viewport. The chain is a ring, so the loop ends as long as one named
  // control takes the tab key.
  auto next_control = [](QWidget* w) {
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus) || w->objectName().isEmpty() || w->objectName().startsWith("qt_"));
    return w->objectName();
  };
  // Six names give five pairs to check, each control with its successor.
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i)
    EXPECT_EQ(next_control(window()->findChild<QWidget*>(chain[i])), chain[i + 1]) << chain[i];
}

// The caption follows the number of entries the user has selected: plural from two up, singular
// for one and also for none once the user has clicked the last away. When the program itself
// empties or refills the list, the button returns to its plural, disabled state.
TEST_F(WindowTest, ModifyButtonFollowsTheUsersSelection) {
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* caption;
    bool enabled;
    int selected;
  };
  // The steps build on each other: each starts from the selection and the current row that the one
  // before has left, so their order cannot be changed freely.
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
  // The typed "x" emptied the list although it was taken away again; Show Panels has filled it
  // anew, with the old title back in force.
  EXPECT_EQ(list()->count(), 3);
  EXPECT_EQ(entry("with"), "# aircraft/with");

  ::unlink("tivak.cfg");
  open();
  // Without a title there is nothing to install or remove: the caption still follows the
  // selection, but the button stays disabled.
  run({
      {"without a title: click one", [&] { click_row(0); }, "Modify Panel", false, 1},
      {"without a title: ctrl-click a second", [&] { click_row(1, Qt::ControlModifier); }, "Modify Panels", false, 2},
  });
}

// One press handles both directions: an entry with the mark loses the window and one without it
// gains it.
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
  // An entry that was not selected keeps its file byte for byte.
  EXPECT_EQ(host.read("aircraft/plain/panel.cfg"), kPanelWithout);

  // The files say the same as the marks.
  press("showbtn");
  EXPECT_EQ(entry("with"), "  aircraft/with");
  EXPECT_EQ(entry("without"), "# aircraft/without");
}

TEST_F(WindowTest, ModifyWithoutWindowFileStopsAtTheFirstInstall) {
  ::unlink("tivak.cfg");
  // All three panels now lack the window, so the test can give it to whichever comes first in the
  // list.
  host.write("aircraft/with/panel.cfg", kPanelWithout);
  open();
  type("Fuel Planner");
  // The title box is empty without a window file, and the list is scanned again because typing has
  // emptied it. The two characters cut off below are the mark: "  aircraft/plain" becomes
  // "aircraft/plain".
  press("showbtn");
  // The first entry in list order gets the window, so that the stop comes after it.
  const std::string first = list()->item(0)->text().toStdString().substr(2);
  // Written behind the program's back; the second Show Panels reads it and gives the first entry
  // its mark.
  host.write(first + "/panel.cfg", kPanelWith);
  press("showbtn");
  ASSERT_EQ(list()->item(0)->text().toStdString(), "# " + first);

  click_row(0);
  click_row(2, Qt::ShiftModifier);
  // The first entry is a removal, which needs no window file, and goes through. The second is an
  // install, where the missing file is noticed, and the work ends there.
  press("modifybtn");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No window file to install !");
  EXPECT_EQ(boxes[0].title, app->title());
  EXPECT_EQ(list()->item(0)->text().toStdString(), "  " + first);
  EXPECT_FALSE(list()->item(0)->isSelected());
  // The entry at which the work stopped and the one never reached both stay selected, so the user
  // can pick a window file and press Modify again.
  for (int r : {1, 2}) {
    EXPECT_TRUE(list()->item(r)->text().startsWith("  ")) << r;
    EXPECT_TRUE(list()->item(r)->isSelected()) << r;
  }
  EXPECT_EQ(host.read(first + "/panel.cfg").find("Fuel Planner"), std::string::npos);
}

TEST_F(WindowTest, AFileThatCannotBeChangedKeepsItsMarkAndIsReportedOnce) {
  // One file due for an install and one due for a removal lose their write permission, so both
  // directions fail.
  ASSERT_EQ(::chmod("aircraft/without/panel.cfg", 0444), 0);
  ASSERT_EQ(::chmod("aircraft/with/panel.cfg", 0444), 0);
  open();
  click_row(0);
  click_row(2, Qt::ShiftModifier);
  press("modifybtn");
  EXPECT_EQ(entry("without"), "  aircraft/without");
  EXPECT_EQ(entry("with"), "# aircraft/with");
  // A failure on one file does not stop the others, unlike a missing window file, and failed
  // entries are unselected as well.
  EXPECT_EQ(entry("plain"), "# aircraft/plain");
  EXPECT_TRUE(list()->selectedItems().isEmpty());
  // Both failures share one box. The colon in the searched texts matters: "aircraft/with: " does
  // not occur inside "aircraft/without: ".
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("aircraft/without: "), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("aircraft/with: "), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].text.find("aircraft/plain"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("aircraft/with: panel.cfg is read-only"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(host.read("aircraft/without/panel.cfg"), kPanelWithout);
  EXPECT_EQ(host.read("aircraft/with/panel.cfg"), kPanelWith);
}

// Another program changed the files since the scan: the rewrite decides
// from what it reads, writes nothing, and the marks then show what the
// files hold.
TEST_F(WindowTest, MarksFollowFilesChangedSinceTheScan) {
  open();
  click("with");
  click("without", Qt::ControlModifier);
  // The two files change places after the scan, so the marks are out of date when Modify starts.
  // The removal finds no window and the install finds one already there, so each file is in the
  // wanted state before it is touched.
  host.write("aircraft/with/panel.cfg", kPanelWithout);
  host.write("aircraft/without/panel.cfg", kPanelWith);
  press("modifybtn");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(entry("with"), "  aircraft/with");
  EXPECT_EQ(entry("without"), "# aircraft/without");
  EXPECT_EQ(host.read("aircraft/with/panel.cfg"), kPanelWithout);
  EXPECT_EQ(host.read("aircraft/without/panel.cfg"), kPanelWith);
}

TEST_F(WindowTest, TitleChangeEmptiesTheListAndBlanksAtItsEndsDoNotCount) {
  open();
  // The box now holds "Fuel Plannerx". The marks in the list were for the old title, so the list
  // is emptied at the first character; a further one finds it empty already.
  type("x");
  EXPECT_EQ(list()->count(), 0);
  EXPECT_FALSE(button("modifybtn")->isEnabled());
  type("y");
  EXPECT_EQ(list()->count(), 0);

  title_box()->clear();
  type("  Fuel Planner ");
  // The box keeps the blanks as typed; only the title in force is taken without them, which is why
  // the panel is marked below.
  EXPECT_EQ(title_box()->text(), "  Fuel Planner ");
  press("showbtn");
  ASSERT_EQ(list()->count(), 3);
  EXPECT_EQ(entry("with"), "# aircraft/with");

  click("plain");
  press("modifybtn");
  press("showbtn");
  EXPECT_EQ(entry("plain"), "# aircraft/plain");
  // The equals sign and the line end in the searched text prove that no blank got into the file on
  // either side.
  EXPECT_NE(host.read("aircraft/plain/panel.cfg").find("=Fuel Planner\r\n"), std::string::npos);
}

TEST_F(WindowTest, ChangeTakesAnotherWindowFileAndKeepsTheTitle) {
  host.make_folder("defs");
  const std::string chosen = host.at("defs/other.cfg");  // does not exist yet
  const std::string folder_before = current_folder();
  // The dialog's accept is not public in Qt, so it is called by name through the meta-object
  // system.
  file_answer = [&](QFileDialog& dialog) {
    dialog.selectFile(QString::fromStdString(chosen));
    QMetaObject::invokeMethod(&dialog, "accept");
  };
  open();
  press("changebtn");
  EXPECT_EQ(label("winfilelabel").toStdString(), chosen);
  EXPECT_EQ(title_box()->text(), "Fuel Planner");
  // Another window file does not change the title, so the marks still hold and the list is kept,
  // unlike after a change in the title box.
  EXPECT_EQ(list()->count(), 3);
  // The list's paths, such as aircraft/plain, are relative to the current folder; were the dialog
  // to move it, they would lead nowhere.
  EXPECT_EQ(current_folder(), folder_before);

  // The dialog starts at the file chosen the last time; cancelling changes nothing.
  QString offered;
  // Laid ready again, since the first dialog used up its answer. value(0) gives an empty string
  // when nothing is selected, so a failure shows in the comparison below.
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
  // The expected reason is the system's own text for a file that does not exist.
  EXPECT_NE(boxes[0].text.find("aircraft/plain: window file " + chosen + ": " + std::strerror(ENOENT)), std::string::npos)
      << boxes[0].text;
  EXPECT_EQ(entry("plain"), "  aircraft/plain");
  EXPECT_EQ(host.read("aircraft/plain/panel.cfg"), before);

  // The next install takes the old title with the new file's lines.
  host.write("defs/other.cfg", "//Other Window\r\nident=OTHER\r\n");
  // Modify has unselected the entry although it failed, so it must be clicked again.
  click("plain");
  press("modifybtn");
  const std::string panel = host.read("aircraft/plain/panel.cfg");
  // The title comes from the title box and the section's lines from the new file; the file's own
  // first line, "Other Window", does not become the title.
  EXPECT_NE(panel.find("=Fuel Planner\r\n"), std::string::npos) << panel;
  EXPECT_NE(panel.find("ident=OTHER"), std::string::npos) << panel;
}

TEST_F(WindowTest, EditorStartsOnTheRightFile) {
  open();
  QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                     list()->visualItemRect(list()->item(row("without"))).center());
  press("wineditbtn");
  press("createbtn");
  // In order: the double-clicked entry's panel file, the window file for Edit, and the empty path,
  // which means an empty document, for Create File.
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
  // Puts the record back to three starts, the number the checks below count from.
  editor.started.pop_back();

  // On an empty list a double-click finds no entry: the error box, and the program goes on.
  type("x");
  ASSERT_EQ(list()->count(), 0);
  QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, list()->viewport()->rect().center());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "List index out of bounds.");
  EXPECT_EQ(boxes[0].title, app->title());
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  // The double-click started nothing; the press on Create File then brings the count to four,
  // which shows that the program still works.
  EXPECT_EQ(editor.started.size(), 3u);
  press("createbtn");
  EXPECT_EQ(editor.started.size(), 4u);
}

TEST_F(WindowTest, EditWithoutWindowFileOpensAnEmptyDocument) {
  ::unlink("tivak.cfg");
  open();
  press("wineditbtn");
  // With no window file its path is empty, and the editor gets it as it is: the same start as
  // Create File makes.
  EXPECT_EQ(editor.started, std::vector<std::string>{""});
}

TEST_F(WindowTest, ScalesToTheScreenWidth) {
  struct Case {
    int screen;
    QSize client;
    QRect list, modify, change;  // change: within the group box
    int window_points, label3_points;
    bool moved;  // on a screen of that width by three quarters of it: to the screen's right edge
  };
  // The layout is made for 800 and each measure is multiplied by screen / 800 and rounded to the
  // nearest whole number. For 1024 the factor is 1.28: the width 620 becomes 793.6, so 794, and
  // the 10 point font 12.8, so 13. For 640 it is 0.8: 620 becomes 496 and the list's left edge 16
  // becomes 12.8, so 13.
  const Case cases[] = {
      {800, {620, 331}, {16, 80, 449, 225}, {488, 280, 121, 25}, {24, 24, 75, 25}, 10, 8, false},
      {1024, {794, 424}, {20, 102, 575, 288}, {625, 358, 155, 32}, {31, 31, 96, 32}, 13, 10, false},
      // 166 + 496 would pass 640: moved left until the window fits.
      {640, {496, 265}, {13, 64, 359, 180}, {390, 224, 97, 20}, {19, 19, 60, 20}, 8, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    open(c.screen);
    EXPECT_EQ(window()->size(), c.client);
    EXPECT_EQ(window()->pos().y(), 151);
    // QRect's right() is the last column inside, so one is added to get the edge. At 800 the
    // window ends at 166 + 620 = 786 and at 1024 at 166 + 794 = 960; both fit, so the left edge
    // stays at 166.
    EXPECT_EQ(c.moved ? window()->frameGeometry().right() + 1 : window()->pos().x(), c.moved ? c.screen : 166);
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

TEST_F(WindowTest, ScansShowTheCountOfPanelFilesFoundSoFar) {
  write_fleet();
  // Set before open(), so that the scan during the window's creation is slow as well.
  disk.wait = kDiskWait;
  for (const bool at_start : {true, false}) {
    SCOPED_TRACE(at_start ? "the scan at start" : "Show Panels");
    // The record grows through the whole test; emptied here, it holds just the dialog of this
    // round.
    progress.clear();
    if (at_start) open();
    else press("showbtn");
    // The fleet and the three panels from SetUp.
    ASSERT_EQ(list()->count(), kFleet + 3);
    ASSERT_EQ(progress.size(), 1u);
    const ProgressSeen& seen = progress[0];
    std::smatch found;
    // Allows for the singular, "1 panel file found". How many are found when the dialog appears
    // depends on the machine's speed, so the number is only checked to lie within the possible
    // range.
    ASSERT_TRUE(std::regex_match(seen.text, found, std::regex("([0-9]+) panel files? found"))) << seen.text;
    EXPECT_GE(std::stoi(found[1]), 1);
    EXPECT_LE(std::stoi(found[1]), kFleet + 3);
    EXPECT_EQ(seen.title, app->title());
    // A scan cannot know how many panels it will find, so there is no bar; Modify knows its total
    // and has one.
    EXPECT_EQ(seen.bar_maximum, -1);
    EXPECT_FALSE(seen.has_cancel);
    EXPECT_TRUE(seen.busy_cursor);
    EXPECT_TRUE(seen.modal);
    // The dialog has closed by itself and the cursor is back.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, CancelStopsModifyAfterTheFileInHand) {
  write_fleet();
  // The disk's wait is still off, so that this first scan shows no dialog and the one counted
  // below is Modify's.
  open();
  const int total = list()->count();
  ASSERT_EQ(total, kFleet + 3);
  // The first entry's file cannot be changed: the message after the stop names it alone.
  const std::string first = list()->item(0)->text().toStdString().substr(2);
  ASSERT_EQ(::chmod((first + "/panel.cfg").c_str(), 0444), 0);
  // The state before the work, taken row by row, to tell afterwards which entries were done and
  // which were not reached.
  std::vector<std::string> before_entries, before_files;
  for (int r = 0; r < total; ++r) {
    before_entries.push_back(list()->item(r)->text().toStdString());
    before_files.push_back(host.read(before_entries.back().substr(2) + "/panel.cfg"));
  }
  click_row(0);
  QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(list()->selectedItems().size(), total);

  // At the dialog the user types into the title box and clicks Show Panels,
  // the program itself asks for Show Panels' handler, and then the user
  // presses Cancel.
  bool acted = false;
  on_progress = [&](QWidget& dialog) {
    // Acts at the first showing only; exchange returns the old value and sets the flag in one
    // step.
    if (std::exchange(acted, true)) return;
    // Posted events wait in the queue until the program next processes events, in the middle of
    // its work. Qt takes ownership of them and deletes them.
    QCoreApplication::postEvent(title_box(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z"));
    QCoreApplication::postEvent(title_box(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, "z"));
    QTest::mouseClick(button("showbtn"), Qt::LeftButton);
    // Unlike the mouse click above, this emits the button's signal without any input event, so
    // dropping input alone would not keep the handler from running.
    button("showbtn")->click();
    QTest::mouseClick(dialog.findChild<QPushButton*>("cancel"), Qt::LeftButton);
  };
  disk.wait = kDiskWait;
  press("modifybtn");
  disk.wait = {};
  on_progress = nullptr;
  // Delivers whatever is still queued; a key press that was kept instead of dropped would reach
  // the title box here.
  QCoreApplication::processEvents();

  ASSERT_EQ(progress.size(), 1u);
  EXPECT_TRUE(std::regex_match(progress[0].text, std::regex("[0-9]+ of " + std::to_string(total) + " panels")))
      << progress[0].text;
  EXPECT_EQ(progress[0].title, app->title());
  EXPECT_EQ(progress[0].bar_maximum, total);
  EXPECT_TRUE(progress[0].has_cancel);
  EXPECT_TRUE(progress[0].busy_cursor);
  EXPECT_TRUE(progress[0].modal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The input was dropped: no title change emptied the list, no rescan ran.
  EXPECT_EQ(title_box()->text(), "Fuel Planner");
  ASSERT_EQ(list()->count(), total);

  // The entries done form the start of the list: each shows its file's new
  // state and is unselected; every later one keeps its mark, its selection
  // and its file.
  int done = 0;
  while (done < total && !list()->item(done)->isSelected()) ++done;
  // The first entry counts as done although its file could not be changed: it was tried and
  // unselected. At least one more must have followed, and Cancel must have come before the end.
  EXPECT_GT(done, 1);
  EXPECT_LT(done, total);
  for (int r = 0; r < total; ++r) {
    SCOPED_TRACE(before_entries[r]);
    const std::string now = list()->item(r)->text().toStdString();
    const std::string file = host.read(before_entries[r].substr(2) + "/panel.cfg");
    const bool has_window = file.find("=Fuel Planner\r\n") != std::string::npos;
    EXPECT_EQ(now.substr(2), before_entries[r].substr(2));
    // The mark must agree with the file for the rows done and for those not reached alike.
    EXPECT_EQ(now[0] == '#', has_window);
    // Row 0 is read-only and the rows from done on were not reached, so their files are unchanged.
    // In the rows between, the mark has turned: installed where it was missing, removed where it
    // was there.
    if (r == 0 || r >= done) EXPECT_EQ(file, before_files[r]);
    else EXPECT_NE(now[0], before_entries[r][0]);
    EXPECT_EQ(list()->item(r)->isSelected(), r >= done);
  }
  // Stopping midway leaves no tivak.tmp behind in the host folder.
  EXPECT_FALSE(host.exists("tivak.tmp"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("This panel file could not be changed:\n\n" + first + ": "), std::string::npos)
      << boxes[0].text;
}

TEST_F(WindowTest, ShortWorkShowsTheBusyCursorAloneAndDropsInputQueuedDuringIt) {
  open();
  click("plain");
  // Typed while Modify runs: in the queue before the handler ends.
  std::set<bool> busy_while_reading;
  // A key press is queued at each file Modify opens. The set collects the distinct cursor states
  // seen, so the later comparison with {true} proves both that files were opened and that the
  // cursor was busy at each of them.
  disk.on_open = [&] {
    busy_while_reading.insert(busy_cursor());
    QCoreApplication::postEvent(title_box(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z"));
  };
  press("modifybtn");
  disk.on_open = nullptr;
  QCoreApplication::processEvents();
  EXPECT_EQ(busy_while_reading, std::set<bool>{true});
  // The disk has no wait here, so the work ends before the progress delay and no dialog appears.
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(title_box()->text(), "Fuel Planner");
  EXPECT_EQ(entry("plain"), "# aircraft/plain");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, EnterAndSpacePressTheFocusedButton) {
  // Qt reports the Enter key of the number pad as a key of its own, with the keypad modifier.
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
  open();
  for (const auto& [k, modifiers] : keys) {
    SCOPED_TRACE(k);
    editor.started.clear();
    button("createbtn")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button("createbtn"), k, modifiers);
    EXPECT_EQ(editor.started, std::vector<std::string>{""});
  }
  // Enter in the list or the title box presses nothing: there is no default button.
  editor.started.clear();
  // A selected entry makes Modify enabled, so if Enter did reach that button, the panel's mark and
  // the editor record below would tell.
  click("plain");
  QTest::keyClick(list(), Qt::Key_Return);
  QTest::keyClick(title_box(), Qt::Key_Return);
  EXPECT_TRUE(editor.started.empty());
  EXPECT_EQ(entry("plain"), "  aircraft/plain");
}

TEST_F(WindowTest, NoEntryIsCurrentUntilTheFirstDownSelectsTheFirst) {
  open();
  for (const char* when : {"at start", "after Show Panels"}) {
    SCOPED_TRACE(when);
    list()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(list()->hasFocus());
    // Qt's item views by themselves make the first row current when the focus arrives with none
    // set. The first Down would then go to the second row, so the list has to hold this back.
    EXPECT_EQ(list()->currentRow(), -1);
    EXPECT_EQ(form->ListBox1->item_index(), -1);
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    key(Qt::Key_Down);
    ASSERT_EQ(list()->selectedItems().size(), 1);
    EXPECT_EQ(list()->row(list()->selectedItems()[0]), 0);
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_EQ(button("modifybtn")->text(), "Modify Panel");
    // Refills the list for the second round, which must start without a current entry again.
    press("showbtn");
  }
}

TEST_F(WindowTest, WithoutAnEditorAMessageNamesTheEditorsLookedFor) {
  editor.editor_found = false;
  open();
  QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                     list()->visualItemRect(list()->item(row("plain"))).center());
  press("wineditbtn");
  press("createbtn");
  // The recorder notes the path even when it reports that no editor was found, so each of the
  // three commands is seen to have tried.
  EXPECT_EQ(editor.started, (std::vector<std::string>{"aircraft/plain/panel.cfg", "tivak.cfg", ""}));
  ASSERT_EQ(boxes.size(), 3u);
  for (const Box& box : boxes) {
    EXPECT_EQ(box.title, app->title());
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins.
    EXPECT_EQ(box.text.rfind("No text editor could be started.", 0), 0u) << box.text;
    for (const std::string& name : platform::known_editors()) EXPECT_NE(box.text.find(name), std::string::npos) << name;
  }
}

TEST_F(WindowTest, AFolderWhoseNameEndsInABlankTakesTheWindow) {
  // The blank belongs to the name; a path trimmed at its end anywhere between scan and rewrite
  // would lead to a folder that does not exist.
  host.write("aircraft/ends with blank /panel.cfg", kPanelWithout);
  open();
  ASSERT_EQ(entry("ends with blank "), "  aircraft/ends with blank ");
  click("ends with blank ");
  press("modifybtn");
  // The text after << is evaluated only when the check fails, and then there is a box to read.
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  EXPECT_EQ(entry("ends with blank "), "# aircraft/ends with blank ");
  EXPECT_NE(host.read("aircraft/ends with blank /panel.cfg").find("=Fuel Planner\r\n"), std::string::npos);
  // The second press takes the other direction, so removal is tested on such a path too.
  click("ends with blank ");
  press("modifybtn");
  EXPECT_EQ(entry("ends with blank "), "  aircraft/ends with blank ");
  EXPECT_EQ(host.read("aircraft/ends with blank /panel.cfg").find("Fuel Planner"), std::string::npos);
}

TEST_F(WindowTest, ALongWindowFilePathIsShortenedInTheMiddle) {
  // A path as Change gives it (the dialog's own round trip is tested above).
  const std::string chosen = host.at(std::string(120, 'd') + "/" + std::string(60, 'e') + "/my window.cfg");
  for (int screen : {800, 1024}) {
    SCOPED_TRACE(screen);
    open(screen);
    // Sets the control's text directly; neither the folders nor the file exist on disk.
    form->winfilelabel->set_text(chosen);
    auto* shown = window()->findChild<QLabel*>("winfilelabel");
    // The control returns the full path while the Qt label shows the shortened one, so code that
    // reads the control back gets a usable path.
    EXPECT_EQ(form->winfilelabel->text(), chosen);
    EXPECT_EQ(shown->toolTip().toStdString(), chosen);
    EXPECT_TRUE(shown->text().endsWith("/my window.cfg")) << shown->text().toStdString();
    EXPECT_TRUE(shown->text().startsWith("/tmp") || shown->text().startsWith(QString::fromStdString(host.path().substr(0, 2))));
    EXPECT_TRUE(shown->text().contains("...")) << shown->text().toStdString();
    EXPECT_LE(shown->x() + shown->width(), window()->width());
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), window()->width() - shown->x());
    // The shortened text must fit up to the window's edge, but also fill more than three quarters
    // of that room, so that no more is cut out than needed.
    EXPECT_GT(shown->fontMetrics().horizontalAdvance(shown->text()), (window()->width() - shown->x()) * 3 / 4);
  }
  // A path that fits is shown whole, without a tooltip.
  form->winfilelabel->set_text(host.at("w.cfg"));
  EXPECT_EQ(label("winfilelabel").toStdString(), host.at("w.cfg"));
  EXPECT_TRUE(window()->findChild<QLabel*>("winfilelabel")->toolTip().isEmpty());
}

TEST(MainIcon, Is32By32InAtMost16Colours) {
  // One pixel format for the whole image, so that equal colours give equal values in the set
  // below.
  const QImage icon = QPixmap(kMainIcon).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(32, 32));
  std::set<QRgb> colours;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) colours.insert(icon.pixel(x, y));
  EXPECT_LE(colours.size(), 16u);
  // A single-coloured or empty picture would pass the upper limit, so more than two colours are
  // asked for as well.
  EXPECT_GT(colours.size(), 2u);
}

}  // namespace
}  // namespace sembrix::app
