#include "tests/support/held_open.h"

#if defined(_WIN32)
#include "platform/win32/windows_api.h"

#include "tests/support/utf8_path.h"

namespace sembrix::testing {

HeldOpen::HeldOpen(const std::string& path) {
  const HANDLE handle = ::CreateFileW(to_path(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) handle_ = handle;
}

HeldOpen::~HeldOpen() {
  if (handle_ != nullptr) ::CloseHandle(handle_);
}

}  // namespace sembrix::testing
#endif
