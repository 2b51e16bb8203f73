// The window's tests on the Qt backend: real mouse and key events on the
// widgets, modal boxes answered by a timer as they come up.
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/testing/window_driver.h"
#include "platform/toolkit/qt/qt_toolkit.h"

namespace sembrix::app::testing {

namespace {

using sembrix::qt::widget_of;

Qt::KeyboardModifiers qt_modifiers(int modifiers) {
  Qt::KeyboardModifiers m = Qt::NoModifier;
  if (modifiers & kShift) m |= Qt::ShiftModifier;
  if (modifiers & kControl) m |= Qt::ControlModifier;
  return m;
}

QListWidget* list_widget(toolkit::ListBox& list) { return qobject_cast<QListWidget*>(widget_of(list)); }

class QtDriver final : public WindowDriver {
 public:
  QtDriver() {
    QObject::connect(&watcher_, &QTimer::timeout, [this] { answer_modal(); });
    watcher_.start(10);
  }

  using WindowDriver::application;
  std::unique_ptr<toolkit::Application> application(const toolkit::ScreenOptions& screen) override {
    return qt::make_application(screen);
  }
  void show(toolkit::Form& form) override {
    QWidget* window = widget_of(form);
    window->show();
    (void)QTest::qWaitForWindowExposed(window);
  }

  void click_row(toolkit::ListBox& list, int row, int modifiers) override {
    QListWidget* widget = list_widget(list);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, qt_modifiers(modifiers), row_point(widget, row));
  }
  void double_click_row(toolkit::ListBox& list, int row) override {
    QListWidget* widget = list_widget(list);
    QTest::mouseDClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, row_point(widget, row));
  }
  void press(toolkit::Button& button) override { QTest::mouseClick(widget_of(button), Qt::LeftButton); }
  void system_click(toolkit::Button& button) override {
    emit qobject_cast<QPushButton*>(widget_of(button))->clicked(false);
  }
  void close_box(toolkit::Form& form) override {
    QCloseEvent close;
    QCoreApplication::sendEvent(widget_of(form)->windowHandle(), &close);
  }
  void key(toolkit::Control& control, Key key, int modifiers) override {
    Qt::Key k = Qt::Key_Down;
    switch (key) {
      case Key::Down: k = Qt::Key_Down; break;
      case Key::Up: k = Qt::Key_Up; break;
      case Key::Backspace: k = Qt::Key_Backspace; break;
      case Key::Tab: k = Qt::Key_Tab; break;
      case Key::Enter: k = Qt::Key_Return; break;
      case Key::KeypadEnter: k = Qt::Key_Enter; break;
      case Key::Space: k = Qt::Key_Space; break;
      case Key::A: k = Qt::Key_A; break;
    }
    QWidget* widget = widget_of(control);
    widget->setFocus();
    QTest::keyClick(widget, k,
                    qt_modifiers(modifiers) | (key == Key::KeypadEnter ? Qt::KeypadModifier : Qt::NoModifier));
  }
  void type(toolkit::EditBox& box, const std::string& text) override {
    QTest::keyClicks(widget_of(box), QString::fromStdString(text));
  }

  std::string shown_item(toolkit::ListBox& list, int row) override {
    QListWidgetItem* item = list_widget(list)->item(row);
    return item ? item->text().toStdString() : std::string();
  }
  std::string shown_text(toolkit::Control& control) override {
    QWidget* widget = widget_of(control);
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
    return {};
  }
  std::string tooltip(toolkit::Control& control) override { return widget_of(control)->toolTip().toStdString(); }
  Size client_size(toolkit::Form& form) override {
    const QSize size = widget_of(form)->size();
    return {size.width(), size.height()};
  }
  std::pair<int, int> outer_position(toolkit::Form& form) override {
    const QPoint at = widget_of(form)->pos();
    return {at.x(), at.y()};
  }
  Size outer_size(toolkit::Form& form) override {
    const QSize size = widget_of(form)->frameGeometry().size();
    return {size.width(), size.height()};
  }
  Size text_size(toolkit::Control& control) override {
    const QSize size =
        widget_of(control)->fontMetrics().size(Qt::TextSingleLine, QString::fromStdString(shown_text(control)));
    return {size.width(), size.height()};
  }
  int font_pixels(toolkit::Control& control) override { return widget_of(control)->font().pixelSize(); }
  bool fixed_pitch(toolkit::Control& control) override { return QFontInfo(widget_of(control)->font()).fixedPitch(); }
  bool has_focus(toolkit::Control& control) override { return widget_of(control)->hasFocus(); }
  bool shown(toolkit::Form& form) override { return widget_of(form)->isVisible(); }
  void press_progress_cancel() override {
    if (QPushButton* cancel = progress_cancel()) QTest::mouseClick(cancel, Qt::LeftButton);
  }
  std::optional<bool> progress_cancel_enabled() override {
    QPushButton* cancel = progress_cancel();
    if (!cancel) return std::nullopt;
    return cancel->isEnabled();
  }

 private:
  static QPushButton* progress_cancel() {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->objectName() == "ProgressDialog" && window->isVisible())
        return window->findChild<QPushButton*>("cancel");
    return nullptr;
  }
  static QPoint row_point(QListWidget* list, int row) {
    if (QListWidgetItem* item = row >= 0 ? list->item(row) : nullptr) return list->visualItemRect(item).center();
    const QRect area = list->viewport()->rect();
    return {area.center().x(), area.bottom() - 4};
  }

  void answer_modal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString(),
                       box->icon() == QMessageBox::Critical, yes != nullptr});
      if (yes) {
        (answer_yes ? yes : box->button(QMessageBox::No))->click();
      } else {
        box->button(QMessageBox::Ok)->click();
      }
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal);
               dialog && dialog->fileMode() == QFileDialog::Directory) {
      ++folder_dialogs;
      if (const std::optional<std::string> answer = next_folder_answer()) {
        // The whole path typed into the name field, as a user may type it.
        const QString folder = QString::fromStdString(*answer);
        dialog->setDirectory(folder);
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(folder);
        QMetaObject::invokeMethod(dialog, "accept");
      } else {
        dialog->reject();
      }
    } else if (dialog) {
      ++file_dialogs;
      offered_file = dialog->selectedFiles().value(0).toStdString();
      offered_folder = dialog->directory().absolutePath().toStdString();
      offered_types.clear();
      for (const QString& type : dialog->nameFilters()) offered_types.push_back(type.toStdString());
      if (file_answer) {
        // The whole path typed into the name field: selectFile() would set
        // a name relative to the folder the dialog's model has loaded so
        // far, which it loads in another thread.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
          name->setText(QString::fromStdString(*file_answer));
        else dialog->selectFile(QString::fromStdString(*file_answer));
        QMetaObject::invokeMethod(dialog, "accept");
      } else {
        dialog->reject();
      }
    }
  }

  QTimer watcher_;
};

}  // namespace

std::unique_ptr<WindowDriver> make_window_driver() { return std::make_unique<QtDriver>(); }

}  // namespace sembrix::app::testing
