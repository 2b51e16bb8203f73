// The Win32 controls: fonts, texts, the controls' interfaces over their
// windows, and the list's own window procedure.
#include "platform/toolkit/win32/win32_backend.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/toolkit/control_text.h"
#include "platform/toolkit/scaling.h"

namespace sembrix::win32 {

using toolkit::ControlKind;
using toolkit::FontFallback;

bool is_input(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

bool is_window_or_child(HWND window, HWND top) { return window && top && (window == top || IsChild(top, window)); }

namespace {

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
           static_cast<DWORD>(static_cast<unsigned char>(c)) << 16 |
           static_cast<DWORD>(static_cast<unsigned char>(d)) << 24;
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

}  // namespace

// The height is set in pixels as at 96 pixels per inch, of the points as
// scaled (the scale holds the system's pixels per inch): the program
// declares itself aware of the screen's resolution, so the system draws
// the text at that size, sharp, without stretching the window's picture.
// Every font is drawn from outlines, so that it has every size. A font
// that must be fixed-pitch is checked to be, and common fixed-pitch
// families stand in where it is not.
HFONT make_font(const FontSpec& face, int points) {
  const bool fixed = face.fallback == FontFallback::FixedPitch;
  auto create = [&](const std::wstring& family) {
    LOGFONTW font{};
    font.lfHeight = -std::max(1, toolkit::points_to_pixels(points));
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
  auto is_fixed = [](HFONT candidate) {
    return (facts_of(candidate).metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
  };
  for (const wchar_t* family : {L"Courier New", L"Lucida Console", L"Consolas", L"Courier", L""}) {
    if (is_fixed(font)) return font;
    DeleteObject(font);
    font = create(family);
  }
  return font;
}

std::wstring window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

namespace {

SIZE text_extent(HWND window, HFONT font, const std::wstring& text) {
  SIZE size{0, 0};
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size;
}

// The label is repainted whole where its text or size changes.
class Win32Label final : public LabelBase<Win32Control<toolkit::Label>> {
 public:
  using LabelBase::LabelBase;
  void fit() override;
  HWND tooltip = nullptr;
};

class Win32EditBox final : public Win32Control<toolkit::EditBox> {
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
  toolkit::SetText<std::wstring> set_;
};

class Win32ListBox final : public Win32Control<toolkit::ListBox> {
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
  void set_item(int index, const std::string& text) override;
  int item_index() const override {
    return cursor.current(static_cast<int>(SendMessageW(state_.hwnd, LB_GETCARETINDEX, 0, 0)), count());
  }
  // The focus rectangle goes back to the first line, where the next Down goes.
  void clear_current() override {
    const ChangeOrigin::ProgramChange change(origin);
    cursor.reset();
    if (count() > 0) SendMessageW(state_.hwnd, LB_SETCARETINDEX, 0, FALSE);
  }
  void append(const std::string& text) override {
    const ChangeOrigin::ProgramChange change(origin);
    items_.append(text);
    SendMessageW(state_.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(text).c_str()));
  }
  void clear() override {
    const ChangeOrigin::ProgramChange change(origin);
    items_.clear();
    cursor.reset();
    SendMessageW(state_.hwnd, LB_RESETCONTENT, 0, 0);
  }

  // Puts the list's own window procedure in front of the system's.
  void subclass() {
    SetWindowLongPtrW(state_.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    system_proc_ =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(state_.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(list_proc)));
  }
  ListCursor cursor;
  ChangeOrigin origin;

 private:
  static LRESULT CALLBACK list_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  toolkit::ListEntries items_;
  WNDPROC system_proc_ = nullptr;
};

class Win32Button final : public Win32Control<toolkit::Button> {
 public:
  using Win32Control::Win32Control;
  std::string caption() const override { return narrow(window_text(state_.hwnd)); }
  void set_caption(const std::string& caption) override { SetWindowTextW(state_.hwnd, widen(caption).c_str()); }
};

class Win32GroupBox final : public Win32Control<toolkit::GroupBox> {
 public:
  using Win32Control::Win32Control;
  std::string caption() const override { return narrow(window_text(state_.hwnd)); }
};

void Win32Label::fit() {
  HWND label = state_.hwnd;
  HWND parent = GetParent(label);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
  RECT before{};
  GetWindowRect(label, &before);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&before), 2);
  const FormCore::LabelText text = core_.label_text(state_, text_, [&](const std::string& part) {
    return static_cast<int>(text_extent(label, font, widen(part)).cx);
  });
  const std::wstring shown = widen(text.shown);
  const SIZE extent = text_extent(label, font, shown);
  const Extent size =
      toolkit::label_size(state_, !text_.empty(), {before.right - before.left, before.bottom - before.top},
                          {static_cast<int>(extent.cx), static_cast<int>(extent.cy)});
  // The new size first: the control paints a new text at once, in the
  // size it has.
  SetWindowPos(label, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (window_text(label) != shown) SetWindowTextW(label, shown.c_str());
  // The form does not clip its children, so where it paints its background
  // later it paints over the label: the old and the new place are painted
  // now, the form's background first and the label over it.
  RECT after{before.left, before.top, before.left + size.width, before.top + size.height};
  RECT both{};
  UnionRect(&both, &before, &after);
  RedrawWindow(parent, &both, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  if (tooltip) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(label);
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    // A tooltip breaks its lines at CR LF.
    std::wstring tip;
    for (const wchar_t c : widen(text.tooltip)) {
      if (c == L'\n') tip += L'\r';
      tip += c;
    }
    tool.lpszText = tip.data();
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// The entry is taken out and put back in its place, which leaves it
// unselected; the focus rectangle and the scroll position stay.
void Win32ListBox::set_item(int index, const std::string& text) {
  const ChangeOrigin::ProgramChange change(origin);
  items_.set(index, text);
  HWND list = state_.hwnd;
  const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
  const LRESULT caret = SendMessageW(list, LB_GETCARETINDEX, 0, 0);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(widen(text).c_str()));
  if (caret >= 0) SendMessageW(list, LB_SETCARETINDEX, static_cast<WPARAM>(caret), FALSE);
  if (top >= 0) SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// The user changed the list's selection, as a click would have.
void notify_selection_change(HWND list) {
  SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
}

bool moves_in_list(WPARAM key) { return key == VK_DOWN || key == VK_UP || key == VK_HOME || key == VK_PRIOR; }

// The list's own window procedure in front of the system's: the user's
// clicks and keys go to the list's cursor (ListCursor), which says when a
// move selects the first entry; Ctrl+A selects every entry (the system's
// list has no key for it).
LRESULT CALLBACK Win32ListBox::list_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* list = reinterpret_cast<Win32ListBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!list) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_KEYDOWN:
      if (wparam == 'A' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
        list->cursor.user_input();
        if (list->count() > 0 && list->selected_count() < list->count()) {
          SendMessageW(window, LB_SETSEL, TRUE, -1);
          notify_selection_change(window);
        }
        return 0;
      }
      if (moves_in_list(wparam) && list->cursor.first_move(list->count())) {
        const bool was_alone = list->selected_count() == 1 && list->selected(0);
        SendMessageW(window, LB_SETSEL, FALSE, -1);
        SendMessageW(window, LB_SETSEL, TRUE, 0);
        SendMessageW(window, LB_SETCARETINDEX, 0, FALSE);
        SendMessageW(window, LB_SETANCHORINDEX, 0, 0);
        if (!was_alone) notify_selection_change(window);
        return 0;
      }
      list->cursor.user_input();
      break;
    case WM_CHAR:
      if (wparam == 0x01) return 0;  // Ctrl+A's character: not a letter to search for
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: list->cursor.user_input(); break;
    default: break;
  }
  return CallWindowProcW(list->system_proc_, window, message, wparam, lparam);
}

}  // namespace

std::unique_ptr<toolkit::Control> make_control(const FormCore& form, Win32State state) {
  switch (state.layout.kind) {
    case ControlKind::Label: return std::make_unique<Win32Label>(form, std::move(state));
    case ControlKind::EditBox: return std::make_unique<Win32EditBox>(form, std::move(state));
    case ControlKind::ListBox: return std::make_unique<Win32ListBox>(form, std::move(state));
    case ControlKind::Button: return std::make_unique<Win32Button>(form, std::move(state));
    case ControlKind::GroupBox: return std::make_unique<Win32GroupBox>(form, std::move(state));
    case ControlKind::OpenDialog: return make_open_dialog(form, std::move(state));
  }
  return nullptr;
}

void refit(toolkit::Control& control) {
  if (auto* label = dynamic_cast<Win32Label*>(&control)) label->fit();
}

bool users_change(toolkit::Control& list) { return static_cast<Win32ListBox&>(list).origin.users(); }

void create_window(HWND form, FormCore::Entry& entry) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  Win32State& s = win32_state(entry);
  const ControlSpec& layout = s.layout;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (toolkit::takes_focus(layout) ? WS_TABSTOP : 0) |
                (layout.enabled ? 0 : WS_DISABLED);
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
    case ControlKind::OpenDialog: break;
  }
  s.hwnd = CreateWindowExW(ex_style, cls, text.c_str(), style, 0, 0, 1, 1, form,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(s.id)), instance, nullptr);
  if (!s.hwnd) throw std::runtime_error("The control " + layout.name + " could not be created");
  if (auto* list = dynamic_cast<Win32ListBox*>(entry.control.get())) list->subclass();
  if (auto* edit = dynamic_cast<Win32EditBox*>(entry.control.get())) {
    SendMessageW(s.hwnd, EM_SETLIMITTEXT, 0, 0);  // no limit
    if (!layout.text.empty()) edit->set_text(layout.text);
  }
  if (auto* label = dynamic_cast<Win32Label*>(entry.control.get())) {
    label->set_text(layout.text);
    if (layout.path_ellipsis) {
      label->tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr, instance, nullptr);
      TOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = form;
      tool.uId = reinterpret_cast<UINT_PTR>(s.hwnd);
      wchar_t empty[] = L"";
      tool.lpszText = empty;
      SendMessageW(label->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      // A tooltip shows several lines only once it has a width to keep to;
      // the lines themselves are made no wider than the form.
      SendMessageW(label->tooltip, TTM_SETMAXTIPWIDTH, 0, 32767);
    }
  }
}

}  // namespace sembrix::win32
