// Small helpers for the tests of the engine and the command line: panel
// files written from lines, read back as lines, in a temporary host folder.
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

// UTF-8 text as a UTF-16 LE file's bytes, FF FE first, and back; written
// here independently of the engine's own conversion.
inline std::string utf16_file_of(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  auto unit = [&out](unsigned u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    unsigned cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

inline std::string utf8_of_utf16_file(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    unsigned cp = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
      const unsigned low = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

inline bool is_utf16_file(const std::string& bytes) { return bytes.rfind("\xFF\xFE", 0) == 0; }

// A file's text: a UTF-16 file's in UTF-8, any other file's bytes.
inline std::string text_of_file(const std::string& bytes) {
  return is_utf16_file(bytes) ? utf8_of_utf16_file(bytes) : bytes;
}

// The file with every line end made `end`; a UTF-16 file stays UTF-16.
inline std::string with_line_ends(const std::string& bytes, const std::string& end) {
  const std::string text = join_lines(split_lines(text_of_file(bytes)), end);
  return is_utf16_file(bytes) ? utf16_file_of(text) : text;
}

// A host folder: the temporary file and the window definition file lie in
// it, the panel files below it.
struct Host {
  sembrix::testing::TempDir dir;
  std::string temp() const { return dir.at("tivak.tmp"); }
  std::string window_file() const { return dir.at("tivak.cfg"); }
  std::string panel(const std::string& folder = "aircraft/a") const { return dir.at(folder + "/panel.cfg"); }
};

}  // namespace sembrix::panelcfg::test
