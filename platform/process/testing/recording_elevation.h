// An elevation for tests: the code it takes for a refusal for lack of
// rights is chosen, and every start it was asked for is kept, none made.
#pragma once

#include <string>
#include <vector>

#include "platform/process/elevation.h"

namespace sembrix::platform {

class RecordingElevation final : public Elevation {
 public:
  explicit RecordingElevation(ErrorCode refused) : refused_(refused) {}
  bool refused_for_rights(ErrorCode code) const override { return code == refused_; }
  bool restart_as_administrator(const std::string& folder) override {
    restarts.push_back(folder);
    return starts;
  }
  std::vector<std::string> restarts;
  bool starts = true;

 private:
  ErrorCode refused_;
};

}  // namespace sembrix::platform
