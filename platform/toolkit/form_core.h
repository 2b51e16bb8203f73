// What a form is apart from the widgets that show it: its controls' layout
// and their place and font size as scaled to the screen, the handlers bound
// to their events, the order the tab key goes in, and the running of
// handlers. A backend keeps one FormCore for each form; it creates the
// widgets, applies the geometry and the fonts that the core holds, and
// turns its system's notifications into calls of the bound handlers.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/scaling.h"
#include "platform/toolkit/toolkit.h"

namespace sembrix::toolkit {

// What the core keeps of every control.
struct ControlState {
  explicit ControlState(const ControlSpec& described)
      : layout(described), edges{described.left, described.top, described.width, described.height} {
    if (described.font) own_points = described.font->points;
  }
  ControlSpec layout;
  Bounds edges;                   // against its layout parent (the form or a group box), scaled
  std::optional<int> own_points;  // only for a control with a font of its own, scaled
  // The handlers bound to its events; empty where the layout binds none.
  Handler on_click, on_double_click, on_change;
};

// Reaches the state of any control of a backend, whatever its interface.
class StateHolder {
 public:
  virtual ~StateHolder() = default;
  virtual ControlState& state() = 0;
};

class FormCore;

// The part of every control that the core answers. `State` is the
// backend's state: ControlState and what the backend adds to it.
template <class Interface, class State = ControlState>
class ControlBase : public Interface, public StateHolder {
 public:
  ControlBase(const FormCore& form, State state) : core_(form), state_(std::move(state)) {}
  std::string name() const override { return state_.layout.name; }
  int font_points() const override;
  ControlState& state() override { return state_; }

 protected:
  const FormCore& core_;
  State state_;
};

// What a label answers apart from its widget: its text as the program gave
// it. `Base` is the backend's control over the Label interface; it shows
// the text as the core fits it (fit).
template <class Base>
class LabelBase : public Base {
 public:
  using Base::Base;
  std::string text() const override { return text_; }
  void set_text(const std::string& text) override {
    text_ = text;
    fit();
  }
  // Shows what the core says of the text, in the size it says
  // (FormCore::label_text, label_size): after a new text, and after the
  // form's fonts or geometry changed.
  virtual void fit() = 0;

 protected:
  std::string text_;
};

// The handler bound to the first event of that kind; nullptr where none is
// bound. Throws std::logic_error for a name the table does not have.
const Handler* handler_for(const HandlerTable& handlers, const std::vector<EventBinding>& events, EventKind kind);

class FormCore {
 public:
  struct Entry {
    std::unique_ptr<Control> control;
    ControlState* state;
  };

  explicit FormCore(const FormSpec& layout)
      : layout_(layout),
        client_width_(layout.client_width),
        client_height_(layout.client_height),
        points_(layout.font.points) {}

  const FormSpec& layout() const { return layout_; }
  int client_width() const { return client_width_; }
  int client_height() const { return client_height_; }
  int points() const { return points_; }

  // Takes the control made for the next of the layout's controls; the
  // control must hold its state through StateHolder.
  void add(std::unique_ptr<Control> control);
  std::vector<Entry>& controls() { return controls_; }
  const std::vector<Entry>& controls() const { return controls_; }
  Control* find(const std::string& name) const;
  // The state of the control of that name; throws std::logic_error when the
  // layout has none (a layout that names an unknown parent).
  ControlState& parent_state(const std::string& name) const;
  // The room from the control's left edge to the right edge of its layout
  // parent (the form's client area or the group box), at least 1: what a
  // path label has for its path.
  int room_to_right_edge(const ControlState& control) const;

  // What a label shows of its text, `width_of` measuring a text in the
  // label's font: a path label shows as much of its path as its room holds
  // (shorten_path), and the whole path is then its tooltip, in lines no
  // wider than the form (wrap_path); any other label shows its text whole,
  // without a tooltip.
  struct LabelText {
    std::string shown, tooltip;
  };
  LabelText label_text(const ControlState& label, const std::string& text,
                       const std::function<int(const std::string&)>& width_of) const;

  // Scales the client area, every control's edges against its parent and
  // the font sizes by numerator / denominator; false where the ratio is one
  // and nothing changes.
  bool scale_by(int numerator, int denominator);

  // The window's outer top-left corner: the layout's, or as near it as lets
  // the whole window, its client area and the frame given, stand in the
  // work area (fit_on_screen).
  Position placement(Extent frame, const Bounds& work_area) const;

  // Binds every control's events to the handlers of the table.
  void bind(const HandlerTable& handlers);
  // The form's own Create handler, or nullptr.
  const Handler* create_handler(const HandlerTable& handlers) const {
    return handler_for(handlers, layout_.events, EventKind::Create);
  }

  // The controls the tab key goes through, in order: the form's by their
  // tab order, and a group box's by theirs where the group box stands. The
  // file-open dialog and the controls without a tab order are not in it.
  std::vector<Entry*> tab_chain();

  // The program asked the form to close (Form::close): true the first time
  // only, when the backend is to close it (through HandlerRunner::
  // after_handlers). A main form asked to close before its application runs
  // it is not shown: Application::run returns at once.
  bool ask_close() { return !std::exchange(close_asked_, true); }
  bool close_asked() const { return close_asked_; }

