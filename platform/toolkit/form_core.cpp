#include "platform/toolkit/form_core.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "platform/toolkit/scaling.h"
#include "platform/toolkit/shorten_path.h"

namespace sembrix::toolkit {

const Handler* handler_for(const HandlerTable& handlers, const std::vector<EventBinding>& events, EventKind kind) {
  for (const EventBinding& binding : events) {
    if (binding.event != kind) continue;
    auto found = handlers.find(binding.handler);
    if (found == handlers.end()) throw std::logic_error("The window has no handler " + binding.handler);
    return &found->second;
  }
  return nullptr;
}

void FormCore::add(std::unique_ptr<Control> control) {
  ControlState* state = &dynamic_cast<StateHolder&>(*control).state();
  controls_.push_back({std::move(control), state});
}

Control* FormCore::find(const std::string& name) const {
  for (const Entry& c : controls_)
    if (c.control->name() == name) return c.control.get();
  return nullptr;
}

ControlState& FormCore::parent_state(const std::string& name) const {
  for (const Entry& c : controls_)
    if (c.state->layout.name == name) return *c.state;
  throw std::logic_error("The layout names an unknown parent " + name);
}

int FormCore::room_to_right_edge(const ControlState& control) const {
  const int parent_width =
      control.layout.parent.empty() ? client_width_ : parent_state(control.layout.parent).edges.width;
  return std::max(1, parent_width - control.edges.left);
}

FormCore::LabelText FormCore::label_text(const ControlState& label, const std::string& text,
                                         const std::function<int(const std::string&)>& width_of) const {
  if (!label.layout.path_ellipsis) return {text, {}};
  LabelText shown{shorten_path(text, room_to_right_edge(label), width_of), {}};
  // The whole path, in lines no wider than the form.
  if (shown.shown != text) shown.tooltip = wrap_path(text, std::max(1, client_width_), width_of);
  return shown;
}

Extent label_size(const ControlState& label, bool has_text, Extent now, Extent text) {
  if (!label.layout.auto_width || !has_text) return now;
  return {std::max(text.width, 1), std::max(now.height, text.height)};
}

bool takes_focus(const ControlSpec& layout) {
  return layout.tab_order >= 0 && layout.kind != ControlKind::GroupBox && layout.kind != ControlKind::OpenDialog;
}

ButtonKeyAction button_key(ButtonKey key, bool repeat, bool enabled) {
  if (key == ButtonKey::Other) return ButtonKeyAction::System;
  return repeat || !enabled ? ButtonKeyAction::Ignore : ButtonKeyAction::Press;
}

bool FormCore::scale_by(int numerator, int denominator) {
  if (numerator == denominator) return false;
  client_width_ = scale_length(client_width_, numerator, denominator);
  client_height_ = scale_length(client_height_, numerator, denominator);
  points_ = scale_length(points_, numerator, denominator);
  for (Entry& c : controls_) {
    c.state->edges = scale_edges(c.state->edges, numerator, denominator);
    if (c.state->own_points) c.state->own_points = scale_length(*c.state->own_points, numerator, denominator);
  }
  return true;
}

Position FormCore::placement(Extent frame, const Bounds& work_area) const {
  return fit_on_screen(layout_.left, layout_.top, client_width_ + frame.width, client_height_ + frame.height,
                       work_area);
}

void FormCore::bind(const HandlerTable& handlers) {
  for (Entry& c : controls_) {
    ControlState& s = *c.state;
    if (const Handler* h = handler_for(handlers, s.layout.events, EventKind::Click)) s.on_click = *h;
    if (const Handler* h = handler_for(handlers, s.layout.events, EventKind::DoubleClick)) s.on_double_click = *h;
    if (const Handler* h = handler_for(handlers, s.layout.events, EventKind::Change)) s.on_change = *h;
  }
}

std::vector<FormCore::Entry*> FormCore::tab_chain() {
  auto in_order = [this](const std::string& parent) {
    std::vector<Entry*> found;
    for (Entry& c : controls_) {
      const ControlSpec& layout = c.state->layout;
      if (layout.kind != ControlKind::OpenDialog && layout.parent == parent && layout.tab_order >= 0)
        found.push_back(&c);
    }
    std::stable_sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) {
      return a->state->layout.tab_order < b->state->layout.tab_order;
    });
    return found;
  };
  std::vector<Entry*> chain;
  std::function<void(const std::string&)> walk = [&](const std::string& parent) {
    for (Entry* e : in_order(parent)) {
      if (e->state->layout.kind == ControlKind::GroupBox) walk(e->state->layout.name);
      else chain.push_back(e);
    }
  };
  walk("");
  return chain;
}

void HandlerRunner::run(const Handler& handler, Control& sender) {
  if (!handler || working()) return;
  ++running_;
  try {
    handler(sender);
  } catch (const std::exception& error) {
    app_.show_error(error.what());
  } catch (...) {
    app_.show_error("An unknown error occurred.");
  }
  if (--running_ > 0) return;
  // What the handlers left waiting, in the order it was asked for; an
  // action may leave more.
  while (!deferred_.empty()) {
    const std::function<void()> action = std::move(deferred_.front().action);
    deferred_.erase(deferred_.begin());
    action();
  }
}

void HandlerRunner::after_handlers(const void* owner, std::function<void()> action) {
  if (running_ == 0) {
    action();
    return;
  }
  deferred_.push_back({owner, std::move(action)});
}

void HandlerRunner::forget(const void* owner) {
  deferred_.erase(
      std::remove_if(deferred_.begin(), deferred_.end(), [owner](const Deferred& d) { return d.owner == owner; }),
      deferred_.end());
}

}  // namespace sembrix::toolkit
