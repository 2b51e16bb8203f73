// What the Win32 backend does beyond what the shared window tests see: the
// window's styles and order, the system's own ways to click, long work,
// the resources.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "app/sembrix_icon.h"
#include "app/tform1.h"
#include "app/testing/window_driver.h"
#include "app/window_test_host.h"
#include "platform/fs/file_system.h"
#include "platform/toolkit/win32/win32_toolkit.h"

namespace sembrix::app {
namespace {

using namespace sembrix::app::testing;
using win32::window_of;

// Fixture for windows opened on the Win32 backend itself. SetUp only lays out the host folder;
// each test calls open() when it wants a window, because the progress delay and the screen width
// are fixed in the options the application is made from.
class Win32WindowTest : public DrivenWindowTest {
 protected:
  void SetUp() override {
    host.write("tivak.cfg", kWindowFile);
    for (const char* name : {"a", "b", "c"}) host.write(std::string("aircraft/") + name + "/panel.cfg", kPanelWithout);
  }
  // Can be called again within a test to get a window at another screen width. The old form goes
  // first, since it holds a reference to the application replaced below; control pointers and
  // window handles taken before the call are dead after it.
  void open(std::optional<int> progress_delay_ms = {}, int screen_width = 800) {
    form.reset();
    win32::Options options = toolkit::four_by_three_screen(screen_width);
    options.progress_delay_ms = progress_delay_ms;
    app = win32::make_application(options);
    form = std::make_unique<TForm1>(*app, platform::native_file_system(), editor);
    driver->show(form->form());
  }
  HWND hwnd(toolkit::Control* control) { return window_of(*control); }
  HWND main() { return window_of(form->form()); }
};

// Every text is drawn from an outline font, which has every size: at a
// size the bitmap "MS Sans Serif" lacks, the system would give a bitmap
// font of another size, stretched and letter-spaced.
TEST_F(Win32WindowTest, EveryTextIsDrawnFromAnOutlineFontAtEverySize) {
  // Measures the font the control really uses: its metrics, the width of one fixed caption, and
  // whether it has outlines. GetFontData with no buffer only asks for a table's size and gives
  // GDI_ERROR where the font lacks that table.
  auto facts = [&](toolkit::Control* control) {
    HWND window = hwnd(control);
    HDC dc = GetDC(window);
    // A DC from GetDC starts with the system's default font, so without this selection the
    // measurements would describe that font and not the control's.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Outlines: a TrueType 'glyf' or an OpenType 'CFF ' table, not bitmaps alone.
    const bool outlines = GetFontData(dc, 0x66796C67, 0, nullptr, 0) != GDI_ERROR ||
                          GetFontData(dc, 0x20464643, 0, nullptr, 0) != GDI_ERROR;
    SIZE text{};
    const std::wstring caption = L"Window Title:";
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return std::make_tuple(metrics, text.cx, outlines);
  };
  open();
  // The caption's width at the default 800 pixel screen is the yardstick for the wider ones. It is
  // kept as a number because the next open() destroys this label.
  const long design_width = std::get<1>(facts(form->Label2));
  for (int screen : {1024, 1920, 2560}) {
    SCOPED_TRACE(screen);
    open({}, screen);
    for (toolkit::Control* control :
         std::vector<toolkit::Control*>{form->Label2, form->showbtn, form->ListBox1, form->Label3}) {
      const auto [metrics, width, outlines] = facts(control);
      EXPECT_TRUE(outlines) << control->name();
      // Height less internal leading is the character height without the room for accents, the
      // measure in which a font's pixel size is given. One pixel is left for rounding.
      EXPECT_NEAR(metrics.tmHeight - metrics.tmInternalLeading, driver->font_pixels(*control), 1) << control->name();
    }
    // The caption as wide as its font's size asks, not letter-spaced.
    const double ratio = static_cast<double>(std::get<1>(facts(form->Label2))) / design_width;
    // 13 is taken as the label's font size in pixels at the 800 pixel width. A 26 pixel font gives
    // a ratio of 2, so the caption must come out between 1.7 and 2.3 times its first width.
    const double size_ratio = static_cast<double>(driver->font_pixels(*form->Label2)) / 13;
    EXPECT_NEAR(ratio, size_ratio, size_ratio * 0.15);
  }
}

TEST_F(Win32WindowTest, DialogBorderWithTheSystemMenuOnly) {
  open();
  const LONG style = GetWindowLongW(main(), GWL_STYLE);
  const LONG ex_style = GetWindowLongW(main(), GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_TRUE(ex_style & WS_EX_DLGMODALFRAME);
  // FALSE returns the window's own copy of the system menu; TRUE would reset it to the default and
  // lose the removals checked here.
  HMENU menu = GetSystemMenu(main(), FALSE);
  // GetMenuState gives -1 only for an item that does not exist, so a command that is merely greyed
  // would still fail this check.
  for (UINT gone : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE})
    EXPECT_EQ(GetMenuState(menu, gone, MF_BYCOMMAND), static_cast<UINT>(-1)) << gone;
  EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenu(main()), nullptr);
}

// The tab order itself is a shared window test; here the system's tab stops.
TEST_F(Win32WindowTest, TheLabelsAndTheGroupBoxAreNoTabStops) {
  open();
  for (toolkit::Control* skipped :
       {static_cast<toolkit::Control*>(form->Label1), static_cast<toolkit::Control*>(form->winfilelabel),
        static_cast<toolkit::Control*>(form->GroupBox1)})
    EXPECT_FALSE(GetWindowLongW(hwnd(skipped), GWL_STYLE) & WS_TABSTOP) << skipped->name();
}

TEST_F(Win32WindowTest, TheGroupBoxLiesBelowItsButtons) {
  open();
  for (toolkit::Button* button : {form->changebtn, form->wineditbtn}) {
    RECT r{};
    GetWindowRect(hwnd(button), &r);
    // GetWindowRect answers in screen coordinates, while the child search below wants the main
    // window's client coordinates.
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(main(), &centre);
    // The buttons and the group box overlap as direct children of the main window. The search
    // returns the topmost child at the point, so a group box lying above would be found here in
    // place of the button.
    EXPECT_EQ(ChildWindowFromPointEx(main(), centre, CWP_SKIPINVISIBLE), hwnd(button)) << button->name();
  }
  // The button type is a number in the low style bits, not a flag, so it is masked out and
  // compared whole.
  EXPECT_EQ(GetWindowLongW(hwnd(form->GroupBox1), GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
}

TEST_F(Win32WindowTest, TheListSelectsExtendedAndKeepsTheOrderOfItsEntries) {
  open();
  const LONG style = GetWindowLongW(hwnd(form->ListBox1), GWL_STYLE);
  EXPECT_TRUE(style & LBS_EXTENDEDSEL);
  EXPECT_FALSE(style & LBS_SORT);
  EXPECT_FALSE(style & WS_HSCROLL);
  // The scan at start has filled the list; it is emptied so that the rows below count from 0. In a
  // sorted list "  a" would come before "  z".
  form->ListBox1->clear();
  for (const char* text : {"  z", "  a", "# m"}) form->ListBox1->append(text);
  EXPECT_EQ(driver->shown_item(*form->ListBox1, 0), "  z");
  EXPECT_EQ(driver->shown_item(*form->ListBox1, 1), "  a");
  EXPECT_EQ(driver->shown_item(*form->ListBox1, 2), "# m");
  // A vertical scroll bar once the entries do not fit, and still none across.
  for (int i = 0; i < 40; ++i) form->ListBox1->append("  " + std::string(200, 'w'));
  // The style is read again because the system sets WS_VSCROLL only while the bar is shown. The
  // added lines are also far wider than the list, which would bring out a horizontal bar if one
  // were allowed.
  const LONG full = GetWindowLongW(hwnd(form->ListBox1), GWL_STYLE);
  EXPECT_TRUE(full & WS_VSCROLL);
  EXPECT_FALSE(full & WS_HSCROLL);
}

TEST_F(Win32WindowTest, TheApplicationTitleComesFromTheProgramsName) {
  open();
  EXPECT_EQ(app->title(), "Win32_window_tests");
  form->ListBox1->clear();
  driver->double_click_row(*form->ListBox1, -1);
  ASSERT_EQ(driver->boxes.size(), 1u);
  EXPECT_EQ(driver->boxes[0].title, "Win32_window_tests");
}

// What the screen shows of a window's client area, a pixel at a time.
std::vector<COLORREF> screen_pixels(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Copies the pixels as they stand and asks for no repaint, so remains of an earlier text are
  // captured too.
  BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(memory, x, y));
  // The bitmap has to leave the DC before it is deleted, as GDI does not delete a bitmap that is
  // still selected.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return pixels;
}

// The system hands out WM_PAINT only when nothing else is queued, so running until the queue is
// empty also carries out the pending repaints.
void run_waiting_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) win32::deliver(message);
}

