#include "platform/toolkit/win32/win32_toolkit.h"

#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/toolkit/control_text.h"
#include "platform/toolkit/form_core.h"
#include "platform/toolkit/scaling.h"
#include "platform/toolkit/shorten_path.h"
#include "platform/toolkit/work_pacer.h"
#include "platform/toolkit/xpm_picture.h"

namespace sembrix::win32 {

using namespace sembrix::toolkit;

namespace {

constexpr wchar_t kFormClass[] = L"SembrixForm";
constexpr wchar_t kProgressClass[] = L"SembrixProgress";
constexpr int kFirstControlId = 100;
constexpr int kCancelId = 2;  // IDCANCEL

class Win32Application;
Win32Application* g_application = nullptr;  // the one application object of the process

bool is_input(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

bool is_window_or_child(HWND window, HWND top) { return window && top && (window == top || IsChild(top, window)); }

// What a font is: its metrics, and whether it has outlines (a TrueType
// 'glyf' or an OpenType 'CFF ' table). A font file may hold bitmaps of a
// few sizes alone (Wine's "MS Sans Serif" does): at any other size the
// system stretches them, and the text comes letter-spaced.
struct FontFacts {
  TEXTMETRICW metrics{};
  bool outlines = false;
};
FontFacts facts_of(HFONT font) {
  FontFacts facts;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextMetricsW(dc, &facts.metrics);
  auto table = [](char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<unsigned char>(a)) | static_cast<DWORD>(static_cast<unsigned char>(b)) << 8 |
           static_cast<DWORD>(static_cast<unsigned char>(c)) << 16 | static_cast<DWORD>(static_cast<unsigned char>(d)) << 24;
  };
  facts.outlines = GetFontData(dc, table('g', 'l', 'y', 'f'), 0, nullptr, 0) != GDI_ERROR ||
                   GetFontData(dc, table('C', 'F', 'F', ' '), 0, nullptr, 0) != GDI_ERROR;
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return facts;
}

// The families tried for a layout's family, in order, until one is drawn
// from outlines: "MS Sans Serif" is a bitmap font of a few sizes, and
// "Microsoft Sans Serif" its outline twin of the same metrics; where that
// is missing (Wine), the layout's own family, then the common outline sans
// serif fonts.
std::vector<std::wstring> outline_families(const std::string& family) {
  std::vector<std::wstring> families;
  if (CompareStringOrdinal(widen(family).c_str(), -1, L"MS Sans Serif", -1, TRUE) == CSTR_EQUAL)
    families.push_back(L"Microsoft Sans Serif");
  families.push_back(widen(family));
  for (const wchar_t* common : {L"Arial", L"Tahoma", L"Liberation Sans", L"DejaVu Sans"}) families.push_back(common);
  return families;
}

// A font of a layout at a size in points as the layout sees it. The height
// is set in pixels as at 96 pixels per inch, of the points as scaled (the
// scale holds the system's pixels per inch): the program declares itself
// aware of the screen's resolution, so the system draws the text at that
// size, sharp, without stretching the window's picture. Every font is
// drawn from outlines, so that it has every size. A font that must be
// fixed-pitch is checked to be, and common fixed-pitch families stand in
// where it is not.
HFONT make_font(const FontSpec& face, int points) {
  const bool fixed = face.fallback == FontFallback::FixedPitch;
  auto create = [&](const std::wstring& family) {
    LOGFONTW font{};
    font.lfHeight = -std::max(1, points_to_pixels(points));
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = fixed ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
    lstrcpynW(font.lfFaceName, family.c_str(), LF_FACESIZE);
    return CreateFontIndirectW(&font);
  };
  // The first family that the system draws from outlines; else the
  // system's choice for the layout's own.
  if (!fixed) {
    for (const std::wstring& family : outline_families(face.family)) {
      HFONT candidate = create(family);
      if (facts_of(candidate).outlines) return candidate;
      DeleteObject(candidate);
    }
  }
  HFONT font = create(widen(face.family));
  if (!fixed) return font;
  // The flag is named the other way round: set means variable pitch.
  auto is_fixed = [](HFONT candidate) { return (facts_of(candidate).metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0; };
  for (const wchar_t* family : {L"Courier New", L"Lucida Console", L"Consolas", L"Courier", L""}) {
    if (is_fixed(font)) return font;
    DeleteObject(font);
    font = create(family);
  }
  return font;
}

SIZE text_extent(HWND window, HFONT font, const std::wstring& text) {
  SIZE size{0, 0};
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size;
}

std::wstring window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

// What this backend keeps of every control beside the core's state: its
// window (none for the file-open dialog), its own font, if it has one, and
// the id its notifications come with.
struct Win32State : ControlState {
  using ControlState::ControlState;
  HWND hwnd = nullptr;
  HFONT own_font = nullptr;
  int id = 0;
};

Win32State& win32_state(FormCore::Entry& entry) { return static_cast<Win32State&>(*entry.state); }

class Win32Form;

template <class Interface>
class Win32Control : public ControlBase<Interface, Win32State> {
 public:
  Win32Control(Win32Form& form, Win32State state);
  Bounds bounds() const override;
  bool enabled() const override { return hwnd() && IsWindowEnabled(hwnd()); }
  void set_enabled(bool enabled) override {
    if (hwnd()) EnableWindow(hwnd(), enabled ? TRUE : FALSE);
  }
  // The id the control's notifications come with.
  int id() const { return this->state_.id; }

 protected:
  HWND hwnd() const { return this->state_.hwnd; }
  Win32Form& form_;
};

class Win32Label final : public Win32Control<Label> {
 public:
  using Win32Control::Win32Control;
  std::string text() const override { return text_; }
  void set_text(const std::string& text) override {
    text_ = text;
    fit();
  }
  // Shows the text. A label that fits its text keeps its left edge and
  // takes the width of its text; without text it keeps the width the layout
  // gives it. A path label shows no more than the room to its parent's
  // right edge holds, the path shortened in the middle, and the whole path
  // is then its tooltip.
  void fit();
  HWND tooltip = nullptr;

 private:
  std::string text_;
};

class Win32EditBox final : public Win32Control<EditBox> {
 public:
  using Win32Control::Win32Control;
  std::string text() const override {
    return set_.text(window_text(state_.hwnd), [](const std::wstring& shown) { return narrow(shown); });
  }
  // The system raises the change notification for every text set; a text
  // the box shows already is not a change.
  void set_text(const std::string& text) override {
    const std::wstring wide = widen(text);
    const bool same = window_text(state_.hwnd) == wide;
    set_.set(text, wide);
    if (!same) SetWindowTextW(state_.hwnd, wide.c_str());
  }

 private:
  SetText<std::wstring> set_;
};

class Win32ListBox final : public Win32Control<ListBox> {
 public:
  using Win32Control::Win32Control;
  int count() const override { return items_.count(); }
  int selected_count() const override {
    const LRESULT n = SendMessageW(state_.hwnd, LB_GETSELCOUNT, 0, 0);
    return n < 0 ? 0 : static_cast<int>(n);
  }
  bool selected(int index) const override {
    items_.check(index);
    return SendMessageW(state_.hwnd, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
  }
  std::string item(int index) const override { return items_.at(index); }
  // The entry is taken out and put back in its place, which leaves it
  // unselected; the focus rectangle and the scroll position stay.
  void set_item(int index, const std::string& text) override {
    items_.set(index, text);
    HWND list = state_.hwnd;
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    const LRESULT caret = SendMessageW(list, LB_GETCARETINDEX, 0, 0);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(widen(text).c_str()));
    if (caret >= 0) SendMessageW(list, LB_SETCARETINDEX, static_cast<WPARAM>(caret), FALSE);
    if (top >= 0) SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }
  int item_index() const override {
    if (!user_moved || items_.empty()) return -1;
    const LRESULT caret = SendMessageW(state_.hwnd, LB_GETCARETINDEX, 0, 0);
    return caret < 0 || caret >= count() ? -1 : static_cast<int>(caret);
  }
  // The focus rectangle goes back to the first line, where the next Down goes.
  void clear_current() override {
    user_moved = false;
    if (count() > 0) SendMessageW(state_.hwnd, LB_SETCARETINDEX, 0, FALSE);
  }
  void append(const std::string& text) override {
    items_.append(text);
    SendMessageW(state_.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(text).c_str()));
  }
  void clear() override {
    items_.clear();
    user_moved = false;
    SendMessageW(state_.hwnd, LB_RESETCONTENT, 0, 0);
  }

  // Whether the user has moved in the list since it was last emptied: until
  // then it has no current entry.
  bool user_moved = false;
  WNDPROC system_proc = nullptr;

 private:
  ListEntries items_;
};

class Win32Button final : public Win32Control<Button> {
 public:
  using Win32Control::Win32Control;
  std::string caption() const override { return narrow(window_text(state_.hwnd)); }
  void set_caption(const std::string& caption) override { SetWindowTextW(state_.hwnd, widen(caption).c_str()); }
};

class Win32GroupBox final : public Win32Control<GroupBox> {
 public:
  using Win32Control::Win32Control;
  std::string caption() const override { return narrow(window_text(state_.hwnd)); }
};

class Win32OpenDialog final : public Win32Control<OpenDialog> {
 public:
  using Win32Control::Win32Control;
  bool execute() override;
  std::string file_name() const override { return narrow(file_name_); }

