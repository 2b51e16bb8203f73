#include "platform/toolkit/form_core.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace sembrix::toolkit {
namespace {

// A control with no widget behind it: its place is the core's.
class Plain final : public ControlBase<Label> {
 public:
  using ControlBase::ControlBase;
  Bounds bounds() const override { return state_.edges; }
  bool enabled() const override { return true; }
  void set_enabled(bool) override {}
  std::string text() const override { return {}; }
  void set_text(const std::string&) override {}
};

ControlSpec laid_out(ControlKind kind, const std::string& name, int tab_order, const std::string& parent = {}) {
  ControlSpec c;
  c.kind = kind;
  c.name = name;
  c.tab_order = tab_order;
  c.parent = parent;
  return c;
}

struct Built {
  explicit Built(const FormSpec& layout) : core(layout) {
    for (const ControlSpec& c : layout.controls) core.add(std::make_unique<Plain>(core, ControlState(c)));
  }
  Control& at(const std::string& name) {
    Control* found = core.find(name);
    if (!found) throw std::logic_error("no control " + name);
    return *found;
  }
  FormCore core;
};

TEST(FormCore, ScalesTheClientAreaTheEdgesAndTheFonts) {
  FormSpec layout;
  layout.client_width = 620;
  layout.client_height = 331;
  layout.font.points = 10;
  ControlSpec list = laid_out(ControlKind::ListBox, "list", 0);
  list.left = 16, list.top = 80, list.width = 449, list.height = 225;
  ControlSpec notice = laid_out(ControlKind::Label, "notice", -1);
  notice.left = 50, notice.top = 50, notice.width = 11, notice.height = 11;
  notice.font = FontSpec{"Small", FontFallback::SansSerif, 8};
  layout.controls = {list, notice};
  Built form(layout);

  EXPECT_FALSE(form.core.scale_by(800, 800));
  EXPECT_EQ(form.core.client_width(), 620);

  ASSERT_TRUE(form.core.scale_by(1024, 800));
  EXPECT_EQ(form.core.client_width(), 794);
  EXPECT_EQ(form.core.client_height(), 424);
  EXPECT_EQ(form.at("list").bounds(), (Bounds{20, 102, 575, 288}));
  EXPECT_EQ(form.at("list").font_points(), 13);    // the form's, scaled
  EXPECT_EQ(form.at("notice").font_points(), 10);  // its own 8, scaled
  // The edges are scaled, not the size: 50..61 at 9/8 is 56..69.
  ASSERT_TRUE(form.core.scale_by(800, 1024));
  ASSERT_TRUE(form.core.scale_by(900, 800));
  EXPECT_EQ(form.at("notice").bounds(), (Bounds{56, 56, 13, 13}));
}

TEST(FormCore, TheTabChainFollowsTheTabOrderAndGoesIntoAGroupBoxWhereItStands) {
  FormSpec layout;
  layout.controls = {
      laid_out(ControlKind::Button, "last", 9),
      laid_out(ControlKind::Label, "caption", -1),
      laid_out(ControlKind::GroupBox, "group", 2),
      laid_out(ControlKind::Button, "in group second", 1, "group"),
      laid_out(ControlKind::Button, "in group first", 0, "group"),
      laid_out(ControlKind::EditBox, "first", 0),
      laid_out(ControlKind::OpenDialog, "dialog", 1),
      laid_out(ControlKind::Button, "tied with the group, later in the layout", 2),
      laid_out(ControlKind::ListBox, "second", 1),
  };
  Built form(layout);
  std::vector<std::string> names;
  for (FormCore::Entry* e : form.core.tab_chain()) names.push_back(e->state->layout.name);
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "in group first", "in group second",
                                             "tied with the group, later in the layout", "last"}));
}

TEST(FormCore, BindsEveryEventToItsHandlerByName) {
  FormSpec layout;
  layout.events = {{EventKind::Create, "created"}};
  ControlSpec list = laid_out(ControlKind::ListBox, "list", 0);
  list.events = {{EventKind::Click, "picked"}, {EventKind::DoubleClick, "opened"}, {EventKind::Click, "unused"}};
  ControlSpec edit = laid_out(ControlKind::EditBox, "edit", 1);
  edit.events = {{EventKind::Change, "changed"}};
  layout.controls = {list, edit, laid_out(ControlKind::Button, "unbound", 2)};
  Built form(layout);

  std::vector<std::string> ran;
  HandlerTable handlers;
  for (const char* name : {"created", "picked", "opened", "changed", "unused"})
    handlers[name] = [&ran, name](Control& sender) { ran.push_back(std::string(name) + " " + sender.name()); };
  form.core.bind(handlers);
  std::vector<FormCore::Entry>& controls = form.core.controls();
  ControlState& l = *controls[0].state;
  ControlState& e = *controls[1].state;
  ControlState& b = *controls[2].state;
  l.on_click(*controls[0].control);
  l.on_double_click(*controls[0].control);
  e.on_change(*controls[1].control);
  EXPECT_EQ(ran, (std::vector<std::string>{"picked list", "opened list", "changed edit"}));  // the first Click binding
  EXPECT_FALSE(l.on_change);
  EXPECT_FALSE(e.on_click);
  EXPECT_FALSE(b.on_click || b.on_double_click || b.on_change);
  ASSERT_NE(form.core.create_handler(handlers), nullptr);
  EXPECT_EQ(form.core.create_handler(handlers), &handlers["created"]);

  handlers.erase("changed");
  try {
    form.core.bind(handlers);
    FAIL() << "bound a handler the table does not have";
  } catch (const std::logic_error& error) {
    EXPECT_EQ(std::string(error.what()), "The window has no handler changed");
  }
  EXPECT_EQ(handler_for(handlers, {}, EventKind::Click), nullptr);
}

