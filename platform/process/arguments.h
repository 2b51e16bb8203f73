// The arguments a program was started with, as UTF-8 text on every
// platform. On Windows the narrow argv is in the system's ANSI code page,
// which cannot hold every folder name; the wide command line can.
#pragma once

#include <string>
#include <vector>

namespace sembrix::platform {

// The arguments after the program's name. `argc` and `argv` are main's.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace sembrix::platform