 private:
  FormSpec layout_;
  int client_width_;
  int client_height_;
  int points_;
  std::vector<Entry> controls_;
  bool close_asked_ = false;
};

template <class Interface, class State>
int ControlBase<Interface, State>::font_points() const {
  return state_.own_points ? *state_.own_points : core_.points();
}

// One more in a count for as long as the object lives: the program's
// changes under way, long work under way.
class CountedScope {
 public:
  explicit CountedScope(int& count) : count_(count) { ++count_; }
  ~CountedScope() { --count_; }
  CountedScope(const CountedScope&) = delete;
  CountedScope& operator=(const CountedScope&) = delete;

 private:
  int& count_;
};

// The size of a label that shows a text of the extent `text`, from its size
// `now`: a label that widens to fit its text keeps its left edge and takes
// the text's width (at least 1), and the text's height where the layout
// gives less, so that the descenders show; without text, or not widening,
// it keeps its size.
Extent label_size(const ControlState& label, bool has_text, Extent now, Extent text);

// Whether the focus and the tab key reach a control: one with a tab order,
// and not a group box (the tab key goes into it) nor the file-open dialog.
bool takes_focus(const ControlSpec& layout);

// A key as a focused push button sees it.
enum class ButtonKey { Enter, KeypadEnter, Other };
// What a key pressed on a focused push button does. Enter and the keypad's
// Enter press an enabled button as Space does, once a press (not the
// key's repeats); the system's own keys (Space, Tab) are its own.
enum class ButtonKeyAction {
  Press,   // the button is pressed: its Click runs
  Ignore,  // the key is the button's, and does nothing (a repeat, a disabled button)
  System,  // the key is not the button's: the system handles it
};
ButtonKeyAction button_key(ButtonKey key, bool repeat, bool enabled);

// Whose change a control tells of: the program changes it inside a
// ProgramChange, and a change told then is not the user's, so that the
// control's event runs for the user's changes alone.
class ChangeOrigin {
 public:
  class ProgramChange : CountedScope {
   public:
    explicit ProgramChange(ChangeOrigin& origin) : CountedScope(origin.program_) {}
  };
  bool users() const { return program_ == 0; }

 private:
  int program_ = 0;
};

// A list's current entry (the one that holds the focus): a list that the
// user has not yet moved in has none, also when it takes the focus, until
// a click or a key of the user's; the program's emptying of the list or
// clearing of its current entry makes it so again. The first move by key
// in a list without a current entry selects the first entry alone.
class ListCursor {
 public:
  // The system's current entry as the list answers it: -1 until the user
  // has moved in the list, or where the system's is not one of its entries.
  int current(int system_current, int count) const {
    return user_moved_ && system_current >= 0 && system_current < count ? system_current : -1;
  }
  // A click, a double click or a key of the user's in the list.
  void user_input() { user_moved_ = true; }
  // A key that moves in the list (Down, Up, Home, Page Up): true where it
  // is the first move in a list with entries and no current entry, when
  // the backend selects the first entry alone, makes it current, and tells
  // of a change of the selection where that was not the selection already.
  bool first_move(int count) {
    const bool first = !user_moved_ && count > 0;
    user_moved_ = true;
    return first;
  }
  // The program emptied the list or cleared its current entry.
  void reset() { user_moved_ = false; }
  // The list takes the focus: true where it is then to have no current entry.
  bool focus_leaves_no_current() const { return !user_moved_; }

 private:
  bool user_moved_ = false;
};

// What a progress dialog is apart from its widgets: its parts (a bar where
// the work has a number of steps, Cancel where it can be cancelled) and
// whether the work is cancelled. Pressing Cancel, the close box and Escape
// are one press; the dialog itself only closes when the work ends.
class ProgressState {
 public:
  explicit ProgressState(const WorkProgress& parts) : parts_(parts) {}
  bool has_bar() const { return parts_.total > 0; }
  int total() const { return parts_.total; }
  bool has_cancel() const { return parts_.cancellable; }
  // Where the bar stands for `done` steps: within 0 .. total.
  int bar_position(int done) const { return std::clamp(done, 0, std::max(parts_.total, 0)); }
  // The user pressed Cancel (or closed the dialog): true where that
  // cancels the work, the first press of a dialog with Cancel, when the
  // backend shows Cancel disabled, since a second press does nothing.
  bool press_cancel() {
    if (!parts_.cancellable || cancelled_) return false;
    cancelled_ = true;
    return true;
  }
  bool cancelled() const { return cancelled_; }

 private:
  WorkProgress parts_;
  bool cancelled_ = false;
};

// Runs the handlers of an application: an error that escapes one is shown
// in the error box, and the program goes on; while one handler is at long
// work, no other runs.
class HandlerRunner {
 public:
  explicit HandlerRunner(Application& app) : app_(app) {}
  void run(const Handler& handler, Control& sender);
  bool working() const { return working_ > 0; }

  // Runs `action` at once where no handler runs, else once the outermost
  // handler has returned (or its error was shown): a form that a handler
  // closes goes only when that handler, its long work and its boxes are
  // over, and never under a handler that another one's event started.
  // `owner` names the action for forget().
  void after_handlers(const void* owner, std::function<void()> action);
  // Drops the actions `owner` left waiting: a form that goes first.
  void forget(const void* owner);

  // Long work under way for as long as the object lives.
  class Working : CountedScope {
   public:
    explicit Working(HandlerRunner& runner) : CountedScope(runner.working_) {}
  };

 private:
  struct Deferred {
    const void* owner;
    std::function<void()> action;
  };
  Application& app_;
  int working_ = 0;
  int running_ = 0;  // handlers under way, one inside another's event
  std::vector<Deferred> deferred_;
};

}  // namespace sembrix::toolkit
