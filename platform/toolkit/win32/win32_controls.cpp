// The Win32 controls: fonts, texts, the controls' interfaces over their
// windows, and the list's own window procedure.
#include "platform/toolkit/win32/win32_backend.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "platform/toolkit/scaling.h"

namespace sembrix::win32 {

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

template <class Interface>
Bounds Win32Control<Interface>::bounds() const {
  if (!hwnd()) return {};
  RECT r{};
  GetWindowRect(hwnd(), &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd()), reinterpret_cast<POINT*>(&r), 2);
  const POINT origin = form_.parent_origin(this->state_.layout.parent);
  return {r.left - origin.x, r.top - origin.y, r.right - r.left, r.bottom - r.top};
}

template class Win32Control<toolkit::Label>;
template class Win32Control<toolkit::EditBox>;
template class Win32Control<toolkit::ListBox>;
template class Win32Control<toolkit::Button>;
template class Win32Control<toolkit::GroupBox>;
template class Win32Control<toolkit::OpenDialog>;

void Win32Label::fit() {
  HWND label = state_.hwnd;
  HWND parent = GetParent(label);
  HFONT font = state_.own_font ? state_.own_font : form_.form_font();
  RECT before{};
  GetWindowRect(label, &before);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&before), 2);
  const FormCore::LabelText text = core_.label_text(state_, text_, [&](const std::string& part) {
    return static_cast<int>(text_extent(label, font, widen(part)).cx);
  });
  const std::wstring shown = widen(text.shown);
  const SIZE extent = text_extent(label, font, shown);
  const Extent size = toolkit::label_size(state_, !text_.empty(), {before.right - before.left, before.bottom - before.top},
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
    std::wstring tip = widen(text.tooltip);
    tool.lpszText = tip.data();
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void Win32EditBox::set_text(const std::string& text) {
  const std::wstring wide = widen(text);
  const bool same = window_text(state_.hwnd) == wide;
  set_.set(text, wide);
  if (!same) SetWindowTextW(state_.hwnd, wide.c_str());
}

int Win32ListBox::selected_count() const {
  const LRESULT n = SendMessageW(state_.hwnd, LB_GETSELCOUNT, 0, 0);
  return n < 0 ? 0 : static_cast<int>(n);
}

bool Win32ListBox::selected(int index) const {
  items_.check(index);
  return SendMessageW(state_.hwnd, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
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

int Win32ListBox::item_index() const {
  return cursor.current(static_cast<int>(SendMessageW(state_.hwnd, LB_GETCARETINDEX, 0, 0)), count());
}

// The focus rectangle goes back to the first line, where the next Down goes.
void Win32ListBox::clear_current() {
  const ChangeOrigin::ProgramChange change(origin);
  cursor.reset();
  if (count() > 0) SendMessageW(state_.hwnd, LB_SETCARETINDEX, 0, FALSE);
}

void Win32ListBox::append(const std::string& text) {
  const ChangeOrigin::ProgramChange change(origin);
  items_.append(text);
  SendMessageW(state_.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(text).c_str()));
}

void Win32ListBox::clear() {
  const ChangeOrigin::ProgramChange change(origin);
  items_.clear();
  cursor.reset();
  SendMessageW(state_.hwnd, LB_RESETCONTENT, 0, 0);
}

namespace {

// The user changed the list's selection, as a click would have.
void notify_selection_change(HWND list) {
  SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

bool moves_in_list(WPARAM key) { return key == VK_DOWN || key == VK_UP || key == VK_HOME || key == VK_PRIOR; }

}  // namespace

// The list's own window procedure in front of the system's: the user's
// clicks and keys go to the list's cursor (ListCursor), which says when a
// move selects the first entry; Ctrl+A selects every entry (the system's
// list has no key for it).
LRESULT CALLBACK list_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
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
    case WM_LBUTTONDBLCLK:
      list->cursor.user_input();
      break;
    default:
      break;
  }
  return CallWindowProcW(list->system_proc_, window, message, wparam, lparam);
}

void Win32ListBox::subclass() {
  SetWindowLongPtrW(state_.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  system_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(state_.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(list_proc)));
}

}  // namespace sembrix::win32
