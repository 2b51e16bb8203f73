#include "platform/toolkit/qt/qt_toolkit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qdrawutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include "platform/toolkit/application_core.h"
#include "platform/toolkit/control_text.h"
#include "platform/toolkit/form_core.h"
#include "platform/toolkit/scaling.h"
#include "platform/toolkit/work_pacer.h"

namespace sembrix::qt {

using namespace sembrix::toolkit;

namespace {

QString to_q(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size())); }
std::string from_q(const QString& text) { return text.toStdString(); }

// The font of a layout: the family where the machine has it or the font
// matcher gives a stand-in for it, else the system's sans-serif or
// fixed-pitch font. A font that must be fixed-pitch is checked to be: some
// systems' default monospace face is not reported as fixed, so common
// fixed-pitch families are tried after it. The size is set in pixels as at
// 96 pixels per inch, so the layout's proportions hold on any screen.
QFont make_font(const FontSpec& layout, int points) {
  const bool fixed = layout.fallback == FontFallback::FixedPitch;
  auto sized = [&](QFont font) {
    font.setPixelSize(std::max(1, points_to_pixels(points)));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setStyleHint(fixed ? QFont::TypeWriter : QFont::SansSerif);
    if (fixed) font.setFixedPitch(true);
    return font;
  };
  const QFont system = sized(QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont));
  if (!fixed) return layout.family.empty() ? system : sized(QFont(to_q(layout.family)));

  std::vector<QFont> candidates;
  if (!layout.family.empty()) candidates.push_back(sized(QFont(to_q(layout.family))));
  candidates.push_back(system);
  for (const char* family : {"DejaVu Sans Mono", "Liberation Mono", "Courier", "Monospace"})
    candidates.push_back(sized(QFont(family)));
  for (const QFont& font : candidates) {
    if (QFontInfo(font).fixedPitch()) return font;
  }
  return candidates.front();
}

class QtApplication;

// Runs `changed` each time the watched window is shown, and each time it
// moves or changes size while its frame is another than the one `frame`
// gave the last time: a window manager tells the frame only once it has
// framed the window, after the window first shows.
class FramePlacer final : public QObject {
 public:
  FramePlacer(QObject* parent, std::function<Extent()> frame, std::function<void()> changed)
      : QObject(parent), frame_(std::move(frame)), changed_(std::move(changed)) {
    // The frame may come without a move or resize of the window (a window
    // manager that frames it around where it stands): it is looked at
    // again for a while after the window shows.
    recheck_.setInterval(100);
    QObject::connect(&recheck_, &QTimer::timeout, this, [this] {
      if (++rechecks_ >= kRechecks) recheck_.stop();
      place_if_changed();
    });
  }
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show) {
      shown_ = true;
      placed_ = frame_();
      changed_();
      rechecks_ = 0;
      recheck_.start();
    } else if (shown_ && (type == QEvent::Move || type == QEvent::Resize)) {
      place_if_changed();
    }
    return false;
  }
  bool shown() const { return shown_; }

 private:
  static constexpr int kRechecks = 30;  // three seconds
  void place_if_changed() {
    if (frame_() == placed_) return;
    placed_ = frame_();
    changed_();
  }

  std::function<Extent()> frame_;
  std::function<void()> changed_;
  Extent placed_;
  bool shown_ = false;
  QTimer recheck_;
  int rechecks_ = 0;
};

// What this backend keeps of every control beside the core's state: its
// widget (none for the file-open dialog).
struct QtState : ControlState {
  using ControlState::ControlState;
  QWidget* widget = nullptr;
};

QtState& qt_state(FormCore::Entry& entry) { return static_cast<QtState&>(*entry.state); }

template <class Interface>
class QtControl : public ControlBase<Interface, QtState> {
 public:
  using ControlBase<Interface, QtState>::ControlBase;
  Bounds bounds() const override {
    if (!widget()) return {};
    const QRect r = widget()->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
  }
  bool enabled() const override { return widget() && widget()->isEnabled(); }
  void set_enabled(bool enabled) override {
    if (widget()) widget()->setEnabled(enabled);
  }

