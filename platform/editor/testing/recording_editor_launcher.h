// A launcher for tests: it starts nothing and keeps every path it was given;
// it answers as a machine with or without an editor would.
#pragma once

#include <string>
#include <vector>

#include "platform/editor/editor_launcher.h"

namespace sembrix::platform {

class RecordingEditorLauncher final : public EditorLauncher {
 public:
  bool start(const std::string& path) override {
    started.push_back(path);
    return editor_found;
  }
  std::vector<std::string> started;
  bool editor_found = true;
};

}  // namespace sembrix::platform
