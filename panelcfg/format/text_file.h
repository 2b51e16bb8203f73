// Text files as the panel configuration operations read and write them:
// byte lines, one pending error shared by a sequence of file operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "panelcfg/format/encoded_file.h"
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

// Where the pieces of a line go when it is passed on without being held.
using PieceSink = std::function<void(std::string_view piece)>;

class TextReplay;

// Reads a file line by line. A line ends at CR LF, at a lone CR or at a lone
// LF; a byte 26 ends the readable text; lines have no length limit. A file
// that could not be opened reads as no text at all. A file that begins with
// FF FE is read as UTF-16 LE text, its lines handed out in UTF-8. Lines are
// found in the read buffer itself, which holds 64 KiB.
//
// A line longer than the buffer (a long line) is never held whole, so memory
// stays flat whatever a file holds. Reading it hands out a stand-in instead:
// a short line that every recognition rule reads as it reads the real one,
// since the rules look only at a line's start (the byte-order mark, whether
// blanks lead, the first bytes of its key), at whether anything but blanks
// follows, and at whether the line is UTF-8 and holds a character of more
// than one byte. The stand-in is the mark where the line has one, the first
// leading blank where there are any, the key's first key_reach() bytes (and
// the rest of a character cut there), and where more than blanks follows
// them, one character: "x", or one of two bytes, or a byte that is no UTF-8,
// so that the stand-in is as much UTF-8 as the line. The real bytes are then
// passed on in pieces through a TextReplay (copy_long_line), which reads
// them from the file once more.
class LineReader {
 public:
  LineReader(FileSystem& fs, PendingError& error);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Lines up to about `bytes` long are held whole and handed out as they
  // are (the buffer grows to hold them); only longer ones are long lines.
  // For a file that must be held whole anyway and is refused above a size.
  void hold_lines_up_to(std::size_t bytes);
  // How many bytes of a long line's key its stand-in holds: at least the
  // reach of every rule applied to it (the title rule's, TitleRule::reach(),
  // the longest). 64 unless asked for more.
  void set_key_reach(std::size_t bytes);
  std::size_t key_reach() const { return key_reach_; }

  void open(const std::string& path);
  // From the next open() on, every byte read from the file is added to a
  // checksum, as the file holds it (taken_checksum()), and the file is
  // watched for writers from before its first byte is read, where the
  // system can (ReadFile::watch_writes).
  void take_checksum() { checksummed_ = true; }
  // The checksum of the bytes read from the file last opened, from its
  // start, and how many they are: set in `id` (FileIdentity::checksum), so
  // that a replace can tell whether the file still holds them, with the
  // watch taken at its opening (FileIdentity::watch). Leaves `id` as it is
  // unless take_checksum() was asked for before the open.
  void taken_checksum(platform::FileIdentity& id) const {
    if (!checksummed_) return;
    id.checksum = checksum_.value();
    id.checksummed = checksum_.bytes();
    id.watch = watch_;
  }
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
  // line of the file (its byte-order mark is not part of its key). With
  // `stop_at_idents`, it also stops before any line whose first byte may
  // begin an "ident" key (a blank, a control byte, an I in either case). An
  // empty run means: read the next line with read_line() or next_line().
  Run take_run(std::string_view line_end, bool stop_at_sections, std::size_t max_lines = static_cast<std::size_t>(-1),
               bool stop_at_idents = false);

  // Before any line is read: reads on until the buffer holds the whole
  // file, where that is no more than one buffer, so that a second reading
  // of the file can take its bytes from here (open_copy). True when it does.
  bool holds_whole_file();
  // Opens this reader on a copy of the whole file that `whole` holds, as if
  // it had opened the same file again; closing it closes no file.
  void open_copy(const LineReader& whole);

  // True when the line last read by next_line() or read_line() is a long
  // line: what they handed out is its stand-in.
  bool line_is_long() const { return long_; }
  // True when `line` is the stand-in that was handed out for the long line
  // last read (not, say, a copy of an earlier line held by the caller).
  bool is_stand_in(std::string_view line) const {
    return long_ && line.data() == stand_in_.data() && line.size() == stand_in_.size();
  }
  // Where the line last read starts in the file's text (its UTF-8 for a
  // UTF-16 file), and how many bytes it holds, its line end aside.
  std::uint64_t line_start() const { return line_start_; }
  std::uint64_t line_size() const { return line_size_; }
  // Hands the bytes of the long line last read to `piece`, read again
  // through `replay`; where `edited` (the stand-in with bytes replaced, as
  // with_number() replaces them) differs from the stand-in, the bytes it
  // stands for are replaced alike.
  void copy_long_line(TextReplay& replay, std::string_view edited, const PieceSink& piece) const;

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
  // Reads the long line that starts at pos_ to its end, making its stand-in.
  // Kept out of line: next_line()'s loop stays small for the usual lines.
#if defined(__GNUC__)
  __attribute__((noinline, cold))
#endif
  std::string_view
  read_long_line();
  // Sets the line end of the line just read from the stop byte at pos_.
  void take_line_end();