 protected:
  QWidget* widget() const { return this->state_.widget; }
  template <class Widget>
  Widget* as() const {
    return static_cast<Widget*>(widget());
  }
};

class QtLabel final : public LabelBase<QtControl<Label>> {
 public:
  using LabelBase::LabelBase;
  void fit() override {
    QLabel* label = as<QLabel>();
    const QFontMetrics metrics = label->fontMetrics();
    const FormCore::LabelText shown =
        core_.label_text(state_, text_, [&](const std::string& text) { return metrics.horizontalAdvance(to_q(text)); });
    label->setText(to_q(shown.shown));
    label->setToolTip(to_q(shown.tooltip));
    const QSize text = label->sizeHint();
    const Extent size =
        label_size(state_, !text_.empty(), {label->width(), label->height()}, {text.width(), text.height()});
    label->resize(size.width, size.height);
  }
};

class QtEditBox final : public QtControl<EditBox> {
 public:
  using QtControl::QtControl;
  std::string text() const override { return set_.text(as<QLineEdit>()->text(), from_q); }
  void set_text(const std::string& text) override {
    set_.set(text, to_q(text));
    as<QLineEdit>()->setText(set_.shown());
  }

 private:
  SetText<QString> set_;
};

// The list widget raises the double-click after Qt has handled it as a
// press, as the list's click has then already been seen. The user's clicks
// and keys, and the focus, go to the list's cursor (ListCursor): Qt would
// make the first entry current when the list takes the focus, and draw it
// so; Qt's own first Down, with no current entry, selects the first entry.
class ListWidget final : public QListWidget {
 public:
  explicit ListWidget(QWidget* parent) : QListWidget(parent) {}
  std::function<void()> on_double_click;
  ListCursor cursor;
  ChangeOrigin origin;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    cursor.user_input();
    QListWidget::mousePressEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    cursor.user_input();
    QListWidget::mouseDoubleClickEvent(event);
    if (on_double_click) on_double_click();
  }
  void keyPressEvent(QKeyEvent* event) override {
    cursor.user_input();
    QListWidget::keyPressEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    QListWidget::focusInEvent(event);
    if (cursor.focus_leaves_no_current() && currentIndex().isValid()) {
      const ChangeOrigin::ProgramChange change(origin);
      selectionModel()->clearCurrentIndex();
    }
  }
  // With the focus and no current entry, the focus mark goes round the
  // first line, as Windows draws it: where the first Down goes.
  void paintEvent(QPaintEvent* event) override {
    QListWidget::paintEvent(event);
    if (!hasFocus() || currentIndex().isValid()) return;
    QPainter painter(viewport());
    QStyleOptionFocusRect mark;
    mark.initFrom(this);
    mark.state |= QStyle::State_KeyboardFocusChange;
    const int line = count() > 0 ? sizeHintForRow(0) : fontMetrics().height();
    mark.rect = QRect(0, 0, viewport()->width(), std::max(line, 1));
    mark.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &mark, &painter, this);
  }
};

// A push button whose keys the core reads (button_key).
class PushButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const ButtonKey key = event->key() == Qt::Key_Return  ? ButtonKey::Enter
                          : event->key() == Qt::Key_Enter ? ButtonKey::KeypadEnter
                                                          : ButtonKey::Other;
    switch (button_key(key, event->isAutoRepeat(), isEnabled())) {
      case ButtonKeyAction::Press: click(); return;
      case ButtonKeyAction::Ignore: return;
      case ButtonKeyAction::System: QPushButton::keyPressEvent(event); return;
    }
  }
};

