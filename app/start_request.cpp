#include "app/start_request.h"

namespace sembrix::app {

StartRequest parse_start(const std::vector<std::string>& args) {
  StartRequest request;
  std::vector<std::string> folders;
  bool options = true;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      return {StartRequest::Kind::Help, std::nullopt, ""};
    } else if (options && arg == "--version") {
      return {StartRequest::Kind::Version, std::nullopt, ""};
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      if (request.error.empty()) request.error = "unknown option " + arg;
    } else {
      folders.push_back(arg);
    }
  }
  if (request.error.empty() && folders.size() > 1)
    request.error = "one host folder at most, not " + std::to_string(folders.size());
  if (!request.error.empty()) {
    request.kind = StartRequest::Kind::Error;
    return request;
  }
  if (!folders.empty()) request.host_folder = folders.front();
  return request;
}

std::string help_text() {
  return "Usage: sembrix [HOSTFOLDER]\n"
         "       sembrix --help | --version\n"
         "\n"
         "Opens the window that installs one extra window into the panel files\n"
         "(panel.cfg) of many aircraft at once, and removes it again. The window to\n"
         "install is described by tivak.cfg in the host's main folder: its first line\n"
         "is // and the window's title, and all its lines become the window's section.\n"
         "\n"
         "HOSTFOLDER is the host's main folder, the one that holds aircraft or\n"
         "SimObjects; without it, the current folder. Where that holds neither, the\n"
         "window asks for the host's main folder.\n"
         "\n"
         "  --help     show this help and end\n"
         "  --version  show the version and end\n"
         "  --         what follows is the folder, even where it begins with -\n"
         "\n"
         "sembrix-cli does the same from the command line (sembrix-cli --help).\n";
}

std::string version_text() { return std::string("sembrix ") + SEMBRIX_VERSION + "\n"; }

}  // namespace sembrix::app
