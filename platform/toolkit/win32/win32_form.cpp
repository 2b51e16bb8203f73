// The form: its window and its controls' windows, their fonts and places,
// its window procedure, and the delivery of the user's input to it.
#include "platform/toolkit/win32/win32_backend.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace sembrix::win32 {

using toolkit::ControlKind;

namespace {

constexpr int kFirstControlId = 100;

// Not clipping its children: a group box draws only its frame and caption,
// and the form's background must show inside it.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

// The push button of the form behind a window, if it is one.
FormCore::Entry* button_of(FormCore& core, HWND window) {
  for (auto& c : core.controls())
    if (win32_state(c).hwnd == window && c.state->layout.kind == ControlKind::Button) return &c;
  return nullptr;
}

}  // namespace

Win32Form::Win32Form(Win32Application& app, const FormSpec& layout) : CoreForm(app, layout), win32_app_(app) {
  RECT frame{0, 0, core_.client_width(), core_.client_height()};
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  hwnd_ = CreateWindowExW(kFormExStyle, kFormClass, widen(layout.caption).c_str(), kFormStyle, layout.left, layout.top,
                          frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                          GetModuleHandleW(nullptr), this);
  if (!hwnd_) throw std::runtime_error("The window could not be created");
  // A dialog border: the system menu keeps Move and Close only.
  if (HMENU menu = GetSystemMenu(hwnd_, FALSE)) {
    for (UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) DeleteMenu(menu, command, MF_BYCOMMAND);
  }
  for (const ControlSpec& control : layout.controls) {
    Win32State state(control);
    state.id = kFirstControlId + static_cast<int>(core_.controls().size());
    core_.add(make_control(core_, std::move(state)));
  }
  create_windows();
  apply_fonts();
  apply_geometry();
  win32_app_.added(this);
}

Win32Form::~Win32Form() {
  win32_app_.removed(this);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
  for (auto& c : core_.controls())
    if (win32_state(c).own_font) DeleteObject(win32_state(c).own_font);
  if (font_) DeleteObject(font_);
}

// All controls are children of the form itself, a group box's controls
// placed against the group box's corner, so that their notifications reach
// the form. The windows are made in the core's tab chain (the tab key
// follows the order of the windows); the controls that the tab key passes
// over come after them, the group boxes last, so that a group box lies below
// its controls and does not hide them.
void Win32Form::create_windows() {
  using Entry = FormCore::Entry;
  std::vector<Entry*> order = core_.tab_chain();
  for (auto& c : core_.controls()) {
    const ControlKind kind = c.state->layout.kind;
    if (kind == ControlKind::OpenDialog || kind == ControlKind::GroupBox) continue;
    if (std::find(order.begin(), order.end(), &c) == order.end()) order.push_back(&c);
  }
  for (auto& c : core_.controls())
    if (c.state->layout.kind == ControlKind::GroupBox) order.push_back(&c);

  for (Entry* e : order) create_window(hwnd_, *e);
}

void Win32Form::apply_fonts() {
  HFONT old = font_;
  font_ = make_font(core_.layout().font, core_.points());
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  for (auto& c : core_.controls()) {
    Win32State& s = win32_state(c);
    if (!s.hwnd) continue;
    HFONT old_own = s.own_font;
    s.own_font = s.own_points ? make_font(*s.layout.font, *s.own_points) : nullptr;
    SendMessageW(s.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(s.own_font ? s.own_font : font_), TRUE);
    if (old_own) DeleteObject(old_own);
  }
  if (old) DeleteObject(old);
}

Extent Win32Form::frame_size() const {
  RECT frame{0, 0, core_.client_width(), core_.client_height()};
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  return {frame.right - frame.left - core_.client_width(), frame.bottom - frame.top - core_.client_height()};
}

