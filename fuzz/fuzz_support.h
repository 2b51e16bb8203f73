// What the fuzz targets share: splitting one input into a title, a window
// definition file and a panel file; a per-process work folder; files as
// line lists, read by the same line rules as the engine's, written out
// independently so that the targets do not check the engine against
// itself.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace sembrix::fuzz {

using Lines = std::vector<std::string>;

// The input is TITLE \0 WINDOW-FILE \0 PANEL-FILE: the panel file takes all
// the rest, zero bytes included. Missing parts are empty. Bytes that cannot
// stand in a line (CR, LF, 26) are taken out of the title: a title comes
// from one line of a file or from a one-line edit box.
struct Input {
  std::string title;
  std::string window_file;
  std::string panel;
};

inline Input split_input(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  Input input;
  std::size_t first = all.find('\0');
  std::string_view title = all.substr(0, first);
  for (char byte : title)
    if (byte != '\r' && byte != '\n' && byte != 26) input.title.push_back(byte);
  if (first == std::string_view::npos) return input;
  const std::size_t second = all.find('\0', first + 1);
  input.window_file = std::string(
      all.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
  if (second != std::string_view::npos) input.panel = std::string(all.substr(second + 1));
  return input;
}

// The lines of a file's bytes: CR LF, a lone CR and a lone LF each end a
// line; a byte 26 ends the text; the last line needs no line end, and a
// text that ends with a line end has no empty line after it.
inline Lines lines_of(std::string_view bytes) {
  const std::size_t stop = bytes.find('\x1a');
  if (stop != std::string_view::npos) bytes = bytes.substr(0, stop);
  Lines lines;
  std::string line;
  bool open = false;  // a line has begun and not yet ended
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    if (byte == '\r' || byte == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      open = false;
      if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line.push_back(byte);
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

// What a file written line by line holds: each line followed by `end`.
inline std::string bytes_of(const Lines& lines, std::string_view end = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines) bytes.append(line).append(end);
  return bytes;
}

// The line end a rewrite writes: LF where the text's first line ends with a
// lone LF, else CR LF.
inline std::string_view line_end_for(std::string_view text) {
  const std::size_t stop = text.find_first_of("\r\n\x1a");
  return stop != std::string_view::npos && text[stop] == '\n' ? "\n" : "\r\n";
}

// A file's text: a file that begins with FF FE is UTF-16 LE, its text the
// code points after the mark in UTF-8 (`valid` false for an odd byte count
// or a lone surrogate); any other file's text is its bytes.
struct FileText {
  bool utf16 = false;
  bool valid = true;
  std::string text;
};

inline FileText text_of_file(std::string_view bytes) {
  FileText file;
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') {
    file.text = std::string(bytes);
    return file;
  }
  file.utf16 = true;
  bytes.remove_prefix(2);
  if (bytes.size() % 2 != 0) file.valid = false;
  auto unit = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8;
  };
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    unsigned code = unit(i);
    if (code >= 0xDC00 && code < 0xE000) file.valid = false;
    if (code >= 0xD800 && code < 0xDC00) {
      if (i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (unit(++i) - 0xDC00);
      } else {
        file.valid = false;
      }
    }
    std::string& t = file.text;
    if (code < 0x80) {
      t += static_cast<char>(code);
    } else if (code < 0x800) {
      t += static_cast<char>(0xC0 | code >> 6);
      t += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      t += static_cast<char>(0xE0 | code >> 12);
      t += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      t += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      t += static_cast<char>(0xF0 | code >> 18);
      t += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      t += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      t += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return file;
}

inline bool is_ascii(std::string_view bytes) {
  for (char byte : bytes)
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  return true;
}

// The rewritten file is whole lines of text, each with the line end that the
// input's text calls for, in the input's encoding.
inline void check_written(const FileText& input, const std::string& out_bytes, const Lines& after);

[[noreturn]] inline void violated(const char* what) {
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

inline void check(bool holds, const char* what) {
  if (!holds) violated(what);
}

inline void check_written(const FileText& input, const std::string& out_bytes, const Lines& after) {
  const FileText out = text_of_file(out_bytes);
  check(out.utf16 == input.utf16 && out.valid, "the output is not in the input's encoding");
  check(out.text == bytes_of(after, line_end_for(input.text)),
        "the output is not whole lines with the input's line end");
}

// A work folder for this process, on tmpfs where there is one, removed at
// exit. The fuzz targets write their files here, never into the current
// folder.
class WorkFolder {
 public:
  WorkFolder() {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/sembrix-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) violated("cannot make the work folder");
    path_ = pattern;
  }
  ~WorkFolder() {
    for (const char* name : {"panel.cfg", "tivak.cfg", "tivak.tmp", "second.cfg"}) ::unlink(at(name).c_str());
    ::rmdir(path_.c_str());
  }
  std::string at(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline const WorkFolder& work_folder() {
  static const WorkFolder folder;
  return folder;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) violated("cannot write a work file");
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) violated("a panel file is missing");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- Independent readings of the few line kinds the invariants need --------

inline std::string_view trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

inline std::string upper_cased(std::string_view text) {
  std::string out(text);
  for (char& byte : out)
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  return out;
}

// The line trimmed and upper-cased; on a file's first line a UTF-8
// byte-order mark is not part of it.
inline std::string key_of(std::string_view line, bool first_line) {
  if (first_line && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  return upper_cased(trimmed(line));
}

inline bool is_titles_header(std::string_view line, bool first_line) {
  return key_of(line, first_line).compare(0, 15, "[WINDOW TITLES]") == 0;
}

inline bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// The number of a line whose key begins with `word` followed by exactly two
// digits, or -1. With `any_third` a third digit does not matter (for a test
// that must not miss a number whatever a reader makes of it). The first line
// of a file may begin with a UTF-8 byte-order mark, which is not part of its
// key.
inline int number_after(std::string_view line, std::string_view word, bool first_line, bool any_third = false) {
  if (first_line && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  const std::string key = upper_cased(trimmed(line));
  if (key.compare(0, word.size(), word) != 0 || key.size() < word.size() + 2) return -1;
  const char a = key[word.size()], b = key[word.size() + 1];
  if (!is_digit(a) || !is_digit(b)) return -1;
  if (!any_third && key.size() > word.size() + 2 && is_digit(key[word.size() + 2])) return -1;
  return (a - '0') * 10 + (b - '0');
}

// --- Text as the hosts read it ------------------------------------------------

// The code point of the UTF-8 sequence at `at` and its length, or 0 where no
// valid sequence (shortest form, no surrogate, at most 10FFFF) starts there.
inline std::size_t utf8_at(std::string_view bytes, std::size_t at, std::uint32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
  std::size_t n = b(0) < 0x80             ? 1
                  : (b(0) & 0xE0) == 0xC0 ? 2
                  : (b(0) & 0xF0) == 0xE0 ? 3
                  : (b(0) & 0xF8) == 0xF0 ? 4
                                          : 0;
  if (n == 0 || at + n > bytes.size()) return 0;
  cp = n == 1 ? b(0) : b(0) & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b(k) & 0x3F);
  }
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

inline bool valid_utf8(std::string_view bytes) {
  std::uint32_t cp;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = utf8_at(bytes, at, cp);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

// Windows-1252's characters for 80 to 9F (the five it leaves out stand for
// themselves).
inline constexpr std::uint32_t kCp1252[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                              0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                              0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};

inline void put_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Bytes as the text they stand for, in UTF-8: UTF-8 where they are valid
// UTF-8, else each byte a Windows-1252 character.
inline std::string as_text(std::string_view bytes) {
  if (valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    put_utf8(out, byte >= 0x80 && byte < 0xA0 ? kCp1252[byte - 0x80] : byte);
  }
  return out;
}

// UTF-8 text in Windows-1252 bytes; false where a character has no byte.
inline bool as_windows_1252(std::string_view text, std::string& out) {
  out.clear();
  std::uint32_t cp;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = utf8_at(text, at, cp);
    if (n == 0) return false;
    at += n;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    std::size_t i = 0;
    while (i < 32 && kCp1252[i] != cp) ++i;
    if (i == 32) return false;
    out += static_cast<char>(0x80 + i);
  }
  return true;
}

// The title rule on text: a window entry (WINDOW and exactly two digits)
// whose whole title, after blanks, "=" and blanks, equals the title (a to z
// case folded, both trimmed), both read as text.
inline bool entry_matches(std::string_view line, const std::string& title, bool first_line) {
  const std::string title_text = upper_cased(as_text(trimmed(title)));
  if (title_text.empty()) return false;
  if (first_line && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  const std::string key = upper_cased(as_text(trimmed(line)));
  if (key.compare(0, 6, "WINDOW") != 0 || key.size() < 8 || !is_digit(key[6]) || !is_digit(key[7])) return false;
  if (key.size() > 8 && is_digit(key[8])) return false;
  std::size_t at = 8;
  while (at < key.size() && static_cast<unsigned char>(key[at]) <= 32) ++at;
  if (at == key.size() || key[at] != '=') return false;
  return trimmed(std::string_view(key).substr(at + 1)) == title_text;
}

inline bool starts_a_section(std::string_view line) {
  const std::string_view key = trimmed(line);
  return !key.empty() && key.front() == '[';
}

// The first line of a window section that an install wrote: "//" and the
// title or the window file's title, as text, a to z case folded, trimmed.
inline bool marks_install(std::string_view line, const std::string& title, const std::string& file_title) {
  const std::string_view key = trimmed(line);
  if (key.substr(0, 2) != "//" || upper_cased(as_text(trimmed(title))).empty()) return false;
  const std::string named = upper_cased(as_text(trimmed(key.substr(2))));
  const std::string file = upper_cased(as_text(trimmed(file_title)));
  return named == upper_cased(as_text(trimmed(title))) || (!file.empty() && named == file);
}

// --- Window files with blocks, read independently ----------------------------

inline bool is_block_header(std::string_view line) { return trimmed(line).substr(0, 2) == "+["; }

// A window file's lines: the window's own (its body) before the first line
// whose key begins with "+[", the blank lines right before that line left
// out (but the first line); `blocks` where there is such a line.
struct WindowModel {
  Lines body;
  bool blocks = false;
  // The body's lines and the blocks' name=value lines: the lines the file
  // gives the panel, for the UTF-8 evidence.
  Lines given;
};

inline WindowModel window_model(const Lines& window) {
  WindowModel model;
  std::size_t i = 0;
  for (; i < window.size() && !is_block_header(window[i]); ++i) model.body.push_back(window[i]);
  if (i == window.size()) {
    model.given = model.body;
    return model;
  }
  model.blocks = true;
  while (model.body.size() > 1 && trimmed(model.body.back()).empty()) model.body.pop_back();
  model.given = model.body;
  for (; i < window.size(); ++i) {
    const std::string_view key = trimmed(window[i]);
    if (key.empty() || key.substr(0, 2) == "//" || key.front() == ';' || is_block_header(key)) continue;
    if (key.find('=') != std::string_view::npos) model.given.emplace_back(key);
  }
  return model;
}

// A record of a line added to another section: "//+[SECTION] LINE".
inline bool is_record(std::string_view line) { return trimmed(line).substr(0, 4) == "//+["; }

// The name of the section a line starts, trimmed and upper-cased; empty for
// any other line.
inline std::string section_named(std::string_view line) {
  const std::string_view key = trimmed(line);
  if (key.empty() || key.front() != '[') return {};
  const std::size_t close = key.find(']');
  if (close == std::string_view::npos) return {};
  return upper_cased(trimmed(key.substr(1, close - 1)));
}

// The windows of the title that the first window titles section (one that
// is not the file's last line) names: whether any does, and whether one of
// them was installed from a window file: the first section of its number
// after the titles section begins with the install's mark.
struct TitleWindowsSeen {
  bool any = false;
  bool installed = false;
};

inline TitleWindowsSeen title_windows(const Lines& lines, const std::string& title, const std::string& file_title) {
  TitleWindowsSeen seen;
  std::size_t i = 0;
  while (i < lines.size() && !is_titles_header(lines[i], i == 0)) ++i;
  if (i + 1 >= lines.size()) return seen;
  bool of_title[100] = {};
  std::size_t j = i + 1;
  for (; j < lines.size() && !starts_a_section(lines[j]); ++j) {
    if (!entry_matches(lines[j], title, false)) continue;
    seen.any = true;
    of_title[number_after(lines[j], "WINDOW", false)] = true;
  }
  bool looked_at[100] = {};
  for (std::size_t k = j; k < lines.size(); ++k) {
    const int n = number_after(lines[k], "[WINDOW", false);
    if (n < 0 || !of_title[n] || looked_at[n]) continue;
    looked_at[n] = true;
    if (k + 1 < lines.size() && !starts_a_section(lines[k + 1]) && marks_install(lines[k + 1], title, file_title))
      seen.installed = true;
  }
  return seen;
}

}  // namespace sembrix::fuzz
