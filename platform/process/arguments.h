// The arguments a program was started with, and its text output, as UTF-8
// on every platform. On Windows the narrow argv is in the system's ANSI code
// page, which cannot hold every folder name; the wide command line can.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sembrix::platform {

// The arguments after the program's name. `argc` and `argv` are main's.
std::vector<std::string> program_arguments(int argc, char** argv);

// How the bytes of one line written to a console become the UTF-8 text it
// shows (a line of a panel file may be in another encoding).
using ConsoleText = std::string (*)(std::string_view line);

// While it lives, std::cout and std::cerr show their UTF-8 text as such
// where they reach a console: on Windows such a stream is written with
// WriteConsoleW, as UTF-16, whatever the console's code page, each line
// (up to and with its LF) first turned into text by `as_text` where one is
// given; elsewhere nothing changes. A stream that goes to a file or a pipe
// passes its bytes unchanged in any case.
class Utf8Console {
 public:
  explicit Utf8Console(ConsoleText as_text = nullptr);
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  struct Streams;
  std::unique_ptr<Streams> streams_;  // the streams taken over, to give back
};

// From now on standard output passes the program's bytes as written. On
// Windows it otherwise turns each LF into CR LF, which would change the line
// ends a patch carries; elsewhere nothing changes.
void write_standard_output_as_bytes();

// From now on a write past the process's file-size limit (ulimit -f) fails
// with the system's "File too large", which the program reports as any
// failed write, instead of ending the program without a word (POSIX's
// SIGXFSZ); on Windows, which has no such limit, nothing changes.
void fail_writes_past_file_size_limit();

}  // namespace sembrix::platform
