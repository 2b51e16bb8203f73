#include "tests/support/wine.h"

#if defined(_WIN32)
#include "platform/win32/windows_api.h"
#endif

namespace sembrix::testing {

bool running_under_wine() {
#if defined(_WIN32)
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace sembrix::testing