// A group box that draws its caption on the top edge of an etched frame,
// whatever the style would do. The frame's top line runs through the
// middle of the caption's line.
class GroupBoxWidget final : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int frame_top = metrics.height() / 2;
    qDrawShadeRect(&painter, QRect(0, frame_top, width(), height() - frame_top), palette(), true, 1, 0);
    if (title().isEmpty()) return;
    const int gap = metrics.horizontalAdvance(QLatin1Char(' ')) / 2 + 1;
    const QRect caption(8, 0, metrics.horizontalAdvance(title()) + 2 * gap, metrics.height());
    painter.fillRect(caption, palette().brush(backgroundRole()));
    style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), title(),
                          foregroundRole());
  }
};

class QtListBox final : public QtControl<ListBox> {
 public:
  using QtControl::QtControl;

  int count() const override { return items_.count(); }
  int selected_count() const override { return static_cast<int>(list()->selectionModel()->selectedRows().size()); }
  bool selected(int index) const override {
    items_.check(index);
    return list()->item(index)->isSelected();
  }
  std::string item(int index) const override { return items_.at(index); }
  void set_item(int index, const std::string& text) override {
    const ChangeOrigin::ProgramChange change(list()->origin);
    items_.set(index, text);
    QListWidgetItem* entry = list()->item(index);
    entry->setText(to_q(text));
    entry->setSelected(false);
  }
  int item_index() const override { return list()->cursor.current(list()->currentRow(), count()); }
  void clear_current() override {
    const ChangeOrigin::ProgramChange change(list()->origin);
    list()->cursor.reset();
    list()->selectionModel()->clearCurrentIndex();
  }
  void append(const std::string& text) override {
    const ChangeOrigin::ProgramChange change(list()->origin);
    items_.append(text);
    list()->addItem(to_q(text));
  }
  void clear() override {
    const ChangeOrigin::ProgramChange change(list()->origin);
    list()->cursor.reset();
    items_.clear();
    list()->clear();
  }

 private:
  ListWidget* list() const { return as<ListWidget>(); }
  ListEntries items_;
};

class QtButton final : public QtControl<Button> {
 public:
  using QtControl::QtControl;
  std::string caption() const override { return from_q(as<QPushButton>()->text()); }
  void set_caption(const std::string& caption) override { as<QPushButton>()->setText(to_q(caption)); }
};

class QtGroupBox final : public QtControl<GroupBox> {
 public:
  using QtControl::QtControl;
  std::string caption() const override { return from_q(as<QGroupBox>()->title()); }
};

class QtOpenDialog final : public QtControl<OpenDialog> {
 public:
  using QtControl::QtControl;
  bool execute() override;
  std::string file_name() const override { return file_name_; }

 private:
  std::string file_name_;  // the full path chosen the last time
};

// The form's window: its close box asks the core (CoreForm::close_box_closes).
class FormWidget final : public QWidget {
 public:
  explicit FormWidget(const CoreForm& form)
      : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint),
        form_(form) {}

  const CoreForm& form() const { return form_; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (!form_.close_box_closes()) event->ignore();
  }

 private:
  const CoreForm& form_;
};

class QtForm final : public CoreForm {
 public:
  QtForm(ApplicationCore& app, const FormSpec& layout);
  ~QtForm() override;

  Bounds bounds() const override {
    const QRect r = widget_->frameGeometry();
    return {r.x(), r.y(), r.width(), r.height()};
  }
  bool enabled() const override { return widget_->isEnabled(); }
  void set_enabled(bool enabled) override { widget_->setEnabled(enabled); }
  std::string caption() const override { return from_q(widget_->windowTitle()); }
  void set_caption(const std::string& caption) override { widget_->setWindowTitle(to_q(caption)); }
  Extent frame_size() const override;

  QWidget* widget() { return widget_; }
  // Puts the window where the core places it (CoreForm::placement).
  void place();

 private:
  void restyle() override {
    apply_fonts();
    apply_geometry();
  }
  // The close box's close: the widget hides, and Qt ends the event loop
  // once its last window is closed.
  void close_window() override { widget_->close(); }
  void connect_events() override;
  void add_control(const ControlSpec& layout);
  QWidget* parent_widget(const std::string& parent);
  void apply_fonts();
  void apply_geometry();
  void set_tab_order();

  QWidget* widget_;
  FramePlacer* placer_ = nullptr;
};