TEST(FormCore, ThePathRoomRunsToTheParentsRightEdge) {
  FormSpec layout;
  layout.client_width = 620;
  ControlSpec group = laid_out(ControlKind::GroupBox, "group", -1);
  group.left = 16, group.width = 449;
  ControlSpec on_form = laid_out(ControlKind::Label, "on form", -1);
  on_form.left = 100;
  ControlSpec in_group = laid_out(ControlKind::Label, "in group", -1, "group");
  in_group.left = 8;  // against the group box's corner
  ControlSpec past_the_edge = laid_out(ControlKind::Label, "past the edge", -1, "group");
  past_the_edge.left = 500;
  ControlSpec orphan = laid_out(ControlKind::Label, "orphan", -1, "nowhere");
  layout.controls = {group, on_form, in_group, past_the_edge, orphan};
  Built form(layout);
  auto room = [&](std::size_t i) { return form.core.room_to_right_edge(*form.core.controls()[i].state); };
  EXPECT_EQ(room(1), 520);
  EXPECT_EQ(room(2), 441);
  EXPECT_EQ(room(3), 1);                    // never less
  EXPECT_THROW(room(4), std::logic_error);  // a layout that names an unknown parent
  ASSERT_TRUE(form.core.scale_by(1024, 800));
  EXPECT_EQ(room(2), 575 - 10);  // the scaled group box and edge
}

// The application as far as the runner sees it: the error box.
class ErrorBox final : public Application {
 public:
  std::vector<std::string> shown;
  std::string title() const override { return "Test"; }
  int screen_width() const override { return 800; }
  int pixels_per_inch() const override { return 96; }
  void show_message(const std::string&) override {}
  bool ask(const std::string&) override { return false; }
  std::optional<std::string> choose_folder(const std::string&) override { return std::nullopt; }
  void show_error(const std::string& text) override { shown.push_back(text); }
  std::unique_ptr<Form> create_form(const FormSpec&, const HandlerTable&, const std::function<void(Form&)>&) override {
    return nullptr;
  }
  std::unique_ptr<Work> begin_work(const WorkProgress&) override { return nullptr; }
  void set_icon(const char* const*) override {}
  int run(Form&) override { return 0; }
};

TEST(HandlerRunner, ShowsAnEscapedErrorAndRunsNothingDuringLongWork) {
  ErrorBox app;
  HandlerRunner runner(app);
  FormSpec layout;
  layout.controls = {laid_out(ControlKind::Button, "button", 0)};
  Built form(layout);
  Control& sender = form.at("button");

  int runs = 0;
  runner.run([&](Control& c) { runs += c.name() == "button"; }, sender);
  EXPECT_EQ(runs, 1);
  runner.run([](Control&) { throw std::runtime_error("The file is locked."); }, sender);
  runner.run([](Control&) { throw 42; }, sender);
  EXPECT_EQ(app.shown, (std::vector<std::string>{"The file is locked.", "An unknown error occurred."}));
  runner.run(Handler(), sender);  // none bound: nothing
  {
    HandlerRunner::Working working(runner);
    EXPECT_TRUE(runner.working());
    runner.run([&](Control&) { ++runs; }, sender);
    EXPECT_EQ(runs, 1);
  }
  EXPECT_FALSE(runner.working());
  runner.run([&](Control&) { ++runs; }, sender);
  EXPECT_EQ(runs, 2);
}

// A form's close, asked from a handler, waits until the outermost handler
// has returned, also where that one failed; asked from no handler, it comes
// at once; a form that goes first takes its close with it.
TEST(HandlerRunner, RunsWhatAHandlerLeftOnceTheOutermostHandlerHasReturned) {
  ErrorBox app;
  HandlerRunner runner(app);
  FormSpec layout;
  layout.controls = {laid_out(ControlKind::Button, "button", 0)};
  Built form(layout);
  Control& sender = form.at("button");
  std::vector<std::string> ran;
  const int owner = 0, gone = 0;

  runner.after_handlers(&owner, [&] { ran.push_back("at once"); });
  EXPECT_EQ(ran, (std::vector<std::string>{"at once"}));
  ran.clear();

  runner.run(
      [&](Control& c) {
        runner.after_handlers(&owner, [&] { ran.push_back("closed"); });
        runner.after_handlers(&gone, [&] { ran.push_back("by a form gone"); });
        runner.forget(&gone);
        // An event the handler raised runs a handler inside it.
        runner.run([&](Control&) { ran.push_back("inner"); }, c);
        ran.push_back("outer ends");
        throw std::runtime_error("failed after the close");
      },
      sender);
  EXPECT_EQ(ran, (std::vector<std::string>{"inner", "outer ends", "closed"}));
  EXPECT_EQ(app.shown, (std::vector<std::string>{"failed after the close"}));
}

}  // namespace
}  // namespace sembrix::toolkit
