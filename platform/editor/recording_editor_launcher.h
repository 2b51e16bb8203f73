// A launcher for tests: it starts nothing and keeps every path it was given.
#pragma once

#include <string>
#include <vector>

#include "platform/editor/editor_launcher.h"

namespace sembrix::platform {

class RecordingEditorLauncher final : public EditorLauncher {
 public:
  void start(const std::string& path) override { started.push_back(path); }
  std::vector<std::string> started;
};

}  // namespace sembrix::platform
