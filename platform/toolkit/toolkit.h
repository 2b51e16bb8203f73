// The window toolkit as the main window sees it: a form built from a stored
// layout, its controls, the modal boxes, long work with its progress
// dialog, the screen and the application object. No toolkit header reaches
// past this file, so each system's backend (Qt 6 Widgets on Linux, plain
// Win32 on Windows) serves the same window's code, unchanged.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sembrix::toolkit {

// --- The stored layout --------------------------------------------------------

enum class ControlKind { Label, EditBox, ListBox, Button, GroupBox, OpenDialog };

// What stands in for a font family that the machine does not have.
enum class FontFallback { SansSerif, FixedPitch };

struct FontSpec {
  std::string family;
  FontFallback fallback = FontFallback::SansSerif;
  int points = 10;  // at 96 pixels per inch
};

enum class EventKind { Click, DoubleClick, Change, Create };

struct EventBinding {
  EventKind event = EventKind::Click;
  std::string handler;  // a name in the window's handler table
};

// A kind of file that a file-open dialog offers in its list of types: its
// description ("Window definition files") and its pattern ("*.cfg"; "*.*"
// for every file).
struct FileType {
  std::string description;
  std::string pattern;
};

struct ControlSpec {
  ControlKind kind = ControlKind::Label;
  std::string name;
  std::string parent;  // empty: the form itself
  int left = 0, top = 0, width = 0, height = 0;
  std::string text;              // caption, or the edit box's text
  std::optional<FontSpec> font;  // none: the form's font
  bool enabled = true;
  bool auto_width = false;  // a label that widens to fit its text
  bool button_face_background = false;
  int tab_order = -1;  // -1: not reached by the tab key
  std::vector<EventBinding> events;
  // A label that shows a path: where the text does not fit in the room to
  // the right edge of the form (or group box) it stands in, it is shown
  // shortened in the middle, keeping the file name after the last
  // separator, and the whole text becomes its tooltip, in lines no wider
  // than the form.
  bool path_ellipsis = false;
  // An open dialog's list of types, the first one chosen at the start; the
  // dialog starts in the current folder until a file is chosen, then at
  // that file.
  std::vector<FileType> file_types;
};

struct FormSpec {
  std::string name;
  std::string caption;
  int left = 0, top = 0;  // outer top-left corner on the screen
  int client_width = 0, client_height = 0;
  FontSpec font;
  std::vector<EventBinding> events;  // the form's own: Create
  std::vector<ControlSpec> controls;
};

// --- Controls -----------------------------------------------------------------

// A rectangle: a control's place against its parent, a window's on the
// screen, a screen's work area.
struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Bounds& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
};

// A width and a height: what a window's frame adds to its client area.
struct Extent {
  int width = 0, height = 0;
  bool operator==(const Extent& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Extent& o) const { return !(*this == o); }
};

// The error of a list read at an index the list does not have.
class ListIndexError : public std::out_of_range {
 public:
  ListIndexError() : std::out_of_range("List index out of bounds.") {}
};

class Control {
 public:
  virtual ~Control() = default;
  virtual std::string name() const = 0;
  virtual Bounds bounds() const = 0;
  // The font size in points as the layout sees it (before any adaptation to
  // the screen's pixels per inch).
  virtual int font_points() const = 0;
  virtual bool enabled() const = 0;
  virtual void set_enabled(bool enabled) = 0;
};

class Label : public Control {
 public:
  virtual std::string text() const = 0;
  virtual void set_text(const std::string& text) = 0;
};

// A single-line edit box. Its Change event comes with every change of the
// text, typed or set by the program to a different text.
class EditBox : public Control {
 public:
  virtual std::string text() const = 0;
  virtual void set_text(const std::string& text) = 0;
};

// A list with extended multiple selection. Its Click event comes with every
// change of the selection that the user makes, never with the program's own
// changes to the entries. A list that the user has not yet moved in has no
// current entry, also when it takes the focus: the first Down selects the
// first entry.
class ListBox : public Control {
 public:
  virtual int count() const = 0;
  virtual int selected_count() const = 0;
  // Throw ListIndexError for an index outside 0 .. count() - 1.
  virtual bool selected(int index) const = 0;
  virtual std::string item(int index) const = 0;
  // Replaces the entry's text in its place; the entry is no longer selected.
  virtual void set_item(int index, const std::string& text) = 0;
  // The entry that holds the focus; -1 when there is none.
  virtual int item_index() const = 0;
  // No entry holds the focus any more, as before the user first moved in
  // the list: the next Down selects the first entry.
  virtual void clear_current() = 0;
  virtual void append(const std::string& text) = 0;
  virtual void clear() = 0;
};

// A push button. Its Click event comes with a mouse click, and with Space,
// Enter or the keypad's Enter while the button has the focus.
class Button : public Control {
 public:
  virtual std::string caption() const = 0;
  virtual void set_caption(const std::string& caption) = 0;
};

// A frame with its caption on the frame's top edge; its controls are placed
// against the group box's own top-left corner.
class GroupBox : public Control {
 public:
  virtual std::string caption() const = 0;
};