 private:
  std::wstring file_name_;  // the full path chosen the last time
};

class Win32Form final : public Form {
 public:
  Win32Form(Win32Application& app, const FormSpec& layout);
  ~Win32Form() override;

  std::string name() const override { return core_.layout().name; }
  Bounds bounds() const override {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  int font_points() const override { return core_.points(); }
  bool enabled() const override { return IsWindowEnabled(hwnd_); }
  void set_enabled(bool enabled) override { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }
  std::string caption() const override { return narrow(window_text(hwnd_)); }
  void set_caption(const std::string& caption) override { SetWindowTextW(hwnd_, widen(caption).c_str()); }
  int client_width() const override { return core_.client_width(); }
  int client_height() const override { return core_.client_height(); }
  void scale_by(int numerator, int denominator) override;
  Extent frame_size() const override;
  Bounds work_area() const override;
  Control* find(const std::string& name) override { return core_.find(name); }

  const FormCore& core() const { return core_; }
  HWND hwnd() const { return hwnd_; }
  HFONT form_font() const { return font_; }
  void bind(const HandlerTable& handlers) { core_.bind(handlers); }
  void run_create(const HandlerTable& handlers);
  // The origin of a control's layout parent in the form's client area.
  POINT parent_origin(const std::string& parent) const;
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  // The push button of this form behind a window, if it is one.
  Win32Button* button_of(HWND window);

 private:
  void add_control(const ControlSpec& layout);
  void create_windows();
  void apply_fonts();
  void apply_geometry();
  void command(HWND control, int code);

  Win32Application& app_;
  FormCore core_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  HWND focus_ = nullptr;  // the control that had the focus when the form was left
};

template <class Interface>
Win32Control<Interface>::Win32Control(Win32Form& form, Win32State state)
    : ControlBase<Interface, Win32State>(form.core(), std::move(state)), form_(form) {}

// --- Long work ----------------------------------------------------------------

// The modal dialog of long work: the latest report's text, a bar where the
// work has a number of steps, and Cancel where it can be cancelled. The
// close box and Escape count as Cancel; the dialog itself only closes when
// the work ends.
class ProgressDialog {
 public:
  ProgressDialog(HWND owner, const std::wstring& title, const WorkProgress& progress, HFONT font);
  ~ProgressDialog() {
    if (owner_) EnableWindow(owner_, TRUE);
    DestroyWindow(hwnd_);
  }
  void show_report(const std::wstring& text, int done) {
    SetWindowTextW(text_, text.c_str());
    if (bar_) SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(std::clamp(done, 0, total_)), 0);
  }
  bool cancelled() const { return cancelled_; }
  HWND hwnd() const { return hwnd_; }
  static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  HWND owner_;
  HWND hwnd_ = nullptr;
  HWND text_ = nullptr;
  HWND bar_ = nullptr;
  int total_;
  bool cancellable_;
  bool cancelled_ = false;
};

ProgressDialog::ProgressDialog(HWND owner, const std::wstring& title, const WorkProgress& progress, HFONT font)
    : owner_(owner), total_(progress.total), cancellable_(progress.cancellable) {
  const int width = 360, margin = 12, line = 20, bar = 18, button_w = 80, button_h = 25;
  int height = margin + line + margin;
  if (progress.total > 0) height += bar + margin;
  if (progress.cancellable) height += button_h + margin;
  const DWORD style = WS_POPUP | WS_CAPTION | (progress.cancellable ? WS_SYSMENU : 0);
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
  if (progress.total > 0) {
    bar_ = child(PROGRESS_CLASSW, L"", PBS_SMOOTH, margin, top, width - 2 * margin, bar, 0);
    SendMessageW(bar_, PBM_SETRANGE32, 0, static_cast<LPARAM>(progress.total));
    top += bar + margin;
  }
  if (progress.cancellable) {
    HWND cancel = child(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, (width - button_w) / 2, top, button_w,
                        button_h, kCancelId);
    SetFocus(cancel);
  }
  // Modal: the main window takes no input while the dialog is open.
  if (owner_) EnableWindow(owner_, FALSE);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
}

LRESULT CALLBACK ProgressDialog::proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* dialog = reinterpret_cast<ProgressDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (dialog) {
    switch (message) {
      case WM_COMMAND:
        if (LOWORD(wparam) == kCancelId && dialog->cancellable_) dialog->cancelled_ = true;
        return 0;
      case WM_CLOSE:
        if (dialog->cancellable_) dialog->cancelled_ = true;
        return 0;
      case WM_CTLCOLORSTATIC:
        SetTextColor(reinterpret_cast<HDC>(wparam), RGB(0, 0, 0));
        SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Long work: the busy cursor, the main window's input discarded, no other
// handler run (the runner's Working), and the progress dialog when the
// pacer opens it.
class Win32Work final : public PacedWork {
 public:
  Win32Work(HandlerRunner& runner, HWND main_window, HFONT font, const std::wstring& title, const WorkProgress& progress,
            std::chrono::milliseconds delay)
      : PacedWork(delay), working_(std::in_place, runner), main_window_(main_window), font_(font), title_(title),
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
  // Lets the queued messages through, but not the main window's input: the
  // window repaints and the dialog answers.
  void pump() override {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      if (is_input(message.message) && is_window_or_child(message.hwnd, main_window_)) continue;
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

// --- The application ------------------------------------------------------------

LRESULT CALLBACK form_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

class Win32Application final : public Application {
 public:
  explicit Win32Application(const Options& options) : options_(options), runner_(*this) {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    title_ = title_from_executable(narrow(std::wstring(path, length)));
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    icon_ = LoadIconW(instance, L"MAINICON");
    register_class(kFormClass, form_proc);
    register_class(kProgressClass, ProgressDialog::proc);
    g_application = this;
  }
  ~Win32Application() override {
    if (g_application == this) g_application = nullptr;
    if (own_icon_) DestroyIcon(own_icon_);
  }

  std::string title() const override { return title_; }
  int screen_width() const override {
    if (options_.screen_width) return *options_.screen_width;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    return width > 0 ? width : kDesignScreenWidth;
  }
  // The system's resolution, which the program is aware of: its captions
  // and message boxes are drawn at it (144 at a scaling of 150%).
  int pixels_per_inch() const override {
    if (options_.pixels_per_inch) return *options_.pixels_per_inch;
    HDC screen = GetDC(nullptr);
    const int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return ppi > 0 ? ppi : kDesignPixelsPerInch;
  }
  void show_message(const std::string& text) override { box(text, MB_OK); }
  // MB_DEFBUTTON2: Enter answers No, as Escape does; a Yes is chosen.
  bool ask(const std::string& question) override {
    return box(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  }
  void show_error(const std::string& text) override { box(text, MB_OK | MB_ICONERROR); }
  std::optional<std::string> choose_folder(const std::string& prompt) override;
  // The work area of the screen at the point, or of the nearest one.
  Bounds work_area(POINT at) const {
    if (options_.work_area) return *options_.work_area;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &info)) {
      RECT area{};
      if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return {at.x, at.y, 1 << 20, 1 << 20};
      return {area.left, area.top, area.right - area.left, area.bottom - area.top};
    }
    const RECT& r = info.rcWork;
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  std::unique_ptr<Form> create_form(const FormSpec& layout, const HandlerTable& handlers,
                                    const std::function<void(Form&)>& loaded) override {
    auto form = std::make_unique<Win32Form>(*this, layout);
    if (!main_form_) main_form_ = form.get();
    form->bind(handlers);
    if (loaded) loaded(*form);
    form->run_create(handlers);
    return form;
  }
  std::unique_ptr<Work> begin_work(const WorkProgress& progress) override {
    const std::chrono::milliseconds delay(options_.progress_delay_ms.value_or(kProgressDelayMs));
    return std::make_unique<Win32Work>(runner_, main_hwnd(), main_form_ ? main_form_->form_font() : nullptr,
                                       widen(title_), progress, delay);
  }
  // The icon is the program's resource "MAINICON" where it has one (the
  // same picture); a program without it takes the picture given here.
  void set_icon(const char* const* xpm) override {
    if (!icon_) icon_ = own_icon_ = icon_from_xpm(xpm);
    for (Win32Form* form : forms_) apply_icon(form->hwnd());
  }
  int run(Form& main_form) override {
    HWND window = window_of(main_form);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) deliver(message);
    return 0;
  }

  // Every handler runs through here (see HandlerRunner).
  void dispatch(const Handler& handler, Control& sender) { runner_.run(handler, sender); }
  bool working() const { return runner_.working(); }
  HWND main_hwnd() const { return main_form_ ? main_form_->hwnd() : nullptr; }
  void added(Win32Form* form) {
    forms_.push_back(form);
    apply_icon(form->hwnd());
  }
  void removed(Win32Form* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (main_form_ == form) main_form_ = nullptr;
  }
  Win32Form* form_of(HWND window) const {
    for (Win32Form* form : forms_)
      if (is_window_or_child(window, form->hwnd())) return form;
    return nullptr;
  }

 private:
  void register_class(const wchar_t* name, WNDPROC proc) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hIcon = icon_;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = name;
    RegisterClassExW(&cls);  // fails harmlessly when a second application registers it again
  }
  void apply_icon(HWND window) {
    if (!icon_ || !window) return;
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }
  int box(const std::string& text, UINT type) {
    HWND owner = main_hwnd();
    return MessageBoxW(owner, widen(text).c_str(), widen(title_).c_str(), type | (owner ? MB_APPLMODAL : MB_TASKMODAL));
  }

  Options options_;
  HandlerRunner runner_;
  std::string title_;
  HICON icon_ = nullptr;
  HICON own_icon_ = nullptr;  // made from a picture, not loaded
  Win32Form* main_form_ = nullptr;
  std::vector<Win32Form*> forms_;
};

// --- Controls -------------------------------------------------------------------

template <class Interface>
Bounds Win32Control<Interface>::bounds() const {
  if (!hwnd()) return {};
  RECT r{};
  GetWindowRect(hwnd(), &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd()), reinterpret_cast<POINT*>(&r), 2);
  const POINT origin = form_.parent_origin(this->state_.layout.parent);
  return {r.left - origin.x, r.top - origin.y, r.right - r.left, r.bottom - r.top};
}

void Win32Label::fit() {
  HWND label = state_.hwnd;
  HWND parent = GetParent(label);
  HFONT font = state_.own_font ? state_.own_font : form_.form_font();
  RECT before{};
  GetWindowRect(label, &before);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&before), 2);
  const std::wstring whole = widen(text_);
  std::wstring shown = whole;
  if (state_.layout.path_ellipsis) {
    const int room = core_.room_to_right_edge(state_);
    shown = widen(shorten_path(text_, room, [&](const std::string& text) {
      return static_cast<int>(text_extent(label, font, widen(text)).cx);
    }));
  }
  int width = before.right - before.left;
  int height = before.bottom - before.top;
  if (state_.layout.auto_width && !text_.empty()) {
    // As wide as its text, and as high where the layout gives less, so
    // that the descenders show.
    const SIZE text = text_extent(label, font, shown);
    width = std::max<int>(1, static_cast<int>(text.cx));
    height = std::max<int>(height, static_cast<int>(text.cy));
  }
  // The new size first: the control paints a new text at once, in the
  // size it has.
  SetWindowPos(label, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (window_text(label) != shown) SetWindowTextW(label, shown.c_str());
  // The form does not clip its children, so where it paints its background
  // later it paints over the label: the old and the new place are painted
  // now, the form's background first and the label over it.
  RECT after{before.left, before.top, before.left + width, before.top + height};
  RECT both{};
  UnionRect(&both, &before, &after);
  RedrawWindow(parent, &both, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  if (tooltip) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(label);
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    std::wstring tip = shown == whole ? std::wstring() : whole;
    tool.lpszText = tip.data();
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// The user changed the list's selection, as a click would have.
void notify_selection_change(HWND list) {
  SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// The list's own window procedure in front of the system's: the first move
// by key in a list without a current entry selects the first entry, Ctrl+A
// selects every entry (the system's list has no key for it), and any click
// or key makes the list the user's.
LRESULT CALLBACK list_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* list = reinterpret_cast<Win32ListBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!list) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_KEYDOWN:
      if (wparam == 'A' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
        list->user_moved = true;
        if (list->count() > 0 && list->selected_count() < list->count()) {
          SendMessageW(window, LB_SETSEL, TRUE, -1);
          notify_selection_change(window);
        }
        return 0;
      }
      if (!list->user_moved && list->count() > 0 &&
          (wparam == VK_DOWN || wparam == VK_UP || wparam == VK_HOME || wparam == VK_PRIOR)) {
        list->user_moved = true;
        const bool was_alone = list->selected_count() == 1 && list->selected(0);
        SendMessageW(window, LB_SETSEL, FALSE, -1);
        SendMessageW(window, LB_SETSEL, TRUE, 0);
        SendMessageW(window, LB_SETCARETINDEX, 0, FALSE);
        SendMessageW(window, LB_SETANCHORINDEX, 0, 0);
        if (!was_alone) notify_selection_change(window);
        return 0;
      }
      list->user_moved = true;
      break;
    case WM_CHAR:
      if (wparam == 0x01) return 0;  // Ctrl+A's character: not a letter to search for
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      list->user_moved = true;
      break;
    default:
      break;
  }
  return CallWindowProcW(list->system_proc, window, message, wparam, lparam);
}

bool Win32OpenDialog::execute() {
  std::vector<wchar_t> buffer(32768, L'\0');
  std::copy(file_name_.begin(), file_name_.begin() + std::min(file_name_.size(), buffer.size() - 1), buffer.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = g_application ? g_application->main_hwnd() : nullptr;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  // The current folder stays where it is: every relative path the program
  // uses (the aircraft folder, the list's entries, the temporary file) is
  // taken against it.
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (!GetOpenFileNameW(&dialog)) return false;
  const std::wstring chosen(buffer.data());
  if (chosen.empty()) return false;
  const DWORD needed = GetFullPathNameW(chosen.c_str(), 0, nullptr, nullptr);
  std::wstring full(needed, L'\0');
  const DWORD got = needed ? GetFullPathNameW(chosen.c_str(), needed, full.data(), nullptr) : 0;
  full.resize(got);
  file_name_ = got ? full : chosen;
  return true;
}

// COM on this thread for as long as the object lives, where it was not on
// already in another model.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

struct ItemListFree {
  void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};

// The dialog opens with the folder of `data` selected.
int CALLBACK folder_dialog_proc(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

// The shell's folder dialog: it works under Wine as on Windows, and it
// leaves the current folder alone.
std::optional<std::string> Win32Application::choose_folder(const std::string& prompt) {
  const ComApartment com;
  const std::wstring title = widen(prompt);
  std::wstring start(MAX_PATH * 4, L'\0');
  start.resize(GetCurrentDirectoryW(static_cast<DWORD>(start.size()), start.data()));
  BROWSEINFOW info{};
  // Asked before the window shows, the dialog stands alone, with its own
  // button on the task bar.
  HWND owner = main_hwnd();
  info.hwndOwner = owner && IsWindowVisible(owner) ? owner : nullptr;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = folder_dialog_proc;
  info.lParam = reinterpret_cast<LPARAM>(start.c_str());
  const std::unique_ptr<ITEMIDLIST, ItemListFree> chosen(SHBrowseForFolderW(&info));
  if (!chosen) return std::nullopt;
  std::vector<wchar_t> path(32768, L'\0');
  if (!SHGetPathFromIDListEx(chosen.get(), path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT))
    return std::nullopt;
  return narrow(path.data());
}

// --- The form -------------------------------------------------------------------

// Not clipping its children: a group box draws only its frame and caption,
// and the form's background must show inside it.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

Win32Form::Win32Form(Win32Application& app, const FormSpec& layout)
    : app_(app), core_(layout) {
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
  for (const ControlSpec& control : layout.controls) add_control(control);
  create_windows();
  apply_fonts();
  apply_geometry();
  app_.added(this);
}

Win32Form::~Win32Form() {
  app_.removed(this);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
  for (auto& c : core_.controls())
    if (win32_state(c).own_font) DeleteObject(win32_state(c).own_font);
  if (font_) DeleteObject(font_);
}

void Win32Form::add_control(const ControlSpec& layout) {
  Win32State state(layout);
  state.id = kFirstControlId + static_cast<int>(core_.controls().size());
  std::unique_ptr<Control> control;
  switch (layout.kind) {
    case ControlKind::Label: control = std::make_unique<Win32Label>(*this, state); break;
    case ControlKind::EditBox: control = std::make_unique<Win32EditBox>(*this, state); break;
    case ControlKind::ListBox: control = std::make_unique<Win32ListBox>(*this, state); break;
    case ControlKind::Button: control = std::make_unique<Win32Button>(*this, state); break;
    case ControlKind::GroupBox: control = std::make_unique<Win32GroupBox>(*this, state); break;
    case ControlKind::OpenDialog: control = std::make_unique<Win32OpenDialog>(*this, state); break;
  }
  core_.add(std::move(control));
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

  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (Entry* e : order) {
    Win32State& s = win32_state(*e);
    const ControlSpec& layout = s.layout;
    const bool tab = layout.tab_order >= 0 && layout.kind != ControlKind::GroupBox;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (tab ? WS_TABSTOP : 0) | (layout.enabled ? 0 : WS_DISABLED);
    DWORD ex_style = 0;
    const wchar_t* cls = L"STATIC";
    std::wstring text = widen(layout.text);
    switch (layout.kind) {
      case ControlKind::Label:
        style |= SS_LEFT | SS_NOPREFIX;
        if (layout.path_ellipsis) style |= SS_NOTIFY;  // the tooltip needs its mouse messages
        break;
      case ControlKind::EditBox:
        cls = L"EDIT";
        style |= ES_LEFT | ES_AUTOHSCROLL;
        ex_style |= WS_EX_CLIENTEDGE;
        break;
      case ControlKind::ListBox:
        cls = L"LISTBOX";
        style |= LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
        ex_style |= WS_EX_CLIENTEDGE;
        text.clear();
        break;
      case ControlKind::Button:
        cls = L"BUTTON";
        style |= BS_PUSHBUTTON;
        break;
      case ControlKind::GroupBox:
        cls = L"BUTTON";
        style |= BS_GROUPBOX;
        break;
      case ControlKind::OpenDialog:
        break;
    }
    s.hwnd = CreateWindowExW(ex_style, cls, text.c_str(), style, 0, 0, 1, 1, hwnd_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(s.id)), instance, nullptr);
    if (!s.hwnd) throw std::runtime_error("The control " + layout.name + " could not be created");
    if (auto* list = dynamic_cast<Win32ListBox*>(e->control.get())) {
      SetWindowLongPtrW(s.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(list));
      list->system_proc =
          reinterpret_cast<WNDPROC>(SetWindowLongPtrW(s.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(list_proc)));
    }
    if (auto* edit = dynamic_cast<Win32EditBox*>(e->control.get())) {
      SendMessageW(s.hwnd, EM_SETLIMITTEXT, 0, 0);  // no limit
      if (!layout.text.empty()) edit->set_text(layout.text);
    }
    if (auto* label = dynamic_cast<Win32Label*>(e->control.get())) {
      label->set_text(layout.text);
      if (layout.path_ellipsis) {
        label->tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                         instance, nullptr);
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hwnd_;
        tool.uId = reinterpret_cast<UINT_PTR>(s.hwnd);
        wchar_t empty[] = L"";
        tool.lpszText = empty;
        SendMessageW(label->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      }
    }
  }
}

POINT Win32Form::parent_origin(const std::string& parent) const {
  if (parent.empty()) return {0, 0};
  const Bounds& edges = core_.parent_state(parent).edges;
  return {edges.left, edges.top};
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

// The window stands at its layout's corner, or as near it as the screen's
// work area lets the whole window stand.
Extent Win32Form::frame_size() const {
  RECT frame{0, 0, core_.client_width(), core_.client_height()};
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  return {frame.right - frame.left - core_.client_width(), frame.bottom - frame.top - core_.client_height()};
}

Bounds Win32Form::work_area() const { return app_.work_area({core_.layout().left, core_.layout().top}); }

void Win32Form::apply_geometry() {
  const Extent frame = frame_size();
  const Position at = core_.placement(frame, work_area());
  SetWindowPos(hwnd_, nullptr, at.left, at.top, core_.client_width() + frame.width,
               core_.client_height() + frame.height, SWP_NOZORDER | SWP_NOACTIVATE);
  for (auto& c : core_.controls()) {
    const Win32State& s = win32_state(c);
    if (!s.hwnd) continue;
    const POINT origin = parent_origin(s.layout.parent);
    SetWindowPos(s.hwnd, nullptr, origin.x + s.edges.left, origin.y + s.edges.top, s.edges.width, s.edges.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (auto& c : core_.controls())
    if (auto* label = dynamic_cast<Win32Label*>(c.control.get())) label->fit();
}

void Win32Form::scale_by(int numerator, int denominator) {
  if (!core_.scale_by(numerator, denominator)) return;
  apply_fonts();
  apply_geometry();
}

void Win32Form::run_create(const HandlerTable& handlers) {
  if (const Handler* h = core_.create_handler(handlers)) app_.dispatch(*h, *this);
}

Win32Button* Win32Form::button_of(HWND window) {
  for (auto& c : core_.controls())
    if (win32_state(c).hwnd == window) return dynamic_cast<Win32Button*>(c.control.get());
  return nullptr;
}

// A notification from one of the form's controls. A disabled button's
// click is not the user's (the system can be asked to click any button),
// so it runs nothing.
void Win32Form::command(HWND window, int code) {
  for (auto& c : core_.controls()) {
    const Win32State& s = win32_state(c);
    if (s.hwnd != window) continue;
    switch (s.layout.kind) {
      case ControlKind::Button:
        if (code == BN_CLICKED && IsWindowEnabled(window)) app_.dispatch(s.on_click, *c.control);
        break;
      case ControlKind::EditBox:
        if (code == EN_CHANGE) app_.dispatch(s.on_change, *c.control);
        break;
      case ControlKind::ListBox:
        if (code == LBN_SELCHANGE) app_.dispatch(s.on_click, *c.control);
        else if (code == LBN_DBLCLK) app_.dispatch(s.on_double_click, *c.control);
        break;
      default:
        break;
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
      if (app_.working()) return 0;
      ShowWindow(hwnd_, SW_HIDE);
      if (app_.main_hwnd() == hwnd_) PostQuitMessage(0);
      return 0;
    default:
      break;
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

}  // namespace

std::unique_ptr<Application> make_application(const Options& options) {
  return std::make_unique<Win32Application>(options);
}

HWND window_of(Control& control) {
  if (auto* form = dynamic_cast<Win32Form*>(&control)) return form->hwnd();
  if (auto* holder = dynamic_cast<StateHolder*>(&control)) return static_cast<Win32State&>(holder->state()).hwnd;
  return nullptr;
}

// The system gives no input to a disabled window, nor to one inside a
// disabled window; Enter and the keypad's Enter press the focused push
// button, as Space does; Tab and Shift+Tab go through the controls.
void deliver(const MSG& message) {
  MSG msg = message;
  Win32Form* form = g_application ? g_application->form_of(msg.hwnd) : nullptr;
  if (is_input(msg.message) && msg.hwnd) {
    if (g_application && g_application->working() && form && form->hwnd() == g_application->main_hwnd()) return;
    for (HWND w = msg.hwnd; w; w = GetParent(w)) {
      if (!IsWindowEnabled(w)) return;
      if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) break;
    }
  }
  if (form) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
      const bool repeat = (msg.lParam & (1L << 30)) != 0;
      if (Win32Button* button = form->button_of(msg.hwnd)) {
        if (!repeat && button->enabled())
          SendMessageW(form->hwnd(), WM_COMMAND, MAKEWPARAM(button->id(), BN_CLICKED),
                       reinterpret_cast<LPARAM>(msg.hwnd));
        return;
      }
    }
    if (IsDialogMessageW(form->hwnd(), &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

HICON icon_from_xpm(const char* const* xpm) {
  XpmPicture picture;
  try {
    picture = read_xpm(xpm);
  } catch (const std::invalid_argument&) {
    return nullptr;
  }
  const int width = picture.width, height = picture.height;
  // 32-bit colour with alpha, and the mask for systems that use it.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = width;
  header.bV5Height = -height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC dc = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, dc);
  if (!colour) return nullptr;
  const int mask_row = ((width + 15) / 16) * 2;  // rows of whole 16-bit words
  std::vector<unsigned char> mask(static_cast<std::size_t>(mask_row) * height, 0);
  auto* pixels = static_cast<DWORD*>(bits);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const XpmColour& c = picture.at(x, y);
      DWORD& pixel = pixels[static_cast<std::size_t>(y) * width + x];
      if (c.transparent) {
        pixel = 0;
        mask[static_cast<std::size_t>(y) * mask_row + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
      } else {
        pixel = 0xFF000000u | (static_cast<DWORD>(c.r) << 16) | (static_cast<DWORD>(c.g) << 8) | c.b;
      }
    }
  }
  HBITMAP mask_bitmap = CreateBitmap(width, height, 1, 1, mask.data());
  ICONINFO info{TRUE, 0, 0, mask_bitmap, colour};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask_bitmap);
  DeleteObject(colour);
  return icon;
}

}  // namespace sembrix::win32

namespace sembrix::toolkit {

std::unique_ptr<Application> create_application(const char*) { return win32::make_application(); }

}  // namespace sembrix::toolkit
