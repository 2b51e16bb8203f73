// The window's tests on the Win32 backend: the user's clicks and keys are
// the messages the system would post for them, given to the window through
// the backend's own delivery, as its event loop gives them; modal boxes are
// answered by a timer of the thread, which their own message loops run.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/testing/window_driver.h"
#include "platform/toolkit/win32/win32_toolkit.h"

namespace sembrix::app::testing {

namespace {

using sembrix::win32::deliver;
using sembrix::win32::narrow;
using sembrix::win32::widen;
using sembrix::win32::window_of;

class Win32Driver;
Win32Driver* g_driver = nullptr;

std::wstring class_name(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::wstring text_of(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextW(window, text.data(), length + 1))));
  return text;
}

// Runs every message waiting in the thread's queue.
void settle() {
  MSG message;
  for (int round = 0; round < 1000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++round) deliver(message);
}

void post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  msg.time = GetTickCount();
  GetCursorPos(&msg.pt);
  deliver(msg);
  settle();
}

// The modifier keys held down for the time of one action, as the thread's
// keyboard state tells them to the controls.
class HeldKeys {
 public:
  explicit HeldKeys(int modifiers) {
    GetKeyboardState(saved_);
    BYTE state[256];
    std::copy(std::begin(saved_), std::end(saved_), state);
    if (modifiers & kShift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
    if (modifiers & kControl) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
    SetKeyboardState(state);
  }
  ~HeldKeys() { SetKeyboardState(saved_); }

 private:
  BYTE saved_[256];
};

WPARAM mouse_keys(int modifiers) {
  return MK_LBUTTON | ((modifiers & kShift) ? MK_SHIFT : 0) | ((modifiers & kControl) ? MK_CONTROL : 0);
}

class Win32Driver final : public WindowDriver {
 public:
  Win32Driver() {
    g_driver = this;
    timer_ = SetTimer(nullptr, 0, 10, &Win32Driver::on_timer);
  }
  ~Win32Driver() override {
    KillTimer(nullptr, timer_);
    g_driver = nullptr;
  }

  using WindowDriver::application;
  std::unique_ptr<toolkit::Application> application(const toolkit::ScreenOptions& screen) override {
    return win32::make_application(screen);
  }
  void show(toolkit::Form& form) override {
    HWND window = window_of(form);
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    UpdateWindow(window);
    settle();
  }

