// Another program's hold on a file, as a running host application keeps its
// panel files. Windows only: POSIX has no such hold.
#pragma once

#if defined(_WIN32)
#include <string>

namespace sembrix::testing {

// The file open for reading, letting others read it but neither write,
// rename nor delete it, for the life of the object.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool held() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

}  // namespace sembrix::testing
#endif
