// A file opened in the encoding its first bytes tell, beneath the line
// layer (text_file.h): a file that begins with the mark FF FE is UTF-16 LE
// text, decoded to UTF-8 as it is read and encoded back as it is written, so
// that every line rule works on its text; any other file is its bytes. The
// conversions of the characters themselves are text_encodings.h's.
#pragma once

#include <memory>
#include <string>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

enum class TextEncoding {
  Bytes,    // the bytes are the text's bytes
  Utf16Le,  // FF FE, then UTF-16 LE code units; read and written as UTF-8
};

// The code a read or a write of UTF-16 LE text fails with when the bytes are
// not such text: an odd byte count, a lone surrogate, or (when writing) bytes
// that are not UTF-8.
using platform::kNotUtf16Text;

// Opens a file for reading and tells its encoding from its first two bytes.
// A UTF-16 LE file reads as its text in UTF-8, without the mark; any other
// file reads as its bytes. With `checksum`, every byte of the file that is
// read through `file` is added to it (it starts anew here), as the file
// holds it, before any decoding. With `watch`, the file's watch_writes() is
// asked for before its first byte is read, and kept there (none where the
// system gives none).
platform::ErrorCode open_text_file(platform::FileSystem& fs, const std::string& path,
                                   std::unique_ptr<platform::ReadFile>& file, TextEncoding& encoding,
                                   platform::ContentChecksum* checksum = nullptr,
                                   std::shared_ptr<const platform::WriteWatch>* watch = nullptr);

// A file open for writing that takes UTF-8 and writes FF FE and UTF-16 LE.
std::unique_ptr<platform::WriteFile> utf16_writer(std::unique_ptr<platform::WriteFile> file);

// True when the whole file is UTF-16 LE text after its mark.
bool is_utf16_text_file(platform::FileSystem& fs, const std::string& path);

}  // namespace sembrix::panelcfg
