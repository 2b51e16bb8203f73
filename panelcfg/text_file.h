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
// FF FE is read as UTF-16 LE text, its lines handed out in UTF-8. Lines are
// found in the read buffer itself, which grows only to hold a line longer
// than it.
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
  // The same as a view into the read buffer, valid until the next call on
  // this reader.
  std::string_view next_line();

  // Whole lines taken in one piece, their line ends included.
  struct Run {
    std::string_view bytes;  // valid until the next call on this reader
    std::size_t lines = 0;
  };
  // The longest run of whole lines from here on, within what the buffer
  // holds and at most `max_lines` of them, that read_line() would hand out
  // one by one, none holding a byte 26. With a `line_end` (CR LF, CR or LF),
  // each line of the run ends with exactly that, so that a writer ending
  // every line with it writes the run back as the very same bytes; with an
  // empty `line_end`, lines may end in any way (for a pass that only reads).
  // With `stop_at_sections`, the run also stops before any line holding a
  // "[", so no line that starts a section is in it. Never takes the first
  // line of the file (its byte-order mark is not part of its key). An empty
  // run means: read the next line with read_line() or next_line().
  Run take_run(std::string_view line_end, bool stop_at_sections,
               std::size_t max_lines = static_cast<std::size_t>(-1));

  // Before any line is read: reads on until the buffer holds the whole
  // file, where that is no more than one buffer, so that a second reading
  // of the file can take its bytes from here (open_copy). True when it does.
  bool holds_whole_file();
  // Opens this reader on a copy of the whole file that `whole` holds, as if
  // it had opened the same file again; closing it closes no file.
  void open_copy(const LineReader& whole);

  // True while the last line read is the first line of the file.
  bool on_first_line() const { return lines_read_ == 1; }
  // How the last line read ended, and how the file's first line did.
  LineEnd last_line_end() const { return last_end_; }
  LineEnd first_line_end() const { return first_end_; }
  // How the open file's bytes stand for its text.
  TextEncoding encoding() const { return encoding_; }
  // The file open here (EBADF when none is, or the reader is on a copy).
  ErrorCode identity(platform::FileIdentity& id) const;
  void close();

 private:
  // Moves the unread bytes to the front, grows the buffer when they fill it,
  // and reads more behind them. False at the end of the file or on failure.
  bool read_more();
  // Makes at least one unread byte available, if the file has one.
  bool fill() { return pos_ < end_ || read_more(); }

  FileSystem& fs_;
  PendingError& error_;
  std::unique_ptr<platform::ReadFile> file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;  // the unread bytes are [pos_, end_)
  std::size_t end_ = 0;
  bool failed_ = false;
  bool ended_ = false;
  bool copy_ = false;  // open on bytes another reader held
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

  // Creates the file as FileSystem::create_new does, like `like` where given.
  void create(const std::string& path, TextEncoding encoding = TextEncoding::Bytes,
              const platform::FileIdentity* like = nullptr);
  // The file open here (EBADF when none is).
  ErrorCode identity(platform::FileIdentity& id) const;
  void set_line_end(std::string_view end) { line_end_ = end; }
  void write_line(std::string_view line);
  // Writes the bytes as they are, for whole lines that already end the way
  // write_line() ends them (see LineReader::take_run).
  void write_bytes(std::string_view bytes);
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
