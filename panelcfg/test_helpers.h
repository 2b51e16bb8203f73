// Small helpers for the engine's tests: panel files written from lines, read
// back as lines, in a temporary host folder.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace sembrix::panelcfg::test {

using Lines = std::vector<std::string>;

inline std::string join_lines(const Lines& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Splits at CR LF, lone CR and lone LF; a missing end after the last line is
// no extra line.
inline Lines split_lines(const std::string& text) {
  Lines lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A host folder: the temporary file and the window definition file lie in
// it, the panel files below it.
struct Host {
  sembrix::testing::TempDir dir;
  std::string temp() const { return dir.at("tivak.tmp"); }
  std::string window_file() const { return dir.at("tivak.cfg"); }
  std::string panel(const std::string& folder = "aircraft/a") const {
    return dir.at(folder + "/panel.cfg");
  }
};

}  // namespace sembrix::panelcfg::test
