#include "tests/support/file_attributes.h"

#if defined(_WIN32)
#include "platform/win32/windows_api.h"
#endif

#include <filesystem>
#include <stdexcept>

#include "tests/support/utf8_path.h"

namespace sembrix::testing {

namespace fs = std::filesystem;

void set_read_only(const std::string& path, bool read_only) {
  constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(to_path(path), read_only ? kWrite : fs::perms::owner_write,
                  read_only ? fs::perm_options::remove : fs::perm_options::add);
}

#if defined(_WIN32)
void set_attribute(const std::string& path, Attribute attribute) {
  const std::wstring wide = to_path(path).wstring();
  const DWORD before = ::GetFileAttributesW(wide.c_str());
  const DWORD added = attribute == Attribute::Hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_SYSTEM;
  if (before == INVALID_FILE_ATTRIBUTES || !::SetFileAttributesW(wide.c_str(), before | added))
    throw std::runtime_error("cannot set an attribute of " + path);
}
#endif

}  // namespace sembrix::testing
