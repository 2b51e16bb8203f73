// Starting this program again with an administrator's rights: Windows lets
// only administrators change the files below Program Files, where hosts
// live by default, and a program started by an ordinary account is refused
// there.
#pragma once

#include <string>

#include "platform/fs/file_system.h"

namespace sembrix::platform {

class Elevation {
 public:
  virtual ~Elevation() = default;
  // True when a file call that failed with `code` would not have failed
  // for an administrator: on Windows, access denied to a process that runs
  // without an administrator's rights; never elsewhere.
  virtual bool refused_for_rights(ErrorCode code) const = 0;
  // Starts this program again as administrator (the system asks the user
  // first) on the host folder given; false where it was not started (the
  // user said no, or the system cannot).
  virtual bool restart_as_administrator(const std::string& folder) = 0;
};

// The system's.
Elevation& native_elevation();

}  // namespace sembrix::platform
