#include "platform/process/arguments.h"

#include <csignal>

namespace sembrix::platform {

// The bytes as given: file names on POSIX are bytes, and UTF-8 by custom.
std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

struct Utf8Console::Streams {};

Utf8Console::Utf8Console(ConsoleText) {}
Utf8Console::~Utf8Console() = default;

void write_standard_output_as_bytes() {}

void fail_writes_past_file_size_limit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace sembrix::platform
