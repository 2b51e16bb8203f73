#include "tests/support/current_folder.h"

#include <filesystem>
#include <system_error>

#include "tests/support/utf8_path.h"

namespace sembrix::testing {

namespace fs = std::filesystem;

CurrentFolder::CurrentFolder(const std::string& path) : previous_(fs::current_path().u8string()) {
  fs::current_path(to_path(path));
}

CurrentFolder::~CurrentFolder() {
  std::error_code ignored;
  fs::current_path(to_path(previous_), ignored);
}

}  // namespace sembrix::testing
