#include "platform/toolkit/application_core.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sembrix::toolkit {
namespace {

// A backend with no system behind it: it tells what the test gives it of
// the screen, and records what the core asks of it.
class StandIn final : public ApplicationCore {
 public:
  explicit StandIn(const ScreenOptions& options) : ApplicationCore(options, "Stand-in") {}

  void show_message(const std::string&) override {}
  bool ask(const std::string&) override { return false; }
  std::optional<std::string> choose_folder(const std::string&) override { return std::nullopt; }
  void show_error(const std::string& text) override { steps.push_back("error: " + text); }
  void set_icon(const char* const*) override {}

  std::optional<int> screen_width_told, pixels_per_inch_told;
  std::optional<Bounds> work_area_told;
  mutable std::vector<Position> work_area_asked_at;
  std::vector<std::string> steps;
  Extent frame{10, 30};

 private:
  class StandInForm final : public CoreForm {
   public:
    StandInForm(StandIn& app, const FormSpec& layout) : CoreForm(app, layout), app_(app) {}
    Bounds bounds() const override { return {}; }
    bool enabled() const override { return true; }
    void set_enabled(bool) override {}
    std::string caption() const override { return {}; }
    void set_caption(const std::string&) override {}
    Extent frame_size() const override { return app_.frame; }

   private:
    void restyle() override { app_.steps.push_back("restyle"); }
    void close_window() override { app_.steps.push_back("close"); }
    void connect_events() override { app_.steps.push_back("connect"); }
    StandIn& app_;
  };

