// The text encodings the engine meets in a file's bytes: UTF-8 (which bytes
// are UTF-8, one character at a time for the UTF-16 conversion) and
// Windows-1252, the code page a byte file written on Windows holds its
// titles in. Bytes and text only: the opening of files in an encoding is
// encoded_file.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sembrix::panelcfg {

// The UTF-8 mark (U+FEFF in UTF-8) that some editors put at the start of a
// file: no part of its first line's text.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// True when the bytes are UTF-8 (no overlong form, no surrogate).
bool is_utf8(std::string_view bytes);
// Bytes as text in UTF-8: UTF-8 as it is, anything else read as
// Windows-1252 (its five unassigned bytes as the code points of the same
// value).
std::string text_of(std::string_view bytes);
// Single-byte text as UTF-8, whatever its bytes: Windows-1252 (its five
// unassigned bytes as the code points of the same value, as text_of reads
// them), or ISO-8859-1 (each byte the code point of its value).
std::string utf8_of_windows_1252(std::string_view bytes);
std::string utf8_of_iso_8859_1(std::string_view bytes);
// UTF-16 text without its mark, little- or big-endian, as UTF-8; nullopt
// where the bytes are no UTF-16 text (an odd count, a lone surrogate).
std::optional<std::string> utf8_of_utf16(std::string_view bytes, bool big_endian);
// UTF-8 text in Windows-1252 bytes, where each of its characters has one
// (the five bytes it leaves unassigned stand for themselves, as text_of
// reads them); nullopt where one has none, or the bytes are not UTF-8.
std::optional<std::string> windows_1252_of(std::string_view text);

// Whether bytes handed over in pieces are UTF-8 as is_utf8() reads them
// whole, and whether they hold a character of more than one byte.
class Utf8Check {
 public:
  void see(std::string_view piece);
  bool valid() const { return !invalid_ && open_.empty(); }
  bool ascii() const { return ascii_; }

 private:
  std::string open_;  // a sequence that the next piece may complete
  bool invalid_ = false;
  bool ascii_ = true;
};

// Whether the lines of a byte file, seen one after another, hold UTF-8
// text: some valid multibyte sequence and no byte that is not UTF-8.
class Utf8Evidence {
 public:
  void see(std::string_view line);
  bool holds_utf8_text() const { return multibyte_ && !invalid_; }
  // Nothing more can change the answer: a byte that is not UTF-8 was seen.
  bool settled() const { return invalid_; }

 private:
  bool multibyte_ = false;
  bool invalid_ = false;
};

// One character at a time, for the conversions above and for UTF-16 text
// (encoded_file.cpp); inline, since they run for every character of a
// UTF-16 file.

// Appends the UTF-8 bytes of the code point.
inline void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

enum class Utf8Step { Done, Incomplete, Invalid };

// Decodes one UTF-8 sequence at p (n bytes left, at least one). `used` is
// its length.
inline Utf8Step decode_utf8(const unsigned char* p, std::size_t n, std::uint32_t& cp, std::size_t& used) {
  const unsigned char b = p[0];
  std::size_t length;
  std::uint32_t min;
  if (b < 0x80) {
    cp = b;
    used = 1;
    return Utf8Step::Done;
  } else if ((b & 0xE0) == 0xC0) {
    length = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return Utf8Step::Invalid;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == n) return Utf8Step::Incomplete;
    if ((p[i] & 0xC0) != 0x80) return Utf8Step::Invalid;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return Utf8Step::Invalid;
  used = length;
  return Utf8Step::Done;
}

}  // namespace sembrix::panelcfg