// --- Long work ----------------------------------------------------------------

// The modal dialog of long work: the latest report's text, a bar where the
// work has a number of steps, and Cancel where it can be cancelled. Closing
// it or Escape count as Cancel; the dialog itself only closes when the work
// ends.
class ProgressDialog final : public QDialog {
 public:
  ProgressDialog(QWidget* parent, const QString& title, const WorkProgress& progress)
      : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            (progress.cancellable ? Qt::WindowCloseButtonHint : Qt::WindowFlags())),
        state_(progress) {
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    auto* column = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    column->addWidget(text_);
    if (state_.has_bar()) {
      bar_ = new QProgressBar(this);
      bar_->setRange(0, state_.total());
      bar_->setValue(0);
      column->addWidget(bar_);
    }
    if (state_.has_cancel()) {
      cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
      cancel_->setObjectName(QStringLiteral("cancel"));
      QObject::connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
      auto* row = new QHBoxLayout;
      row->addStretch();
      row->addWidget(cancel_);
      column->addLayout(row);
    }
    setFixedSize(sizeHint());
  }
  void show_report(const QString& text, int done) {
    text_->setText(text);
    if (bar_) bar_->setValue(state_.bar_position(done));
  }
  bool cancelled() const { return state_.cancelled(); }
  // Cancel, Escape and the close box.
  void reject() override {
    if (state_.press_cancel()) cancel_->setEnabled(false);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    reject();
  }

 private:
  ProgressState state_;
  QLabel* text_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Drops the user's input to a form that takes none now (takes_input):
// what the user gives it then is not acted on later either.
class InputFilter final : public QObject {
 public:
  InputFilter() { qApp->installEventFilter(this); }
  ~InputFilter() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* target, QEvent* event) override {
    if (!is_input(event->type())) return false;
    const FormWidget* form = form_widget_of(target);
    return form && !form->form().takes_input();
  }

 private:
  // The form a widget stands in, or whose platform window this is.
  static const FormWidget* form_widget_of(QObject* target) {
    if (auto* widget = qobject_cast<QWidget*>(target)) return dynamic_cast<const FormWidget*>(widget->window());
    if (auto* window = qobject_cast<QWindow*>(target)) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) return dynamic_cast<const FormWidget*>(top);
    }
    return nullptr;
  }
  static bool is_input(QEvent::Type type) {
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::TabletMove:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick: return true;
      default: return false;
    }
  }
};

// Long work: the busy cursor, no other handler run and the main window's
// input dropped (the runner's Working, which takes_input asks), and the
// progress dialog when the pacer opens it. The events are let through when
// the pacer says, so that the window repaints and the dialog answers.
class QtWork final : public PacedWork {
 public:
  QtWork(HandlerRunner& runner, QWidget* main_window, const QString& title, const WorkProgress& progress,
         std::chrono::milliseconds delay)
      : PacedWork(delay), working_(runner), main_window_(main_window), title_(title), progress_(progress) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~QtWork() override {
    dialog_.reset();
    // Input that came while the work ran is taken from the queue and dropped.
    QCoreApplication::processEvents();
    QApplication::restoreOverrideCursor();
  }
  bool cancelled() const override { return dialog_ && dialog_->cancelled(); }

 private:
  void open_dialog(const std::string& text, int done) override {
    dialog_ = std::make_unique<ProgressDialog>(main_window_, title_, progress_);
    dialog_->show_report(to_q(text), done);
    // The dialog takes the pointer: an arrow that can reach Cancel.
    QApplication::changeOverrideCursor(Qt::BusyCursor);
    dialog_->show();
  }
  void show_report(const std::string& text, int done) override { dialog_->show_report(to_q(text), done); }
  void pump() override { QCoreApplication::processEvents(); }

  HandlerRunner::Working working_;
  QWidget* main_window_;
  QString title_;
  WorkProgress progress_;
  std::unique_ptr<ProgressDialog> dialog_;
};

