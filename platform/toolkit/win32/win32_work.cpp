// Long work: its progress dialog, and the pumping of messages while it runs.
#include "platform/toolkit/win32/win32_backend.h"

#include <commctrl.h>

#include <memory>
#include <optional>
#include <utility>

#include "platform/toolkit/work_pacer.h"

namespace sembrix::win32 {

namespace {

constexpr int kCancelId = 2;  // IDCANCEL

// The modal dialog of long work, its parts and its Cancel the core's
// (ProgressState): the latest report's text, a bar where the work has a
// number of steps, and Cancel where it can be cancelled.
class ProgressDialog {
 public:
  ProgressDialog(HWND owner, const std::wstring& title, const WorkProgress& progress, HFONT font);
  ~ProgressDialog() {
    if (owner_) EnableWindow(owner_, TRUE);
    DestroyWindow(hwnd_);
  }
  void show_report(const std::wstring& text, int done) {
    SetWindowTextW(text_, text.c_str());
    if (bar_) SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(state_.bar_position(done)), 0);
  }
  bool cancelled() const { return state_.cancelled(); }
  HWND hwnd() const { return hwnd_; }
  // Cancel, Escape (which the dialog navigation makes Cancel's command) and
  // the close box.
  void press_cancel() {
    if (state_.press_cancel()) EnableWindow(cancel_, FALSE);
  }

 private:
  toolkit::ProgressState state_;
  HWND owner_;
  HWND hwnd_ = nullptr;
  HWND text_ = nullptr;
  HWND bar_ = nullptr;
  HWND cancel_ = nullptr;
};

ProgressDialog::ProgressDialog(HWND owner, const std::wstring& title, const WorkProgress& progress, HFONT font)
    : state_(progress), owner_(owner) {
  const int width = 360, margin = 12, line = 20, bar = 18, button_w = 80, button_h = 25;
  int height = margin + line + margin;
  if (state_.has_bar()) height += bar + margin;
  if (state_.has_cancel()) height += button_h + margin;
  const DWORD style = WS_POPUP | WS_CAPTION | (state_.has_cancel() ? WS_SYSMENU : 0);
  const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  RECT owner_rect{0, 0, 0, 0};
  if (owner) GetWindowRect(owner, &owner_rect);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  const int x = owner_rect.left + ((owner_rect.right - owner_rect.left) - w) / 2;
  const int y = owner_rect.top + ((owner_rect.bottom - owner_rect.top) - h) / 2;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  hwnd_ = CreateWindowExW(ex_style, kProgressClass, title.c_str(), style, x, y, w, h, owner, nullptr, instance, this);
  auto child = [&](const wchar_t* cls, const wchar_t* text, DWORD child_style, int cx, int cy, int cw, int ch, int id) {
    HWND made = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | child_style, cx, cy, cw, ch, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return made;
  };
  int top = margin;
  text_ = child(L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, margin, top, width - 2 * margin, line, 0);
  top += line + margin;
  if (state_.has_bar()) {
    bar_ = child(PROGRESS_CLASSW, L"", PBS_SMOOTH, margin, top, width - 2 * margin, bar, 0);
    SendMessageW(bar_, PBM_SETRANGE32, 0, static_cast<LPARAM>(state_.total()));
    top += bar + margin;
  }
  if (state_.has_cancel()) {
    cancel_ = child(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, (width - button_w) / 2, top, button_w, button_h,
                    kCancelId);
    SetFocus(cancel_);
  }
  // Modal: the main window takes no input while the dialog is open.
  if (owner_) EnableWindow(owner_, FALSE);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
}

// Long work: the busy cursor, no other handler run and the main window's
// input dropped (the runner's Working, which takes_input asks), and the
// progress dialog when the pacer opens it.
class Win32Work final : public toolkit::PacedWork {
 public:
  Win32Work(HandlerRunner& runner, HWND main_window, HFONT font, const std::wstring& title,
            const WorkProgress& progress, std::chrono::milliseconds delay)
      : PacedWork(delay),
        working_(std::in_place, runner),
        main_window_(main_window),
        font_(font),
        title_(title),
        progress_(progress) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  }
  ~Win32Work() override {
    dialog_.reset();
    // Input that came while the work ran is taken from the queue and dropped.
    pump();
    working_.reset();
    POINT at{};
    GetCursorPos(&at);
    SetCursorPos(at.x, at.y);  // the system asks the window under the pointer for its cursor again
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  }
  bool cancelled() const override { return dialog_ && dialog_->cancelled(); }

 private:
  void open_dialog(const std::string& text, int done) override {
    dialog_ = std::make_unique<ProgressDialog>(main_window_, title_, progress_, font_);
    dialog_->show_report(widen(text), done);
  }
  void show_report(const std::string& text, int done) override { dialog_->show_report(widen(text), done); }
  // Lets the queued messages through but the input the forms take not
  // (the main window's): the window repaints and the dialog answers.
  void pump() override {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      if (input_refused(message)) continue;
      if (dialog_ && IsDialogMessageW(dialog_->hwnd(), &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  std::optional<HandlerRunner::Working> working_;
  HWND main_window_;
  HFONT font_;
  std::wstring title_;
  WorkProgress progress_;
  std::unique_ptr<ProgressDialog> dialog_;
};

}  // namespace

LRESULT CALLBACK progress_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* dialog = reinterpret_cast<ProgressDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (dialog) {
    switch (message) {
      case WM_COMMAND:
        if (LOWORD(wparam) == kCancelId) dialog->press_cancel();
        return 0;
      case WM_CLOSE: dialog->press_cancel(); return 0;
      case WM_CTLCOLORSTATIC:
        SetTextColor(reinterpret_cast<HDC>(wparam), RGB(0, 0, 0));
        SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      default: break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

std::unique_ptr<toolkit::Work> make_work(HandlerRunner& runner, HWND main_window, HFONT font, const std::wstring& title,
                                         const WorkProgress& progress, std::chrono::milliseconds delay) {
  return std::make_unique<Win32Work>(runner, main_window, font, title, progress, delay);
}

}  // namespace sembrix::win32
