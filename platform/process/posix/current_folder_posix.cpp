#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/process/current_folder.h"

namespace sembrix::platform {

ErrorCode set_current_folder(const std::string& path) { return ::chdir(path.c_str()) == 0 ? 0 : errno; }

std::string current_folder() {
  for (std::size_t size = 4096; size <= (1u << 20); size *= 2) {
    std::vector<char> buffer(size);
    if (::getcwd(buffer.data(), buffer.size())) return buffer.data();
    if (errno != ERANGE) return {};
  }
  return {};
}

}  // namespace sembrix::platform