TEST_F(Win32WindowTest, ThePathLabelIsRepaintedWholeAfterEveryChangeOfItsText) {
  open();
  HWND label = hwnd(form->winfilelabel);
  // Short and long paths alternate, so a label that failed to erase its background would show the
  // end of the longer text behind the shorter one.
  const char* const texts[] = {"C:\\hosts\\tivak.cfg", "C:\\Program Files\\Host\\defs\\fuel planner.cfg", "tivak.cfg",
                               "D:\\a much longer folder name\\with more in it\\other.cfg"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    form->winfilelabel->set_text(text);
    run_waiting_messages();
    // Must be taken before RedrawWindow below, which paints everything afresh and would hide an
    // incomplete repaint.
    const std::vector<COLORREF> shown = screen_pixels(label);
    // The same label painted anew from the form down.
    RedrawWindow(main(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const std::vector<COLORREF> whole = screen_pixels(label);
    ASSERT_EQ(shown.size(), whole.size());
    // The text is there to be seen: not all of it background.
    EXPECT_NE(std::count(whole.begin(), whole.end(), whole.front()), static_cast<std::ptrdiff_t>(whole.size()));
    EXPECT_TRUE(shown == whole);
  }
}

TEST_F(Win32WindowTest, LongWorkShowsItsDialogDiscardsInputAndCancels) {
  open(0);  // the progress dialog opens at the first report
  {
    // The work lasts as long as this object. Leaving the inner block destroys it, and the checks
    // after the block rely on that having closed the dialog and enabled the main window again.
    auto work = app->begin_work({10, true});
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    work->report("3 of 10 panels", 3);
    HWND dialog = FindWindowW(L"SembrixProgress", nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), main());
    EXPECT_FALSE(IsWindowEnabled(main()));
    HWND bar = FindWindowExW(dialog, nullptr, PROGRESS_CLASSW, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 3);
    // A click on Create File while the work runs is dropped.
    RECT r{};
    GetClientRect(hwnd(form->createbtn), &r);
    const LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
    // Posted messages reach a button even while its main window is disabled, since disabling only
    // stops real mouse and keyboard input. The click therefore waits in the queue, and the running
    // work itself has to discard it.
    PostMessageW(hwnd(form->createbtn), WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(hwnd(form->createbtn), WM_LBUTTONUP, 0, centre);
    EXPECT_FALSE(work->cancelled());
    // SendMessage returns only after the button has handled the click, so the cancellation can be
    // checked on the very next line.
    SendMessageW(FindWindowExW(dialog, nullptr, L"Button", L"Cancel"), BM_CLICK, 0, 0);
    EXPECT_TRUE(work->cancelled());
  }
  EXPECT_EQ(FindWindowW(L"SembrixProgress", nullptr), nullptr);
  EXPECT_TRUE(IsWindowEnabled(main()));
  driver->press(*form->showbtn);  // lets anything still queued through
  EXPECT_TRUE(editor.started.empty());
  // The same button works once the work is over, which shows that the earlier click was dropped
  // and not that the button does nothing.
  driver->press(*form->createbtn);
  EXPECT_EQ(editor.started.size(), 1u);
}

TEST_F(Win32WindowTest, ShortWorkOpensNoDialog) {
  // With a delay of a minute the report below comes far too early for a dialog. Both checks run
  // while the work object is still alive.
  open(60000);
  auto work = app->begin_work({0, false});
  work->report("1 panel file found", 1);
  EXPECT_EQ(FindWindowW(L"SembrixProgress", nullptr), nullptr);
  EXPECT_TRUE(IsWindowEnabled(main()));
}

// What an icon shows drawn on white and on black: equal where it is opaque.
std::vector<DWORD> drawn(HICON icon, COLORREF background) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = 32;
  // A negative height stores the rows from the top down, and 32 bits a pixel make each one a
  // DWORD, so pixel (x, y) is element y * 32 + x.
  header.bmiHeader.biHeight = -32;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 32, 32};
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  // GDI may hold drawing calls back in a batch; they must be finished before the bitmap's memory
  // is read directly. That memory belongs to the bitmap, so the pixels are copied out before it is
  // deleted.
  GdiFlush();
  std::vector<DWORD> pixels(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + 32 * 32);
  // The top byte is no part of the colour and could make equal colours compare unequal.
  for (DWORD& p : pixels) p &= 0xFFFFFF;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

TEST(Win32Resources, MainIconIs32By32InAtMost16ColoursAndShowsTheProgramsPicture) {
  HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, 32, 32, 0));
  ASSERT_NE(icon, nullptr);
  const std::vector<DWORD> on_white = drawn(icon, RGB(255, 255, 255)), on_black = drawn(icon, RGB(0, 0, 0));
  std::vector<DWORD> colours;
  int transparent = 0;
  for (std::size_t i = 0; i < on_white.size(); ++i) {
    // A see-through pixel takes the background, FFFFFF on white and 0 on black, and so differs. An
    // opaque black one is 0 in both and counts as a colour.
    if (on_white[i] != on_black[i]) {
      ++transparent;
      continue;
    }
    if (std::find(colours.begin(), colours.end(), on_white[i]) == colours.end()) colours.push_back(on_white[i]);
  }
  EXPECT_LE(colours.size(), 15u);  // and transparency
  EXPECT_GT(colours.size(), 2u);
  EXPECT_GT(transparent, 0);
  // The picture of the Linux icon, made into an icon at run time, shows the same.
  HICON made = win32::icon_from_xpm(kMainIcon);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(drawn(made, RGB(255, 255, 255)), on_white);
  EXPECT_EQ(drawn(made, RGB(0, 0, 0)), on_black);
  DestroyIcon(made);
  DestroyIcon(icon);
}

