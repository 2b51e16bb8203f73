// Paths are UTF-8 strings in the program; std::filesystem would read a
// narrow string in the system's code page on Windows. For the support
// sources only.
#pragma once

#include <filesystem>
#include <string_view>

namespace sembrix::testing {

inline std::filesystem::path to_path(std::string_view utf8) {
  return std::filesystem::u8path(utf8.begin(), utf8.end());
}

}  // namespace sembrix::testing
