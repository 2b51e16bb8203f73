// The Win32 application object, its event loop and the icon; the controls,
// the dialogs, long work and the form stand in the files beside this one
// (win32_backend.h).
#include "platform/toolkit/win32/win32_toolkit.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/toolkit/scaling.h"
#include "platform/toolkit/win32/win32_backend.h"
#include "platform/toolkit/xpm_picture.h"

namespace sembrix::win32 {

namespace {

Win32Application* g_application = nullptr;  // the one application object of the process

std::string executable_title() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  return toolkit::title_from_executable(narrow(std::wstring(path, length)));
}

void register_class(const wchar_t* name, WNDPROC proc, HICON icon) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = proc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.hIcon = icon;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  cls.lpszClassName = name;
  RegisterClassExW(&cls);  // fails harmlessly when a second application registers it again
}

}  // namespace

Win32Application* the_application() { return g_application; }

Win32Application::Win32Application(const Options& options) : ApplicationCore(options, executable_title()) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  icon_ = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
  register_class(kFormClass, form_proc, icon_);
  register_class(kProgressClass, progress_proc, icon_);
  g_application = this;
}

Win32Application::~Win32Application() {
  if (g_application == this) g_application = nullptr;
  if (own_icon_) DestroyIcon(own_icon_);
}

std::optional<int> Win32Application::system_screen_width() const {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  if (width <= 0) return std::nullopt;
  return width;
}

// The system's resolution, which the program is aware of: its captions
// and message boxes are drawn at it (144 at a scaling of 150%).
std::optional<int> Win32Application::system_pixels_per_inch() const {
  HDC screen = GetDC(nullptr);
  const int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  if (ppi <= 0) return std::nullopt;
  return ppi;
}

// The work area of the screen at the point, or of the nearest one; else
// the system's work area.
std::optional<Bounds> Win32Application::system_work_area(Position at) const {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromPoint(POINT{at.left, at.top}, MONITOR_DEFAULTTONEAREST), &info)) {
    const RECT& r = info.rcWork;
    return Bounds{r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  RECT area{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return std::nullopt;
  return Bounds{area.left, area.top, area.right - area.left, area.bottom - area.top};
}

std::unique_ptr<CoreForm> Win32Application::make_form(const FormSpec& layout) {
  return std::make_unique<Win32Form>(*this, layout);
}

std::unique_ptr<toolkit::Work> Win32Application::start_work(const WorkProgress& progress,
                                                            std::chrono::milliseconds delay) {
  CoreForm* main = main_form();
  return make_work(runner(), main_hwnd(), main ? static_cast<Win32Form*>(main)->form_font() : nullptr, widen(title()),
                   progress, delay);
}

int Win32Application::show_and_run(toolkit::Form& main_form) {
  HWND window = window_of(main_form);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) deliver(message);
  return 0;
}

// The icon is the program's resource "MAINICON" where it has one (the
// same picture); a program without it takes the picture given here.
void Win32Application::set_icon(const char* const* xpm) {
  if (!icon_) icon_ = own_icon_ = icon_from_xpm(xpm);
  for (Win32Form* form : forms_) apply_icon(form->hwnd());
}

HWND Win32Application::main_hwnd() const {
  CoreForm* main = main_form();
  return main ? static_cast<Win32Form*>(main)->hwnd() : nullptr;
}

void Win32Application::added(Win32Form* form) {
  forms_.push_back(form);
  apply_icon(form->hwnd());
}

void Win32Application::removed(Win32Form* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
}

Win32Form* Win32Application::form_of(HWND window) const {
  for (Win32Form* form : forms_)
    if (is_window_or_child(window, form->hwnd())) return form;
  return nullptr;
}

void Win32Application::apply_icon(HWND window) {
  if (!icon_ || !window) return;
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
}

std::unique_ptr<toolkit::Application> make_application(const Options& options) {
  return std::make_unique<Win32Application>(options);
}

HWND window_of(toolkit::Control& control) {
  if (auto* form = dynamic_cast<Win32Form*>(&control)) return form->hwnd();
  if (auto* holder = dynamic_cast<toolkit::StateHolder*>(&control))
    return static_cast<Win32State&>(holder->state()).hwnd;
  return nullptr;
}

HICON icon_from_xpm(const char* const* xpm) {
  using toolkit::read_xpm;
  using toolkit::XpmColour;
  using toolkit::XpmPicture;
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

std::unique_ptr<Application> create_application(const char*, const char*) { return win32::make_application(); }

}  // namespace sembrix::toolkit
