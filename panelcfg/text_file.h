// Text files as the panel configuration operations read and write them:
// byte lines, one pending error shared by a sequence of file operations.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "panelcfg/utf16.h"
#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

using platform::ErrorCode;
using platform::FileSystem;

// The error of a sequence of file operations. A failing operation stores its
// code; nothing is skipped because of it; the sequence takes the code once at
// its end. The first failure's code is kept, since it names the cause: later
// ones (closing a file that never opened) follow from it.
class PendingError {
 public:
  void record(ErrorCode code) {
    if (code != 0 && code_ == 0) code_ = code;
  }
  ErrorCode take() {
    ErrorCode code = code_;
    code_ = 0;
    return code;
  }

 private:
  ErrorCode code_ = 0;
};

// How a line read ended: CR LF, a lone CR, a lone LF, or not at all (the
// end of the text, a byte 26).
enum class LineEnd { None, CrLf, Cr, Lf };

// The bytes of a line end.
std::string_view line_end_bytes(LineEnd end);
// The line end that a rewrite writes after every line, given the one that
// ends the file's first line: LF for a lone LF, else CR LF.
std::string_view line_end_to_write(LineEnd first_line_end);

// Reads a file line by line. A line ends at CR LF, at a lone CR or at a lone
// LF; a byte 26 ends the readable text; lines have no length limit. A file
// that could not be opened reads as no text at all. A file that begins with
// FF FE is read as UTF-16 LE text, its lines handed out in UTF-8.
class LineReader {
 public:
  LineReader(FileSystem& fs, PendingError& error);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  void open(const std::string& path);
  // True when no byte is left, the next byte is 26, a read failed or the
  // file is not open.
  bool at_end();
  // The next line without its line end; the empty line at the end.
  std::string read_line();
  // The same into `line`, reusing its storage.
  void read_line(std::string& line);
  // True while the last line read is the first line of the file.
  bool on_first_line() const { return lines_read_ == 1; }
  // How the last line read ended, and how the file's first line did.
  LineEnd last_line_end() const { return last_end_; }
  LineEnd first_line_end() const { return first_end_; }
  // How the open file's bytes stand for its text.
  TextEncoding encoding() const { return encoding_; }
  void close();

 private:
  bool fill();

  FileSystem& fs_;
  PendingError& error_;
  std::unique_ptr<platform::ReadFile> file_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  bool ended_ = false;
  std::size_t lines_read_ = 0;
  LineEnd last_end_ = LineEnd::None;
  LineEnd first_end_ = LineEnd::None;
  TextEncoding encoding_ = TextEncoding::Bytes;
};

// Writes lines, each followed by its line end (CR LF unless set), through a
// buffer; as UTF-16 LE with its mark when created so.
class LineWriter {
 public:
  LineWriter(FileSystem& fs, PendingError& error);
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  void create(const std::string& path, TextEncoding encoding = TextEncoding::Bytes);
  void set_line_end(std::string_view end) { line_end_ = end; }
  void write_line(std::string_view line);
  // Flushes the buffer; the bytes reach the disk before this returns.
  void close();

 private:
  void flush();

  FileSystem& fs_;
  PendingError& error_;
  std::unique_ptr<platform::WriteFile> file_;
  std::string buffer_;
  std::string_view line_end_ = "\r\n";
};

}  // namespace sembrix::panelcfg