// The standard file-open dialog. It starts at the file chosen the last time
// and accepts a name of a file that does not exist.
class OpenDialog : public Control {
 public:
  // True when the user confirmed a file name; file_name() is then its full path.
  virtual bool execute() = 0;
  virtual std::string file_name() const = 0;
};

class Form : public Control {
 public:
  virtual std::string caption() const = 0;
  virtual void set_caption(const std::string& caption) = 0;
  virtual int client_width() const = 0;
  virtual int client_height() const = 0;
  // Scales the client area, every control's edges against its parent, and
  // the fonts by numerator / denominator (see scaling.h).
  virtual void scale_by(int numerator, int denominator) = 0;
  // What the frame (borders and title bar) adds to the client area, as the
  // system draws it; before the window first shows, where the system tells
  // it only then, the backend's estimate.
  virtual Extent frame_size() const = 0;
  // The work area of the screen the layout's corner stands on: the screen
  // less its task bars and docks.
  virtual Bounds work_area() const = 0;
  virtual Control* find(const std::string& name) = 0;
  // Closes the form as its close box does, and Application::run returns
  // once the main form is closed. Asked from a handler, the form closes
  // once that handler has returned; asked again, nothing more happens.
  virtual void close() = 0;

  // The control of that name and kind; throws std::logic_error when the
  // layout has none.
  template <class T>
  T& control(const std::string& name) {
    T* found = dynamic_cast<T*>(find(name));
    if (!found) throw std::logic_error("The layout has no control " + name);
    return *found;
  }
};

// --- Long work ----------------------------------------------------------------

// How long work runs before the progress dialog opens, in milliseconds.
inline constexpr int kProgressDelayMs = 500;

struct WorkProgress {
  int total = 0;             // the number of steps, for a bar; 0: no bar, the text alone
  bool cancellable = false;  // a Cancel button
};

// A handler's long work on the user-interface thread, for as long as the
// object lives: the busy cursor shows, input given to the main window is
// discarded (also what arrived before the object goes), and no other handler
// runs. Once the work has run for the progress delay, a modal progress
// dialog shows the latest report; it closes when the object goes.
class Work {
 public:
  virtual ~Work() = default;
  // How far the work has come: `text` for the dialog and `done` of the
  // total for its bar. Lets the dialog answer the user now and then.
  virtual void report(const std::string& text, int done) = 0;
  // True once the user has pressed Cancel: the work stops at its next step.
  virtual bool cancelled() const = 0;
};

// --- Application --------------------------------------------------------------

using Handler = std::function<void(Control& sender)>;
using HandlerTable = std::map<std::string, Handler>;

class Application {
 public:
  virtual ~Application() = default;
  // The application's title: it heads the message boxes.
  virtual std::string title() const = 0;
  virtual int screen_width() const = 0;
  // The pixels per inch the system sizes its own texts for, in the units
  // the toolkit lays windows out in: 96 where the toolkit itself already
  // scales those units to the screen's resolution (Qt).
  virtual int pixels_per_inch() const = 0;
  // A modal message box with an OK button.
  virtual void show_message(const std::string& text) = 0;
  // A modal question with a Yes and a No button: true for Yes. No is the
  // default, and where the system lets the question be closed otherwise
  // (Escape, the close box), that answers No.
  virtual bool ask(const std::string& question) = 0;
  // The system's modal dialog for choosing a folder, headed by `prompt` and
  // opened at the current folder: the full path of the folder the user
  // chose, or none when the user cancelled. The current folder stays.
  virtual std::optional<std::string> choose_folder(const std::string& prompt) = 0;
  // The error box for an error that escaped a handler.
  virtual void show_error(const std::string& text) = 0;
  // Builds the form from its layout, binds the events to the handlers,
  // hands the form to `loaded` so that the window can take hold of its
  // controls, and then runs the Create handler, before the form is shown.
  // An error that escapes any handler is shown in the error box and the
  // program goes on.
  virtual std::unique_ptr<Form> create_form(const FormSpec& layout, const HandlerTable& handlers,
                                            const std::function<void(Form&)>& loaded) = 0;
  // Starts long work (see Work).
  virtual std::unique_ptr<Work> begin_work(const WorkProgress& progress) = 0;
  // The application icon, as the lines of an XPM image.
  virtual void set_icon(const char* const* xpm) = 0;
  // Shows the form and dispatches events until it is closed; the exit code.
  virtual int run(Form& main_form) = 0;
};

// The application title that an executable's file name gives: the name
// without its folder, cut before its first dot, its first character in
// upper case and every other in lower case (a to z).
std::string title_from_executable(const std::string& executable_path);

// The platform's application object; `argv0` names the executable. The
// command line is not read. Where the system gives the program no display
// to show windows on (no X or Wayland display reached, as over SSH or on a
// console), it prints `without_display` as one line on standard error and
// ends the process with status 1, before anything else is printed.
std::unique_ptr<Application> create_application(const char* argv0, const char* without_display);

}  // namespace sembrix::toolkit
