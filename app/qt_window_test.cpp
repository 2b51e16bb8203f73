// What of the main window only the Qt backend shows: the window's flags and
// focus chain, the widgets' geometry, the progress dialog and the busy
// cursor of long work, the list's focus mark, the icon. Real mouse and
// key events on Qt's offscreen platform, modal boxes answered as they come
// up. The behaviour both backends share is tested in window_test.cpp.
#include "app/sembrix_icon.h"
#include "app/tform1.h"
#include "app/window_test_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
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

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <thread>
#include <utility>

#include "platform/editor/testing/recording_editor_launcher.h"
#include "platform/fs/testing/fault_file_system.h"
#include "platform/toolkit/qt/qt_toolkit.h"
#include "platform/toolkit/scaling.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_dir.h"

namespace sembrix::app {
namespace {

using sembrix::testing::CurrentFolder;
using sembrix::testing::TempDir;

using namespace sembrix::app::testing;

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
  SlowDisk() : FaultFileSystem(platform::native_file_system()) {}
  void before(platform::FsOp op) override {
    if (op != platform::FsOp::Open) return;
    if (on_open) on_open();
    std::this_thread::sleep_for(wait);
  }
  std::chrono::milliseconds wait{0};
  std::function<void()> on_open;
};

// With the disk's wait on, the work passes the progress delay after at most
// kProgressDelayMs / kDiskWait panels: the fleet holds a few more.
constexpr std::chrono::milliseconds kDiskWait{10};
constexpr int kFleet = static_cast<int>(toolkit::kProgressDelayMs / kDiskWait.count()) + 5;

// Calls back when a widget of the name is shown, before anything else runs.
class ShowWatcher final : public QObject {
 public:
  ShowWatcher(const char* name, std::function<void(QWidget&)> shown) : name_(name), shown_(std::move(shown)) {
    qApp->installEventFilter(this);
  }
  ~ShowWatcher() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* target, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(target);
    if (event->type() == QEvent::Show && widget && widget->objectName() == name_) shown_(*widget);
    return false;
  }

 private:
  QString name_;
  std::function<void(QWidget&)> shown_;
};

class QtWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_host(host);
    QObject::connect(&watcher, &QTimer::timeout, [this] { answer_modal(); });
    watcher.start(10);
  }

  void open(int screen_width = 800) {
    form.reset();
    app = qt::make_application(toolkit::four_by_three_screen(screen_width));
    form = std::make_unique<TForm1>(*app, disk, editor);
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

  void click_row(int r, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, list()->visualItemRect(list()->item(r)).center());
  }
  void click(const std::string& folder, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    click_row(row(folder), modifiers);
  }
  void press(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(list(), k, modifiers); }

  // A fleet of panels without the window.
  void write_fleet(int size = kFleet) {
    for (int i = 0; i < size; ++i)
      host.write("aircraft/fleet/ac" + std::to_string(1000 + i) + "/panel.cfg", kPanelWithout);
  }
  static bool busy_cursor() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor && (cursor->shape() == Qt::WaitCursor || cursor->shape() == Qt::BusyCursor);
  }

  // Message boxes are recorded and confirmed; a question is answered No.
  void answer_modal() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon()});
      QAbstractButton* ok = box->button(QMessageBox::Ok);
      (ok != nullptr ? ok : box->button(QMessageBox::No))->click();
    }
  }

  TempDir host;
  CurrentFolder cwd{host.path()};
  SlowDisk disk;
  platform::RecordingEditorLauncher editor;
  std::unique_ptr<toolkit::Application> app;
  std::unique_ptr<TForm1> form;
  QTimer watcher;
  std::vector<Box> boxes;
  // A progress dialog is recorded the moment it shows, and handed to `on_progress`.
  void progress_shown(QWidget& dialog) {
    ProgressSeen seen;
    seen.title = dialog.windowTitle().toStdString();
    seen.text = dialog.findChild<QLabel*>()->text().toStdString();
    if (auto* bar = dialog.findChild<QProgressBar*>()) seen.bar_maximum = bar->maximum();
    seen.has_cancel = dialog.findChild<QPushButton*>("cancel") != nullptr;
    seen.busy_cursor = busy_cursor();
    seen.modal = dialog.isModal();
    progress.push_back(seen);
    if (on_progress) on_progress(dialog);
  }

  std::vector<ProgressSeen> progress;
  std::function<void(QWidget& dialog)> on_progress;
  ShowWatcher progress_watcher{"ProgressDialog", [this](QWidget& dialog) { progress_shown(dialog); }};
};

