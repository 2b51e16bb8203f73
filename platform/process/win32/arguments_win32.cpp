#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include "platform/process/arguments.h"
#include "platform/win32/wide_text.h"

namespace sembrix::platform {

// Split from the wide command line by the system's own rules, the same that
// gave `argv`; `argv` is the fallback should that fail.
std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(win32::narrow(wide[i]));
  ::LocalFree(wide);
  return args;
}

Utf8Console::Utf8Console() {
  DWORD mode = 0;
  const bool console = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
                       ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode);
  const UINT before = ::GetConsoleOutputCP();
  if (console && before != 0 && before != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
    previous_code_page_ = before;
}

Utf8Console::~Utf8Console() {
  if (previous_code_page_ != 0) ::SetConsoleOutputCP(previous_code_page_);
}

void write_standard_output_as_bytes() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace sembrix::platform
