// The Win32 backend's own parts, shared by its files (the controls, the
// dialogs, long work, the form and its window procedure, the application);
// nothing outside platform/toolkit/win32/ includes this header. The core
// (application_core.h, form_core.h) decides; these parts make the windows
// and turn each system message into one call of the core.
#pragma once

#include "platform/win32/windows_api.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/application_core.h"
#include "platform/toolkit/form_core.h"
#include "platform/toolkit/win32/win32_toolkit.h"

namespace sembrix::win32 {

// The parts speak the core's language throughout.
using namespace sembrix::toolkit;

inline constexpr wchar_t kFormClass[] = L"SembrixForm";
inline constexpr wchar_t kProgressClass[] = L"SembrixProgress";

// --- What the parts share -------------------------------------------------------

// A message of the user's: a key, or the mouse in or on a window.
bool is_input(UINT message);
bool is_window_or_child(HWND window, HWND top);
std::wstring window_text(HWND window);
// A font of a layout at a size in points as the layout sees it, drawn from
// outlines (win32_controls.cpp).
HFONT make_font(const FontSpec& face, int points);

// --- Controls (win32_controls.cpp) ------------------------------------------------

// What this backend keeps of every control beside the core's state: its
// window (none for the file-open dialog), its own font, if it has one, and
// the id its notifications come with.
struct Win32State : ControlState {
  using ControlState::ControlState;
  HWND hwnd = nullptr;
  HFONT own_font = nullptr;
  int id = 0;
};

inline Win32State& win32_state(FormCore::Entry& entry) { return static_cast<Win32State&>(*entry.state); }

// The origin of a control's layout parent (the form, or a group box) in
// the form's client area.
inline POINT parent_origin(const FormCore& core, const std::string& parent) {
  if (parent.empty()) return {0, 0};
  const Bounds& edges = core.parent_state(parent).edges;
  return {edges.left, edges.top};
}

template <class Interface>
class Win32Control : public ControlBase<Interface, Win32State> {
 public:
  using ControlBase<Interface, Win32State>::ControlBase;
  bool enabled() const override { return hwnd() && IsWindowEnabled(hwnd()); }
  void set_enabled(bool enabled) override {
    if (hwnd()) EnableWindow(hwnd(), enabled ? TRUE : FALSE);
  }
  // Against the layout parent, as the layout gives it.
  Bounds bounds() const override {
    if (!hwnd()) return {};
    RECT r{};
    GetWindowRect(hwnd(), &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd()), reinterpret_cast<POINT*>(&r), 2);
    const POINT origin = parent_origin(this->core_, this->state_.layout.parent);
    return {r.left - origin.x, r.top - origin.y, r.right - r.left, r.bottom - r.top};
  }

 protected:
  HWND hwnd() const { return this->state_.hwnd; }
};

// The control of the layout's kind (the file-open dialog: make_open_dialog,
// win32_dialogs.cpp), its window not made yet.
std::unique_ptr<toolkit::Control> make_control(const FormCore& form, Win32State state);
std::unique_ptr<toolkit::Control> make_open_dialog(const FormCore& form, Win32State state);
// Makes the control's window, a child of the form's, in the style of its kind.
void create_window(HWND form, FormCore::Entry& entry);
// A label shows its text as the core fits it to its font and place (any
// other control: nothing).
void refit(toolkit::Control& control);
// A list's change of its selection that the system tells of is the user's
// (ChangeOrigin).
bool users_change(toolkit::Control& list);

// --- The form (win32_form.cpp) ------------------------------------------------------

class Win32Application;

class Win32Form final : public CoreForm {
 public:
  Win32Form(Win32Application& app, const FormSpec& layout);
  ~Win32Form() override;

  Bounds bounds() const override {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  bool enabled() const override { return IsWindowEnabled(hwnd_); }
  void set_enabled(bool enabled) override { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }
  std::string caption() const override { return narrow(window_text(hwnd_)); }
  void set_caption(const std::string& caption) override { SetWindowTextW(hwnd_, widen(caption).c_str()); }
  Extent frame_size() const override;

  HWND hwnd() const { return hwnd_; }
  HFONT form_font() const { return font_; }
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void restyle() override {
    apply_fonts();
    apply_geometry();
  }
  // The close box's close: the window hides, and the main form's ends the
  // message loop.
  void close_window() override { SendMessageW(hwnd_, WM_CLOSE, 0, 0); }
  void create_windows();
  void apply_fonts();
  void apply_geometry();
  void command(HWND control, int code);

  Win32Application& win32_app_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  HWND focus_ = nullptr;  // the control that had the focus when the form was left
};

LRESULT CALLBACK form_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// A message of the user's to a form that takes no input now (takes_input).
bool input_refused(const MSG& message);

// --- Long work (win32_work.cpp) -----------------------------------------------------

LRESULT CALLBACK progress_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
std::unique_ptr<toolkit::Work> make_work(HandlerRunner& runner, HWND main_window, HFONT font, const std::wstring& title,
                                         const WorkProgress& progress, std::chrono::milliseconds delay);

// --- The application (win32_toolkit.cpp) ------------------------------------------

class Win32Application final : public ApplicationCore {
 public:
  explicit Win32Application(const Options& options);
  ~Win32Application() override;

  void show_message(const std::string& text) override { box(text, MB_OK); }
  // MB_DEFBUTTON2: Enter answers No, as Escape does; a Yes is chosen.
  bool ask(const std::string& question) override {
    return box(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  }
  void show_error(const std::string& text) override { box(text, MB_OK | MB_ICONERROR); }
  std::optional<std::string> choose_folder(const std::string& prompt) override;  // win32_dialogs.cpp
  void set_icon(const char* const* xpm) override;

  HWND main_hwnd() const;
  void added(Win32Form* form);
  void removed(Win32Form* form);
  Win32Form* form_of(HWND window) const;

 private:
  std::unique_ptr<CoreForm> make_form(const FormSpec& layout) override;
  std::unique_ptr<toolkit::Work> start_work(const WorkProgress& progress, std::chrono::milliseconds delay) override;
  int show_and_run(toolkit::Form& main_form) override;
  std::optional<int> system_screen_width() const override;
  std::optional<int> system_pixels_per_inch() const override;
  std::optional<Bounds> system_work_area(Position at) const override;
  void apply_icon(HWND window);
  int box(const std::string& text, UINT type);

  HICON icon_ = nullptr;
  HICON own_icon_ = nullptr;  // made from a picture, not loaded
  std::vector<Win32Form*> forms_;
};

// The one application object of the process, while it lives; else nullptr.
Win32Application* the_application();

}  // namespace sembrix::win32
