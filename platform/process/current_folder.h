// The process's current folder, against which every relative path the
// program uses is taken. Paths are UTF-8 on every platform.
#pragma once

#include <string>

#include "platform/fs/file_system.h"

namespace sembrix::platform {

// Makes the folder the process's current folder: 0, or the platform's error
// code (the file system's describe() gives its text).
ErrorCode set_current_folder(const std::string& path);

// The full path of the current folder; empty when it cannot be had.
std::string current_folder();

}  // namespace sembrix::platform
