#include "platform/process/current_folder.h"
#include "platform/win32/wide_text.h"

namespace sembrix::platform {

ErrorCode set_current_folder(const std::string& path) {
  return ::SetCurrentDirectoryW(win32::widen(path).c_str()) ? 0 : static_cast<ErrorCode>(::GetLastError());
}

std::string current_folder() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring path(needed, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(needed, path.data());
  if (got == 0 || got >= needed) return {};
  path.resize(got);
  return win32::narrow(path);
}

}  // namespace sembrix::platform