class QtApplication final : public ApplicationCore {
 public:
  QtApplication(const Options& options, std::unique_ptr<QApplication> owned = nullptr,
                std::unique_ptr<std::string> argv0 = nullptr)
      : ApplicationCore(options, title_from_executable(from_q(QCoreApplication::applicationFilePath()))),
        argv0_(std::move(argv0)),
        owned_(std::move(owned)) {}

  void show_message(const std::string& text) override { box(QMessageBox::NoIcon, text); }
  bool ask(const std::string& question) override {
    QMessageBox box(QMessageBox::Question, to_q(title()), to_q(question), QMessageBox::Yes | QMessageBox::No,
                    main_widget());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
  }
  void show_error(const std::string& text) override { box(QMessageBox::Critical, text); }
  std::optional<std::string> choose_folder(const std::string& prompt) override {
    QFileDialog dialog(main_widget(), to_q(prompt), QDir::currentPath());
    dialog.setObjectName(QStringLiteral("FolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return QFile::encodeName(QFileInfo(chosen.front()).absoluteFilePath()).toStdString();
  }
  void set_icon(const char* const* xpm) override { QApplication::setWindowIcon(QIcon(QPixmap(xpm))); }

 private:
  std::unique_ptr<CoreForm> make_form(const FormSpec& layout) override {
    return std::make_unique<QtForm>(*this, layout);
  }
  std::unique_ptr<Work> start_work(const WorkProgress& progress, std::chrono::milliseconds delay) override {
    return std::make_unique<QtWork>(runner(), main_widget(), to_q(title()), progress, delay);
  }
  int show_and_run(Form& main_form) override {
    widget_of(main_form)->show();
    QApplication::exec();
    return 0;
  }
  std::optional<int> system_screen_width() const override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->geometry().width();
  }
  // Qt's units are device-independent: Qt scales them, the window's and
  // the system's texts alike, to the screen's resolution.
  std::optional<int> system_pixels_per_inch() const override { return kDesignPixelsPerInch; }
  // The work area of the screen at the point, or of the primary screen.
  std::optional<Bounds> system_work_area(Position at) const override {
    const QScreen* screen = QGuiApplication::screenAt(QPoint(at.left, at.top));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    const QRect r = screen->availableGeometry();
    return Bounds{r.x(), r.y(), r.width(), r.height()};
  }
  QWidget* main_widget() const;
  void box(QMessageBox::Icon icon, const std::string& text) {
    QMessageBox box(icon, to_q(title()), to_q(text), QMessageBox::Ok, main_widget());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  }

  // QApplication keeps a pointer to the executable's name: it lives as long.
  std::unique_ptr<std::string> argv0_;
  std::unique_ptr<QApplication> owned_;
  // Asks each form whether it takes the input the user gives it.
  InputFilter input_filter_;
};

QtForm::QtForm(ApplicationCore& app, const FormSpec& layout) : CoreForm(app, layout), widget_(new FormWidget(*this)) {
  widget_->setObjectName(to_q(layout.name));
  widget_->setWindowTitle(to_q(layout.caption));
  QPalette palette = widget_->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::Text, Qt::black);
  widget_->setPalette(palette);
  for (const ControlSpec& control : layout.controls) add_control(control);
  apply_fonts();
  apply_geometry();
  set_tab_order();
  // Placed again once the window shows, and once its frame is known.
  placer_ = new FramePlacer(
      widget_, [this] { return frame_size(); }, [this] { place(); });
  widget_->installEventFilter(placer_);
}

QtForm::~QtForm() { delete widget_; }

QWidget* QtApplication::main_widget() const {
  CoreForm* form = main_form();
  return form ? static_cast<QtForm*>(form)->widget() : nullptr;
}

Extent QtForm::frame_size() const {
  // The platform window knows the frame where the system tells it before
  // the window shows (as the offscreen platform does).
  widget_->winId();
  const QRect outer = widget_->frameGeometry(), inner = widget_->geometry();
  const Extent frame{outer.width() - inner.width(), outer.height() - inner.height()};
  if (frame != Extent{} || (placer_ && placer_->shown())) return frame;
  // A window manager frames the window only once it shows: till then the
  // style's title bar and borders stand in for its frame.
  const QStyle* style = widget_->style();
  const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, widget_);
  return {2 * border, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, widget_) + 2 * border};
}

