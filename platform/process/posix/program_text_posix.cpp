#include <cstdio>

#include "platform/process/program_text.h"

namespace sembrix::platform {

// Standard output, whatever it is: a terminal, a file or a pipe.
void show_program_text(const std::string&, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace sembrix::platform
