// The process's current folder, changed for the life of an object.
#pragma once

#include <string>

namespace sembrix::testing {

class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& path);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::string previous_;
};

}  // namespace sembrix::testing