void QtForm::place() {
  // Once shown, the window manager's frame is known: the window is made to
  // stand whole in the work area with it.
  if (placer_ && placer_->shown()) shrink_to_work_area();
  const Position at = placement();
  widget_->move(at.left, at.top);
}

QWidget* QtForm::parent_widget(const std::string& parent) {
  if (parent.empty()) return widget_;
  QWidget* found = static_cast<QtState&>(core_.parent_state(parent)).widget;
  if (!found) throw std::logic_error("The layout names an unknown parent " + parent);
  return found;
}

// The control of the backend's class `C` over the widget made for it.
template <class C>
std::unique_ptr<C> control_over(const FormCore& core, QtState& state, QWidget* widget) {
  state.widget = widget;
  return std::make_unique<C>(core, state);
}

void QtForm::add_control(const ControlSpec& layout) {
  QtState state(layout);
  std::unique_ptr<Control> control;
  QWidget* parent = layout.kind == ControlKind::OpenDialog ? nullptr : parent_widget(layout.parent);
  switch (layout.kind) {
    case ControlKind::Label: {
      auto* label = new QLabel(to_q(layout.text), parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      if (layout.button_face_background) {
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        label->setPalette(palette);
      }
      auto made = control_over<QtLabel>(core_, state, label);
      made->set_text(layout.text);
      control = std::move(made);
      break;
    }
    case ControlKind::EditBox: {
      auto* edit = new QLineEdit(parent);
      edit->setMaxLength(std::numeric_limits<int>::max());
      auto made = control_over<QtEditBox>(core_, state, edit);
      if (!layout.text.empty()) made->set_text(layout.text);
      control = std::move(made);
      break;
    }
    case ControlKind::ListBox: {
      auto* list = new ListWidget(parent);
      list->setSelectionMode(QAbstractItemView::ExtendedSelection);
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      list->setTextElideMode(Qt::ElideNone);
      list->setWordWrap(false);
      list->setUniformItemSizes(true);
      list->setSortingEnabled(false);
      control = control_over<QtListBox>(core_, state, list);
      break;
    }
    case ControlKind::Button: {
      auto* button = new PushButton(to_q(layout.text), parent);
      button->setAutoDefault(false);
      button->setDefault(false);
      control = control_over<QtButton>(core_, state, button);
      break;
    }
    case ControlKind::GroupBox:
      control = control_over<QtGroupBox>(core_, state, new GroupBoxWidget(to_q(layout.text), parent));
      break;
    case ControlKind::OpenDialog: control = std::make_unique<QtOpenDialog>(core_, state); break;
  }
  if (state.widget) {
    state.widget->setObjectName(to_q(layout.name));
    state.widget->setEnabled(layout.enabled);
  }
  core_.add(std::move(control));
}

void QtForm::apply_fonts() {
  widget_->setFont(make_font(core_.layout().font, core_.points()));
  for (auto& c : core_.controls()) {
    const QtState& s = qt_state(c);
    if (s.widget && s.own_points) s.widget->setFont(make_font(*s.layout.font, *s.own_points));
  }
}

void QtForm::apply_geometry() {
  widget_->setFixedSize(core_.client_width(), core_.client_height());
  place();
  for (auto& c : core_.controls()) {
    const QtState& s = qt_state(c);
    if (!s.widget) continue;
    s.widget->setGeometry(s.edges.left, s.edges.top, s.edges.width, s.edges.height);
    if (auto* label = dynamic_cast<QtLabel*>(c.control.get())) label->fit();
  }
}

// The tab key goes through the core's tab chain; the controls that do not
// take the focus (takes_focus) have none.
void QtForm::set_tab_order() {
  std::vector<QWidget*> chain;
  for (FormCore::Entry* e : core_.tab_chain()) chain.push_back(qt_state(*e).widget);
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
  for (auto& c : core_.controls()) {
    QWidget* widget = qt_state(c).widget;
    if (widget && !takes_focus(c.state->layout)) widget->setFocusPolicy(Qt::NoFocus);
  }
}

void QtForm::connect_events() {
  for (auto& c : core_.controls()) {
    Control& sender = *c.control;
    const QtState& s = qt_state(c);
    auto run = [this, &sender](const Handler& handler) {
      return [this, handler, &sender] { app_.dispatch(handler, sender); };
    };
    if (auto* button = qobject_cast<QPushButton*>(s.widget); button && s.on_click) {
      QObject::connect(button, &QPushButton::clicked, button,
                       [this, handler = s.on_click, &sender] { button_clicked(sender, handler); });
    } else if (auto* list = dynamic_cast<ListWidget*>(s.widget)) {
      if (s.on_click)
        QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list,
                         [this, handler = s.on_click, list, &sender] {
                           if (list->origin.users()) app_.dispatch(handler, sender);
                         });
      if (s.on_double_click) list->on_double_click = run(s.on_double_click);
    } else if (auto* edit = qobject_cast<QLineEdit*>(s.widget); edit && s.on_change) {
      QObject::connect(edit, &QLineEdit::textChanged, edit, run(s.on_change));
    }
  }
}

