#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "panelcfg/panelcfg.h"
#include "platform/process/arguments.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = sembrix::platform::program_arguments(argc, argv);
  // A console shows each line as the window shows a title: its bytes as
  // UTF-8 where they are, else as Windows-1252 (a dry run's diff carries
  // the panel file's own bytes).
  const sembrix::platform::Utf8Console console(sembrix::panelcfg::text_of);
  if (sembrix::cli::prints_patch(args)) sembrix::platform::write_standard_output_as_bytes();
  const int status = sembrix::cli::run_cli(args, std::cout, std::cerr, sembrix::platform::native_file_system());
  std::cout.flush();
  std::cerr.flush();
  return status;
}