TEST_F(QtWindowTest, AFixedSizeWindowWithItsControlsInTabOrder) {
  open();
  EXPECT_FALSE(window()->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window()->minimumSize(), window()->maximumSize());
  EXPECT_EQ(button("changebtn")->parentWidget()->objectName(), "GroupBox1");
  EXPECT_EQ(list()->selectionMode(), QAbstractItemView::ExtendedSelection);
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

// The shared window tests check the layout's bounds and fonts at each
// scale; here the widgets stand where the layout puts them.
TEST_F(QtWindowTest, TheWidgetsTakeTheLayoutsGeometryAtEveryScale) {
  for (int screen : {640, 800, 1024}) {
    SCOPED_TRACE(screen);
    open(screen);
    const std::pair<toolkit::Control*, const char*> controls[] = {
        {form->ListBox1, "ListBox1"}, {form->modifybtn, "modifybtn"}, {form->changebtn, "changebtn"},
        {form->showbtn, "showbtn"},   {form->GroupBox1, "GroupBox1"}, {form->wintitle_edit, "wintitle_edit"},
    };
    for (const auto& [control, name] : controls) {
      const toolkit::Bounds b = control->bounds();
      EXPECT_EQ(window()->findChild<QWidget*>(name)->geometry(), QRect(b.left, b.top, b.width, b.height)) << name;
    }
  }
}

TEST_F(QtWindowTest, ScansShowTheCountOfPanelFilesFoundSoFar) {
  write_fleet();
  disk.wait = kDiskWait;
  for (const bool at_start : {true, false}) {
    SCOPED_TRACE(at_start ? "the scan at start" : "Show Panels");
    progress.clear();
    if (at_start) open();
    else press("showbtn");
    ASSERT_EQ(list()->count(), kFleet + 3);
    ASSERT_EQ(progress.size(), 1u);
    const ProgressSeen& seen = progress[0];
    std::smatch found;
    ASSERT_TRUE(std::regex_match(seen.text, found, std::regex("([0-9]+) panel files? found"))) << seen.text;
    EXPECT_GE(std::stoi(found[1]), 1);
    EXPECT_LE(std::stoi(found[1]), kFleet + 3);
    EXPECT_EQ(seen.title, app->title());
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

TEST_F(QtWindowTest, CancelStopsModifyAfterTheFileInHand) {
  write_fleet();
  open();
  const int total = list()->count();
  ASSERT_EQ(total, kFleet + 3);
  // The first entry's file cannot be changed: the message after the stop names it alone.
  const std::string first = list()->item(0)->text().toStdString().substr(2);
  ASSERT_EQ(::chmod((first + "/panel.cfg").c_str(), 0444), 0);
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
    if (std::exchange(acted, true)) return;
    QCoreApplication::postEvent(title_box(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z"));
    QCoreApplication::postEvent(title_box(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, "z"));
    QTest::mouseClick(button("showbtn"), Qt::LeftButton);
    button("showbtn")->click();
    QTest::mouseClick(dialog.findChild<QPushButton*>("cancel"), Qt::LeftButton);
  };
  disk.wait = kDiskWait;
  press("modifybtn");
  disk.wait = {};
  on_progress = nullptr;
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
  EXPECT_GT(done, 1);
  EXPECT_LT(done, total);
  for (int r = 0; r < total; ++r) {
    SCOPED_TRACE(before_entries[r]);
    const std::string now = list()->item(r)->text().toStdString();
    const std::string file = host.read(before_entries[r].substr(2) + "/panel.cfg");
    const bool has_window = file.find("=Fuel Planner\r\n") != std::string::npos;
    EXPECT_EQ(now.substr(2), before_entries[r].substr(2));
    EXPECT_EQ(now[0] == '#', has_window);
    if (r == 0 || r >= done) EXPECT_EQ(file, before_files[r]);
    else EXPECT_NE(now[0], before_entries[r][0]);
    EXPECT_EQ(list()->item(r)->isSelected(), r >= done);
  }
  EXPECT_FALSE(host.exists("tivak.tmp"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("This panel file could not be changed:\n\n" + first + ": "), std::string::npos)
      << boxes[0].text;
}

// Modify never seems hung: every file it reads, it reads in its long work,
// under the busy cursor and behind the progress dialog with Cancel, none
// before its question about the panels' own windows (the scan told them)
// and none between the question and the work.
TEST_F(QtWindowTest, ModifyReadsEveryFileInItsLongWork) {
  write_fleet();
  host.write("aircraft/own/panel.cfg",
             "[Window Titles]\r\nWindow00=Main Panel\r\nWindow01=Fuel Planner\r\n\r\n"
             "[Window00]\r\nfile=main.bmp\r\n\r\n[Window01]\r\nfile=fuel.bmp\r\n");
  open();
  click_row(0);
  QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
  std::vector<bool> in_work;  // at each file opened: the question answered, the work under way
  disk.on_open = [&] { in_work.push_back(!boxes.empty() && busy_cursor()); };
  disk.wait = kDiskWait;
  press("modifybtn");
  disk.wait = {};
  disk.on_open = nullptr;
  QCoreApplication::processEvents();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
  EXPECT_GT(in_work.size(), static_cast<std::size_t>(kFleet));
  EXPECT_EQ(std::count(in_work.begin(), in_work.end(), false), 0);
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_TRUE(progress[0].has_cancel);
  EXPECT_EQ(progress[0].bar_maximum, list()->count());
  EXPECT_EQ(entry("own"), "# aircraft/own");
  EXPECT_EQ(entry("with"), "  aircraft/with");
}

TEST_F(QtWindowTest, ShortWorkShowsTheBusyCursorAloneAndDropsInputQueuedDuringIt) {
  open();
  click("plain");
  // Typed while Modify runs: in the queue before the handler ends.
  std::set<bool> busy_while_reading;
  disk.on_open = [&] {
    busy_while_reading.insert(busy_cursor());
    QCoreApplication::postEvent(title_box(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z"));
  };
  press("modifybtn");
  disk.on_open = nullptr;
  QCoreApplication::processEvents();
  EXPECT_EQ(busy_while_reading, std::set<bool>{true});
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(title_box()->text(), "Fuel Planner");
  EXPECT_EQ(entry("plain"), "# aircraft/plain");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(QtWindowTest, TheListWithTheFocusShowsItsMarkBeforeAnyEntryIsCurrent) {
  open();
  button("createbtn")->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  const QImage elsewhere = list()->grab().toImage();
  list()->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  ASSERT_EQ(list()->currentRow(), -1);
  EXPECT_NE(list()->grab().toImage(), elsewhere);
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
