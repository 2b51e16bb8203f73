#include "platform/win32/windows_api.h"

#include "platform/process/program_text.h"
#include "platform/win32/wide_text.h"

namespace sembrix::platform {

namespace {

using win32::widen;

// A console's text as the system shows it: UTF-16, LF as CR LF.
std::wstring console_text(const std::string& text) {
  std::wstring wide;
  for (wchar_t c : widen(text)) {
    if (c == L'\n') wide += L'\r';
    wide += c;
  }
  return wide;
}

}  // namespace

// A window program has no console of its own. Its standard output, where
// the user sent it to a file or a pipe, takes the UTF-8 bytes; else the
// console of the program that started it (a command prompt) takes the text;
// else a message box shows it.
void show_program_text(const std::string& title, const std::string& text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const DWORD type = out && out != INVALID_HANDLE_VALUE ? GetFileType(out) : FILE_TYPE_UNKNOWN;
  if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) {
    DWORD written = 0;
    if (WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return;
  }
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      // The prompt was printed before this program started: a new line first.
      const std::wstring shown = L"\r\n" + console_text(text);
      DWORD written = 0;
      const BOOL ok = WriteConsoleW(console, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);
      CloseHandle(console);
      FreeConsole();
      if (ok) return;
    } else {
      FreeConsole();
    }
  }
  MessageBoxW(nullptr, widen(text).c_str(), widen(title).c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace sembrix::platform