bool QtOpenDialog::execute() {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setObjectName(to_q(state_.layout.name));
  // Qt's own dialog: it never moves the process's current folder.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Qt's "*.*" would pass over names without a dot; "*" is every file.
  QStringList filters;
  for (const FileType& type : state_.layout.file_types)
    filters << to_q(type.description + " (" + (type.pattern == "*.*" ? "*" : type.pattern) + ")");
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (file_name_.empty()) dialog.setDirectory(QDir::currentPath());
  else dialog.selectFile(QFile::decodeName(file_name_.c_str()));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  file_name_ = QFile::encodeName(QFileInfo(chosen.front()).absoluteFilePath()).toStdString();
  return true;
}

}  // namespace

std::unique_ptr<Application> make_application(const Options& options) {
  return std::make_unique<QtApplication>(options);
}

QWidget* widget_of(Control& control) {
  if (auto* form = dynamic_cast<QtForm*>(&control)) return form->widget();
  if (auto* holder = dynamic_cast<StateHolder*>(&control)) return static_cast<QtState&>(holder->state()).widget;
  return nullptr;
}

}  // namespace sembrix::qt

namespace sembrix::toolkit {
namespace {

// While the application object is made, Qt's messages are held here: where
// no platform plugin can start (no display to connect to), Qt warns about
// each plugin it tried and then ends the process with a fatal message. The
// fatal one prints the program's own line alone and ends with status 1;
// once the object is made, the held messages go out as they would have.
struct HeldMessage {
  QtMsgType type;
  QString text;
};
std::vector<HeldMessage>* held_messages = nullptr;
const char* without_display_line = nullptr;

void hold_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    std::fputs(without_display_line, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  held_messages->push_back({type, text});
}

}  // namespace

std::unique_ptr<Application> create_application(const char* argv0, const char* without_display) {
  auto name = std::make_unique<std::string>(argv0 ? argv0 : "sembrix");
  // Only the executable's name reaches Qt: the program reads its own
  // argument, and Qt takes none of it for an option of its own.
  static int argc = 1;
  static char* argv[2] = {nullptr, nullptr};
  argv[0] = name->data();
  std::vector<HeldMessage> held;
  held_messages = &held;
  without_display_line = without_display;
  const QtMessageHandler before = qInstallMessageHandler(hold_message);
  auto app = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(before);
  held_messages = nullptr;
  for (const HeldMessage& message : held) qt_message_output(message.type, QMessageLogContext(), message.text);
  return std::make_unique<qt::QtApplication>(qt::Options{}, std::move(app), std::move(name));
}

}  // namespace sembrix::toolkit