  void click_row(toolkit::ListBox& list, int row, int modifiers) override {
    const POINT at = row_point(list, row);
    HWND window = window_of(list);
    HeldKeys held(modifiers);
    post(window, WM_LBUTTONDOWN, mouse_keys(modifiers), MAKELPARAM(at.x, at.y));
    post(window, WM_LBUTTONUP, mouse_keys(modifiers) & ~MK_LBUTTON, MAKELPARAM(at.x, at.y));
  }
  void double_click_row(toolkit::ListBox& list, int row) override {
    const POINT at = row_point(list, row);
    HWND window = window_of(list);
    const LPARAM where = MAKELPARAM(at.x, at.y);
    post(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    post(window, WM_LBUTTONUP, 0, where);
    post(window, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    post(window, WM_LBUTTONUP, 0, where);
  }
  void press(toolkit::Button& button) override {
    HWND window = window_of(button);
    RECT r{};
    GetClientRect(window, &r);
    const LPARAM centre = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
    post(window, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    post(window, WM_LBUTTONUP, 0, centre);
  }
  void system_click(toolkit::Button& button) override {
    SendMessageW(window_of(button), BM_CLICK, 0, 0);
    settle();
  }
  void close_box(toolkit::Form& form) override { post(window_of(form), WM_SYSCOMMAND, SC_CLOSE, 0); }

  void key(toolkit::Control& control, Key key, int modifiers) override {
    HWND window = window_of(control);
    if (IsWindowEnabled(window)) SetFocus(window);
    settle();
    UINT vk = 0;
    switch (key) {
      case Key::Down: vk = VK_DOWN; break;
      case Key::Up: vk = VK_UP; break;
      case Key::Backspace: vk = VK_BACK; break;
      case Key::Tab: vk = VK_TAB; break;
      case Key::Enter: vk = VK_RETURN; break;
      case Key::KeypadEnter: vk = VK_RETURN; break;  // with the extended bit
      case Key::Space: vk = VK_SPACE; break;
      case Key::A: vk = 'A'; break;
    }
    HeldKeys held(modifiers);
    const LPARAM scan =
        static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16 | (key == Key::KeypadEnter ? 1L << 24 : 0);
    // The key goes to the window with the focus, as the system sends it.
    HWND target = GetFocus() ? GetFocus() : window;
    post(target, WM_KEYDOWN, vk, 1 | scan);
    post(target, WM_KEYUP, vk, 1 | scan | (1L << 30) | (1L << 31));
  }
  void type(toolkit::EditBox& box, const std::string& text) override {
    HWND window = window_of(box);
    SetFocus(window);
    SendMessageW(window, EM_SETSEL, static_cast<WPARAM>(-1), -1);  // the caret at the end
    settle();
    for (wchar_t c : widen(text)) post(window, WM_CHAR, c, 1);
  }

  std::string shown_item(toolkit::ListBox& list, int row) override {
    HWND window = window_of(list);
    const LRESULT length = SendMessageW(window, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length == LB_ERR) return "";
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(window, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return narrow(text);
  }
  std::string shown_text(toolkit::Control& control) override { return narrow(text_of(window_of(control))); }
  // The text of the control's tool in the thread's tooltip windows (each
  // label that shows a shortened text has one); empty where none has one.
  std::string tooltip(toolkit::Control& control) override {
    std::vector<HWND> tooltips;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM found) -> BOOL {
          wchar_t name[64] = {};
          GetClassNameW(w, name, 64);
          if (std::wstring(name) == TOOLTIPS_CLASSW) reinterpret_cast<std::vector<HWND>*>(found)->push_back(w);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&tooltips));
    HWND window = window_of(control);
    // Only the tooltip that holds the control's tool gives a text for it.
    for (HWND tooltip : tooltips) {
      std::vector<wchar_t> text(4096, L'\0');
      TOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.uFlags = TTF_IDISHWND;
      tool.hwnd = GetParent(window);
      tool.uId = reinterpret_cast<UINT_PTR>(window);
      tool.lpszText = text.data();
      SendMessageW(tooltip, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
      if (text[0] != L'\0') return narrow(text.data());
    }
    return {};
  }
  Size client_size(toolkit::Form& form) override {
    RECT r{};
    GetClientRect(window_of(form), &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  std::pair<int, int> outer_position(toolkit::Form& form) override {
    RECT r{};
    GetWindowRect(window_of(form), &r);
    return {r.left, r.top};
  }
  Size outer_size(toolkit::Form& form) override {
    RECT r{};
    GetWindowRect(window_of(form), &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  Size text_size(toolkit::Control& control) override {
    HWND window = window_of(control);
    const std::wstring text = text_of(window);
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font_of(control));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return {size.cx, size.cy};
  }
  int font_pixels(toolkit::Control& control) override {
    LOGFONTW font{};
    GetObjectW(font_of(control), sizeof font, &font);
    return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  }
  bool fixed_pitch(toolkit::Control& control) override {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_of(control));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
  }
  bool has_focus(toolkit::Control& control) override { return GetFocus() == window_of(control); }
  bool shown(toolkit::Form& form) override { return IsWindowVisible(window_of(form)) != FALSE; }
  void press_progress_cancel() override {
    HWND cancel = progress_cancel();
    if (!cancel) return;
    RECT r{};
    GetClientRect(cancel, &r);
    const LPARAM centre = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
    post(cancel, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    post(cancel, WM_LBUTTONUP, 0, centre);
  }
  std::optional<bool> progress_cancel_enabled() override {
    HWND cancel = progress_cancel();
    if (!cancel) return std::nullopt;
    return IsWindowEnabled(cancel) != FALSE;
  }

 private:
  static HWND progress_cancel() {
    HWND dialog = FindWindowW(L"SembrixProgress", nullptr);
    return dialog ? FindWindowExW(dialog, nullptr, L"Button", L"Cancel") : nullptr;
  }
  static HFONT font_of(toolkit::Control& control) {
    return reinterpret_cast<HFONT>(SendMessageW(window_of(control), WM_GETFONT, 0, 0));
  }
  // The middle of a row, or a point below the entries.
  static POINT row_point(toolkit::ListBox& list, int row) {
    HWND window = window_of(list);
    RECT r{};
    if (row >= 0 &&
        SendMessageW(window, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)) != LB_ERR)
      return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    GetClientRect(window, &r);
    return {(r.left + r.right) / 2, r.bottom - 4};
  }

  static void CALLBACK on_timer(HWND, UINT, UINT_PTR, DWORD) {
    if (g_driver) g_driver->answer_modal();
  }

  // The tree of folders in a dialog; none in any dialog but the shell's
  // folder dialog.
  static HWND folder_tree(HWND dialog) {
    HWND tree = nullptr;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM param) -> BOOL {
          if (class_name(child) != L"SysTreeView32") return TRUE;
          *reinterpret_cast<HWND*>(param) = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&tree));
    return tree;
  }

  static bool is_folder_dialog(HWND dialog) { return folder_tree(dialog) != nullptr; }

  // The text of the item selected in the folder dialog's tree.
  static std::wstring selected_folder_name(HWND dialog) {
    HWND tree = folder_tree(dialog);
    if (!tree) return {};
    const auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item) return {};
    wchar_t text[MAX_PATH] = {};
    TVITEMW info{};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = MAX_PATH;
    if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info))) return {};
    return text;
  }

