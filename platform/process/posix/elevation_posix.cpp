#include "platform/process/elevation.h"

namespace sembrix::platform {

namespace {

// A user who may not change a host's files is told so by the reason; a
// window program is never started again as root.
class NoElevation final : public Elevation {
 public:
  bool refused_for_rights(ErrorCode) const override { return false; }
  bool restart_as_administrator(const std::string&) override { return false; }
};

}  // namespace

Elevation& native_elevation() {
  static NoElevation elevation;
  return elevation;
}

}  // namespace sembrix::platform
