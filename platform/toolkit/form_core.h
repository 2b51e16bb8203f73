// What a form is apart from the widgets that show it: its controls' layout
// and their place and font size as scaled to the screen, the handlers bound
// to their events, the order the tab key goes in, and the running of
// handlers. A backend keeps one FormCore for each form; it creates the
// widgets, applies the geometry and the fonts that the core holds, and
// turns its system's notifications into calls of the bound handlers.
#pragma once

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
      : layout_(layout), client_width_(layout.client_width), client_height_(layout.client_height),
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

 private:
  FormSpec layout_;
  int client_width_;
  int client_height_;
  int points_;
  std::vector<Entry> controls_;
};

template <class Interface, class State>
int ControlBase<Interface, State>::font_points() const {
  return state_.own_points ? *state_.own_points : core_.points();
}

// Runs the handlers of an application: an error that escapes one is shown
// in the error box, and the program goes on; while one handler is at long
// work, no other runs.
class HandlerRunner {
 public:
  explicit HandlerRunner(Application& app) : app_(app) {}
  void run(const Handler& handler, Control& sender);
  bool working() const { return working_ > 0; }

  // Long work under way for as long as the object lives.
  class Working {
   public:
    explicit Working(HandlerRunner& runner) : runner_(runner) { ++runner_.working_; }
    ~Working() { --runner_.working_; }
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;

   private:
    HandlerRunner& runner_;
  };

 private:
  Application& app_;
  int working_ = 0;
};

}  // namespace sembrix::toolkit
