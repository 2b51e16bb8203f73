// The version that a Windows program's executable carries in its version
// resource, read from the file's bytes on every system alike.
#pragma once

#include <optional>
#include <string>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

// The major number of the file version in the executable's version
// resource (the high word of VS_FIXEDFILEINFO's dwFileVersionMS); nullopt
// when the file cannot be read, is no PE file, or has no version resource.
// Only the headers and the resource section are held, and that section
// only up to 32 MiB.
std::optional<int> executable_major_version(platform::FileSystem& fs, const std::string& path);

}  // namespace sembrix::panelcfg