  friend class TextReplay;
  FileSystem& fs_;
  PendingError& error_;
  std::string path_;
  std::unique_ptr<platform::ReadFile> file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t most_capacity_;
  std::size_t key_reach_ = 64;
  std::size_t pos_ = 0;  // the unread bytes are [pos_, end_)
  std::size_t end_ = 0;
  std::uint64_t passed_ = 0;  // bytes of the text before buffer_[0]
  std::uint64_t line_start_ = 0;
  std::uint64_t line_size_ = 0;
  bool long_ = false;
  std::string stand_in_;                 // the long line's
  std::size_t lead_in_stand_in_ = 0;     // the mark and the blank before its key
  std::size_t key_end_in_stand_in_ = 0;  // where the key's bytes in it end
  std::uint64_t lead_in_line_ = 0;       // the mark and all the blanks before the key
  bool failed_ = false;
  bool ended_ = false;
  bool copy_ = false;  // open on bytes another reader held
  std::size_t lines_read_ = 0;
  LineEnd last_end_ = LineEnd::None;
  LineEnd first_end_ = LineEnd::None;
  TextEncoding encoding_ = TextEncoding::Bytes;
  bool checksummed_ = false;
  platform::ContentChecksum checksum_;
  std::shared_ptr<const platform::WriteWatch> watch_;
};

// Reads a file's text again, forward from any place, for a line that the
// reader that met it did not hold (LineReader::copy_long_line). It opens the
// file the reader has open when first asked, and again only to go back.
class TextReplay {
 public:
  explicit TextReplay(const LineReader& reader);
  ~TextReplay();
  TextReplay(const TextReplay&) = delete;
  TextReplay& operator=(const TextReplay&) = delete;

  // Hands bytes [from, from + size) of the text to `piece`, in pieces. Text
  // missing there (the file shrank since) is a failure of the reading.
  void copy(std::uint64_t from, std::uint64_t size, const PieceSink& piece);
  // Closes the file, if open; a later copy opens it again.
  void close();

 private:
  bool open_at_start();

  FileSystem& fs_;
  PendingError& error_;
  const LineReader& reader_;
  std::string path_;  // of the file open here
  std::unique_ptr<platform::ReadFile> file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0, end_ = 0;  // unread bytes, the first at offset at_
  std::uint64_t at_ = 0;
  bool failed_ = false;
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
  // The checksum of the bytes written to the file last created, as they
  // reach it (encoded), and how many they are (FileIdentity::checksum).
  void written_checksum(platform::FileIdentity& id) const {
    id.checksum = checksum_.value();
    id.checksummed = checksum_.bytes();
  }
  // The file open here (EBADF when none is).
  ErrorCode identity(platform::FileIdentity& id) const;
  void set_line_end(std::string_view end) { line_end_ = end; }
  void write_line(std::string_view line);
  // Writes the bytes as they are, for whole lines that already end the way
  // write_line() ends them (see LineReader::take_run).
  void write_bytes(std::string_view bytes);
  // A line in pieces: its bytes, then its end.
  void write_piece(std::string_view piece);
  void end_line();
  // A piece of a line that stands for bytes of the same length known only
  // later (ASCII, one unit each in UTF-16): fill_in() writes those in its
  // place before close(), and the checksum counts them.
  struct Blank {
    std::uint64_t at = 0;
    std::size_t size = 0;
  };
  Blank write_blank(std::string_view bytes);
  void fill_in(const Blank& blank, std::string_view bytes);
  // Flushes the buffer; the bytes reach the disk before this returns.
  void close();

 private:
  void flush();

  FileSystem& fs_;
  PendingError& error_;
  std::unique_ptr<platform::WriteFile> file_;
  std::string buffer_;
  std::string_view line_end_ = "\r\n";
  platform::ContentChecksum checksum_;
};

}  // namespace sembrix::panelcfg