  std::unique_ptr<CoreForm> make_form(const FormSpec& layout) override {
    return std::make_unique<StandInForm>(*this, layout);
  }
  std::unique_ptr<Work> start_work(const WorkProgress&, std::chrono::milliseconds delay) override {
    steps.push_back("work after " + std::to_string(delay.count()) + " ms");
    return nullptr;
  }
  int show_and_run(Form&) override {
    steps.push_back("run");
    return 0;
  }
  std::optional<int> system_screen_width() const override { return screen_width_told; }
  std::optional<int> system_pixels_per_inch() const override { return pixels_per_inch_told; }
  std::optional<Bounds> system_work_area(Position at) const override {
    work_area_asked_at.push_back(at);
    return work_area_told;
  }
};

// What tests set stands in for what the system tells, and where neither
// knows a screen: the design's width and resolution, and a work area from
// the layout's corner larger than any screen.
TEST(ApplicationCore, TheScreenIsTheOneTestsSetElseTheSystemsElseOneFallback) {
  struct Case {
    const char* what;
    bool set_by_test, told_by_system;
    int width, pixels_per_inch;
    Bounds work_area;
  };
  const Case cases[] = {
      {"no screen known", false, false, 800, 96, {166, 151, kNoScreenKnown, kNoScreenKnown}},
      {"the system's", false, true, 1920, 144, {0, 0, 1920, 1040}},
      {"the test's before the system's", true, true, 640, 120, {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenOptions options;
    if (c.set_by_test) {
      options = four_by_three_screen(640);
      options.pixels_per_inch = 120;
    }
    StandIn app(options);
    if (c.told_by_system) {
      app.screen_width_told = 1920;
      app.pixels_per_inch_told = 144;
      app.work_area_told = Bounds{0, 0, 1920, 1040};
    }
    FormSpec layout;
    layout.left = 166;
    layout.top = 151;
    std::unique_ptr<Form> form = app.create_form(layout, {}, nullptr);
    EXPECT_EQ(app.screen_width(), c.width);
    EXPECT_EQ(app.pixels_per_inch(), c.pixels_per_inch);
    EXPECT_EQ(form->work_area(), c.work_area);
    const std::vector<Position> asked = c.set_by_test ? std::vector<Position>{} : std::vector<Position>{{166, 151}};
    EXPECT_EQ(app.work_area_asked_at, asked);
  }
}

// create_form binds the events before the window takes hold of the form,
// and runs Create last; the first form is the main one while it lives; a
// main form closed before it runs is not shown; long work takes the
// progress delay that tests set, else the program's.
TEST(ApplicationCore, MakesBindsHandsOverAndCreatesAFormAndRunsTheMainOne) {
  ScreenOptions options;
  options.progress_delay_ms = 7;
  StandIn app(options);
  FormSpec layout;
  layout.events = {{EventKind::Create, "FormCreate"}};
  const HandlerTable handlers = {{"FormCreate", [&](Control&) { app.steps.push_back("Create"); }}};
  std::unique_ptr<Form> main = app.create_form(layout, handlers, [&](Form&) { app.steps.push_back("loaded"); });
  std::unique_ptr<Form> second = app.create_form(FormSpec{}, {}, nullptr);
  EXPECT_EQ(app.main_form(), main.get());
  EXPECT_EQ(app.steps, (std::vector<std::string>{"connect", "loaded", "Create", "connect"}));

  app.steps.clear();
  app.begin_work({});
  EXPECT_EQ(app.run(*main), 0);
  main->close();
  main->close();
  EXPECT_EQ(app.run(*main), 0);
  EXPECT_EQ(app.steps, (std::vector<std::string>{"work after 7 ms", "run", "close"}));
  EXPECT_EQ(StandIn(ScreenOptions{}).begin_work({}), nullptr);

  main.reset();
  EXPECT_EQ(app.main_form(), nullptr);
}

// A frame larger than the one the scale counted (a window manager's, known
// once the window shows) scales the window down just as far as it takes to
// stand whole in the work area; a frame that still fits changes nothing.
TEST(ApplicationCore, AFrameLargerThanCountedShrinksTheWindowToTheWorkArea) {
  StandIn app(ScreenOptions{});
  app.work_area_told = Bounds{0, 0, 3440, 1400};
  FormSpec layout;
  layout.client_width = 620;
  layout.client_height = 331;
  std::unique_ptr<Form> form = app.create_form(layout, {}, nullptr);
  auto* core_form = static_cast<CoreForm*>(form.get());
  const int scale = screen_scale(3440, 96, 620, 331, app.frame, form->work_area());
  form->scale_by(scale, kDesignScreenWidth);
  ASSERT_LE(form->client_height() + app.frame.height, 1400);
  EXPECT_GT(form->client_height() + 60, 1400);  // the height is what limits it
  app.steps.clear();
  EXPECT_FALSE(core_form->shrink_to_work_area());
  EXPECT_TRUE(app.steps.empty());

  app.frame = {16, 70};
  EXPECT_TRUE(core_form->shrink_to_work_area());
  EXPECT_EQ(app.steps, std::vector<std::string>{"restyle"});
  EXPECT_LE(form->client_height() + 70, 1400);
  EXPECT_LE(form->client_width() + 16, 3440);
  EXPECT_GT(form->client_height() + 70, 1400 - 10);  // not smaller than it takes
  EXPECT_FALSE(core_form->shrink_to_work_area());
}

TEST(ApplicationCore, ScalingRestylesOnlyWhenTheRatioChangesSomething) {
  StandIn app(ScreenOptions{});
  FormSpec layout;
  layout.client_width = 620;
  layout.client_height = 331;
  std::unique_ptr<Form> form = app.create_form(layout, {}, nullptr);
  app.steps.clear();
  form->scale_by(800, 800);
  EXPECT_TRUE(app.steps.empty());
  form->scale_by(1024, 800);
  EXPECT_EQ(app.steps, std::vector<std::string>{"restyle"});
  EXPECT_EQ(form->client_width(), 794);
}

// One press cancels; a dialog without Cancel takes none (its close box
// and Escape do nothing); the bar stands within its steps.
TEST(ProgressState, TheFirstPressOfCancelCancelsAndNoOtherDoesAnything) {
  ProgressState cancellable({10, true});
  EXPECT_FALSE(cancellable.cancelled());
  EXPECT_TRUE(cancellable.press_cancel());
  EXPECT_TRUE(cancellable.cancelled());
  EXPECT_FALSE(cancellable.press_cancel());
  EXPECT_TRUE(cancellable.cancelled());

  ProgressState without({0, false});
  EXPECT_FALSE(without.press_cancel());
  EXPECT_FALSE(without.cancelled());
  EXPECT_FALSE(without.has_bar());

  for (const auto& [done, at] : {std::pair{-3, 0}, {4, 4}, {12, 10}})
    EXPECT_EQ(cancellable.bar_position(done), at) << done;
}

TEST(ButtonKey, EnterAndTheKeypadsEnterPressOncePerPressAndOnlyAnEnabledButton) {
  struct Case {
    ButtonKey key;
    bool repeat, enabled;
    ButtonKeyAction action;
  };
  const Case cases[] = {
      {ButtonKey::Enter, false, true, ButtonKeyAction::Press},
      {ButtonKey::KeypadEnter, false, true, ButtonKeyAction::Press},
      {ButtonKey::Enter, true, true, ButtonKeyAction::Ignore},
      {ButtonKey::KeypadEnter, false, false, ButtonKeyAction::Ignore},
      {ButtonKey::Other, false, true, ButtonKeyAction::System},
  };
  for (const Case& c : cases)
    EXPECT_EQ(button_key(c.key, c.repeat, c.enabled), c.action)
        << static_cast<int>(c.key) << " repeat " << c.repeat << " enabled " << c.enabled;
}

}  // namespace
}  // namespace sembrix::toolkit
