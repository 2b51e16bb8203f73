#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "panelcfg/panelcfg.h"
#include "platform/process/arguments.h"

int main(int argc, char** argv) {
  sembrix::platform::fail_writes_past_file_size_limit();
  int status = 1;
  try {
    const std::vector<std::string> args = sembrix::platform::program_arguments(argc, argv);
    // A console shows each line as the window shows a title: its bytes as
    // UTF-8 where they are, else as Windows-1252 (a dry run's diff carries
    // the panel file's own bytes).
    const sembrix::platform::Utf8Console console(sembrix::panelcfg::text_of);
    if (sembrix::cli::prints_patch(args)) sembrix::platform::write_standard_output_as_bytes();
    status = sembrix::cli::run_cli(args, std::cout, std::cerr, sembrix::platform::native_file_system());
    std::cout.flush();
    std::cerr.flush();
  } catch (const std::bad_alloc&) {
    // What was rewritten before stays rewritten; the file in hand was left
    // as it was (a rewrite takes the panel file's place only at its end).
    std::fputs("sembrix-cli: out of memory; the run stopped\n", stderr);
    status = 1;
  }
  return status;
}