// The window stands where the core places it (CoreForm::placement).
void Win32Form::apply_geometry() {
  const Extent frame = frame_size();
  const Position at = placement();
  SetWindowPos(hwnd_, nullptr, at.left, at.top, core_.client_width() + frame.width,
               core_.client_height() + frame.height, SWP_NOZORDER | SWP_NOACTIVATE);
  for (auto& c : core_.controls()) {
    const Win32State& s = win32_state(c);
    if (!s.hwnd) continue;
    const POINT origin = parent_origin(core_, s.layout.parent);
    SetWindowPos(s.hwnd, nullptr, origin.x + s.edges.left, origin.y + s.edges.top, s.edges.width, s.edges.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (auto& c : core_.controls()) refit(*c.control);
}

// A notification from one of the form's controls: a button's click goes
// to the core (CoreForm::button_clicked); a list's change of the selection
// runs its Click where it is the user's (ChangeOrigin).
void Win32Form::command(HWND window, int code) {
  for (auto& c : core_.controls()) {
    const Win32State& s = win32_state(c);
    if (s.hwnd != window) continue;
    switch (s.layout.kind) {
      case ControlKind::Button:
        if (code == BN_CLICKED) button_clicked(*c.control, s.on_click);
        break;
      case ControlKind::EditBox:
        if (code == EN_CHANGE) app_.dispatch(s.on_change, *c.control);
        break;
      case ControlKind::ListBox:
        if (code == LBN_SELCHANGE && users_change(*c.control)) app_.dispatch(s.on_click, *c.control);
        else if (code == LBN_DBLCLK) app_.dispatch(s.on_double_click, *c.control);
        break;
      default: break;
    }
    return;
  }
}

LRESULT Win32Form::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (lparam) command(reinterpret_cast<HWND>(lparam), HIWORD(wparam));
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      SetTextColor(reinterpret_cast<HDC>(wparam), RGB(0, 0, 0));
      return DefWindowProcW(hwnd_, message, wparam, lparam);
    case WM_SETCURSOR:
      if (app_.working()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      // The focus comes back to the control that had it, or goes to the
      // first one in the tab order.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (is_window_or_child(focus, hwnd_) && focus != hwnd_) focus_ = focus;
      } else {
        HWND target = focus_ && IsWindow(focus_) ? focus_ : GetNextDlgTabItem(hwnd_, nullptr, FALSE);
        if (target) SetFocus(target);
      }
      return 0;
    case WM_GETMINMAXINFO: {
      // The size the layout gives, also where the system's screen is
      // smaller than the one the window was laid out for (the tests').
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      const Extent frame = frame_size();
      limits->ptMaxTrackSize.x = std::max<LONG>(limits->ptMaxTrackSize.x, core_.client_width() + frame.width);
      limits->ptMaxTrackSize.y = std::max<LONG>(limits->ptMaxTrackSize.y, core_.client_height() + frame.height);
      return 0;
    }
    case WM_CLOSE:
      // Closing the main window ends the program at once, without a question.
      if (!close_box_closes()) return 0;
      ShowWindow(hwnd_, SW_HIDE);
      if (win32_app_.main_hwnd() == hwnd_) PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

LRESULT CALLBACK form_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form || form->hwnd() != window) return DefWindowProcW(window, message, wparam, lparam);
  // No error may leave through the system's frames.
  try {
    return form->handle(message, wparam, lparam);
  } catch (...) {
    return 0;
  }
}

bool input_refused(const MSG& message) {
  if (!is_input(message.message) || !message.hwnd) return false;
  Win32Application* app = the_application();
  Win32Form* form = app ? app->form_of(message.hwnd) : nullptr;
  return form && !form->takes_input();
}

// The input a form takes not now is dropped (takes_input); the system gives
// no input to a disabled window, nor to one inside a disabled window; a key
// on a focused push button is what the core says (button_key); Tab and
// Shift+Tab go through the controls.
void deliver(const MSG& message) {
  MSG msg = message;
  if (input_refused(msg)) return;
  Win32Application* app = the_application();
  Win32Form* form = app ? app->form_of(msg.hwnd) : nullptr;
  if (is_input(msg.message) && msg.hwnd) {
    for (HWND w = msg.hwnd; w; w = GetParent(w)) {
      if (!IsWindowEnabled(w)) return;
      if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) break;
    }
  }
  if (form) {
    if (msg.message == WM_KEYDOWN) {
      if (FormCore::Entry* button = button_of(form->core(), msg.hwnd)) {
        // The keypad's Enter comes as VK_RETURN too, with the extended bit.
        const toolkit::ButtonKey key = msg.wParam != VK_RETURN     ? toolkit::ButtonKey::Other
                                       : (msg.lParam & (1L << 24)) ? toolkit::ButtonKey::KeypadEnter
                                                                   : toolkit::ButtonKey::Enter;
        const bool repeat = (msg.lParam & (1L << 30)) != 0;
        switch (toolkit::button_key(key, repeat, button->control->enabled())) {
          case toolkit::ButtonKeyAction::Press:
            SendMessageW(form->hwnd(), WM_COMMAND, MAKEWPARAM(win32_state(*button).id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(msg.hwnd));
            return;
          case toolkit::ButtonKeyAction::Ignore: return;
          case toolkit::ButtonKeyAction::System: break;
        }
      }
    }
    if (IsDialogMessageW(form->hwnd(), &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace sembrix::win32
