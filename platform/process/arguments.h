// The arguments a program was started with, and its text output, as UTF-8
// on every platform. On Windows the narrow argv is in the system's ANSI code
// page, which cannot hold every folder name; the wide command line can.
#pragma once

#include <string>
#include <vector>

namespace sembrix::platform {

// The arguments after the program's name. `argc` and `argv` are main's.
std::vector<std::string> program_arguments(int argc, char** argv);

// While it lives, a console that the program writes to shows its UTF-8
// output as such (on Windows the console's output code page is set to UTF-8
// and put back afterwards; elsewhere nothing changes). Output that goes to
// a file or a pipe is UTF-8 bytes in any case.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  [[maybe_unused]] unsigned previous_code_page_ = 0;  // 0: nothing to put back (used on Windows only)
};

// From now on standard output passes the program's bytes as written. On
// Windows it otherwise turns each LF into CR LF, which would change the line
// ends a patch carries; elsewhere nothing changes.
void write_standard_output_as_bytes();

}  // namespace sembrix::platform