  static std::wstring leaf_name(const std::wstring& folder) {
    const std::size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? folder : folder.substr(slash + 1);
  }

  // The topmost enabled dialog of this thread, if one is up.
  static HWND modal_dialog() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
          if (class_name(window) == L"#32770" && IsWindowVisible(window) && IsWindowEnabled(window)) {
            *reinterpret_cast<HWND*>(param) = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }

  void answer_modal() {
    if (answered_ && !IsWindow(answered_)) answered_ = nullptr;
    HWND dialog = modal_dialog();
    if (!dialog) return;
    if (is_folder_dialog(dialog)) {
      if (dialog == answered_) return;
      if (dialog != settling_) {
        settling_ = dialog;
        settle_ticks_ = 0;
        settling_answer_ = next_folder_answer();
      }
      if (settling_answer_) {
        // The dialog may still be making its own first selection (the
        // program's start folder) when it already shows: OK only once the
        // tree shows the answer selected, asked again on the next ticks,
        // for a few seconds at most.
        const std::wstring folder = widen(*settling_answer_);
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
        if (selected_folder_name(dialog) != leaf_name(folder)) {
          if (++settle_ticks_ < 300) return;
          folder_answer_not_taken = true;
        }
      }
      answered_ = dialog;
      settling_ = nullptr;
      ++folder_dialogs;
      if (settling_answer_) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
      } else {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      }
      return;
    }
    HWND file_field = GetDlgItem(dialog, cmb13);
    if (!file_field) file_field = GetDlgItem(dialog, edt1);
    if (dialog == answered_) {
      // A file dialog still up after its answer refused the name: it is
      // cancelled, so that the test goes on and fails.
      if (file_field) {
        ADD_FAILURE() << "The file dialog did not take " << file_answer.value_or("(cancel)");
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      }
      return;
    }
    if (file_field) {
      answered_ = dialog;
      ++file_dialogs;
      std::vector<wchar_t> path(32768, L'\0');
      const LRESULT got = SendMessageW(dialog, CDM_GETFILEPATH, static_cast<WPARAM>(path.size()),
                                       reinterpret_cast<LPARAM>(path.data()));
      offered_file = got > 0 ? narrow(path.data()) : narrow(text_of(file_field));
      std::vector<wchar_t> folder(32768, L'\0');
      const LRESULT in = SendMessageW(dialog, CDM_GETFOLDERPATH, static_cast<WPARAM>(folder.size()),
                                      reinterpret_cast<LPARAM>(folder.data()));
      offered_folder = in > 0 ? narrow(folder.data()) : std::string();
      offered_types.clear();
      if (HWND types = GetDlgItem(dialog, cmb1)) {
        const LRESULT count = SendMessageW(types, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
          std::vector<wchar_t> type(static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
          SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(type.data()));
          offered_types.push_back(narrow(type.data()));
        }
      }
      if (file_answer) {
        SetWindowTextW(file_field, widen(*file_answer).c_str());
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
      } else {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      }
      return;
    }
    // A message box: its text, and whether it shows an icon.
    Box box;
    box.title = narrow(text_of(dialog));
    HWND text = GetDlgItem(dialog, 0xFFFF);
    box.text = text ? narrow(text_of(text)) : "";
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (class_name(child) != L"Static" || !IsWindowVisible(child)) continue;
      if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        if (SendMessageW(child, STM_GETICON, 0, 0)) box.error = true;
      } else if (box.text.empty()) box.text = narrow(text_of(child));
    }
    // A question has Yes and No where a message has OK.
    box.question = GetDlgItem(dialog, IDYES) != nullptr;
    boxes.push_back(box);
    answered_ = dialog;
    const int button = !box.question ? IDOK : answer_yes ? IDYES : IDNO;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
  }

  UINT_PTR timer_ = 0;
  HWND answered_ = nullptr;
  std::optional<std::string> settling_answer_;
  HWND settling_ = nullptr;  // the folder dialog being answered, and for how many ticks
  int settle_ticks_ = 0;
};

}  // namespace

std::unique_ptr<WindowDriver> make_window_driver() { return std::make_unique<Win32Driver>(); }

}  // namespace sembrix::app::testing