TEST(Win32Resources, AnUnreadablePictureMakesNoIcon) {
  // The first string gives width, height, number of colours and characters per pixel. Each picture
  // strays in one point: two characters per pixel, a colour given by name, and a pixel "b" that
  // the colour table lacks.
  const char* const two_chars[] = {"2 1 1 2", "aa c #000000", "aaaa"};
  const char* const unknown_colour[] = {"2 1 1 1", "a c red", "aa"};
  const char* const unknown_pixel[] = {"2 1 1 1", "a c #000000", "ab"};
  for (const char* const* xpm : {two_chars, unknown_colour, unknown_pixel})
    EXPECT_EQ(win32::icon_from_xpm(xpm), nullptr) << xpm[1];
}

TEST(Win32Resources, VersionAndManifest) {
  HRSRC version = FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));  // RT_VERSION
  EXPECT_NE(version, nullptr);
  HRSRC manifest = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(manifest, nullptr);
  const char* text = static_cast<const char*>(LockResource(LoadResource(nullptr, manifest)));
  // The resource is not ended by a zero byte, so its length has to come from SizeofResource.
  const std::string manifest_text(text, SizeofResource(nullptr, manifest));
  EXPECT_NE(manifest_text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest_text.find("<dpiAware"), std::string::npos);
}

}  // namespace
}  // namespace sembrix::app
