// UTF-16 LE text files beneath the line layer: a file that begins with the
// mark FF FE is decoded to UTF-8 as it is read and encoded back as it is
// written, so that every line rule works on its text. Also the few text
// conversions that putting bytes into such a file needs.
#pragma once

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

enum class TextEncoding {
  Bytes,    // the bytes are the text's bytes
  Utf16Le,  // FF FE, then UTF-16 LE code units; read and written as UTF-8
};

// The code a read or a write of UTF-16 LE text fails with when the bytes are
// not such text: an odd byte count, a lone surrogate, or (when writing) bytes
// that are not UTF-8.
inline constexpr platform::ErrorCode kNotUtf16Text = EILSEQ;

// Opens a file for reading and tells its encoding from its first two bytes.
// A UTF-16 LE file reads as its text in UTF-8, without the mark; any other
// file reads as its bytes. With `checksum`, every byte of the file that is
// read through `file` is added to it (it starts anew here), as the file
// holds it, before any decoding.
platform::ErrorCode open_text_file(platform::FileSystem& fs, const std::string& path,
                                   std::unique_ptr<platform::ReadFile>& file, TextEncoding& encoding,
                                   platform::ContentChecksum* checksum = nullptr);

// A file open for writing that takes UTF-8 and writes FF FE and UTF-16 LE.
std::unique_ptr<platform::WriteFile> utf16_writer(std::unique_ptr<platform::WriteFile> file);

// True when the whole file is UTF-16 LE text after its mark.
bool is_utf16_text_file(platform::FileSystem& fs, const std::string& path);

// True when the bytes are UTF-8 (no overlong form, no surrogate).
bool is_utf8(std::string_view bytes);
// Bytes as text in UTF-8: UTF-8 as it is, anything else read as
// Windows-1252 (its five unassigned bytes as the code points of the same
// value).
std::string text_of(std::string_view bytes);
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

}  // namespace sembrix::panelcfg
