// Text between UTF-8, as the program holds it everywhere, and UTF-16, as
// the wide-character Win32 calls take and give it. Windows only; each
// Win32 layer converts at its own seam through these.
#pragma once

#include "platform/win32/windows_api.h"

#include <cstddef>
#include <cwchar>
#include <string>

namespace sembrix::win32 {

inline std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

inline std::string narrow(const wchar_t* wide, std::size_t length) {
  if (length == 0) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), size, nullptr, nullptr);
  return text;
}

inline std::string narrow(const std::wstring& wide) { return narrow(wide.data(), wide.size()); }
inline std::string narrow(const wchar_t* wide) { return narrow(wide, std::wcslen(wide)); }

}  // namespace sembrix::win32
