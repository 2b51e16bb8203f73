#include "panelcfg/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace sembrix::panelcfg {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kEndOfText = 26;

bool ends_line(char c) { return c == kCR || c == kLF || c == kEndOfText; }

// The index of the first CR, LF or byte 26 in the n bytes at p, or n. Eight
// bytes at a time are passed over when none of them is below 27.
std::size_t find_line_stop(const char* p, std::size_t n) {
  constexpr std::uint64_t kBelow = 0x1b1b1b1b1b1b1b1bULL;  // 27 in every byte
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      // Non-zero when some byte of the word is below 27 (a tab among them).
      if (((word - kBelow) & ~word & kHigh) == 0) {
        i += 8;
        continue;
      }
    }
    for (const std::size_t stop = std::min(n, i + 8); i < stop; ++i) {
      if (ends_line(p[i])) return i;
    }
  }
  return n;
}

}  // namespace

std::string_view line_end_bytes(LineEnd end) {
  switch (end) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::Lf: return "\n";
    case LineEnd::None: break;
  }
  return {};
}

std::string_view line_end_to_write(LineEnd first_line_end) {
  return first_line_end == LineEnd::Lf ? "\n" : "\r\n";
}

// --- LineReader -------------------------------------------------------------

LineReader::LineReader(FileSystem& fs, PendingError& error) : fs_(fs), error_(error) {}

LineReader::~LineReader() {
  if (file_) file_->close();
}

void LineReader::open(const std::string& path) {
  buffer_.clear();
  pos_ = 0;
  failed_ = false;
  ended_ = false;
  lines_read_ = 0;
  last_end_ = first_end_ = LineEnd::None;
  error_.record(open_text_file(fs_, path, file_, encoding_));
  if (!file_) ended_ = true;
}

bool LineReader::fill() {
  if (pos_ < buffer_.size()) return true;
  if (ended_ || failed_ || !file_) return false;
  buffer_.resize(kChunk);
  std::size_t got = 0;
  const ErrorCode code = file_->read(buffer_.data(), buffer_.size(), got);
  buffer_.resize(got);
  pos_ = 0;
  if (code != 0) {
    error_.record(code);
    failed_ = true;
    buffer_.clear();
    return false;
  }
  if (got == 0) {
    ended_ = true;
    return false;
  }
  return true;
}

bool LineReader::at_end() {
  if (!fill()) return true;
  return buffer_[pos_] == kEndOfText;
}

std::string LineReader::read_line() {
  std::string line;
  read_line(line);
  return line;
}

void LineReader::read_line(std::string& line) {
  line.clear();
  last_end_ = LineEnd::None;
  if (at_end()) return;
  ++lines_read_;
  for (;;) {
    if (!fill()) return;  // the last line needs no line end
    const char* begin = buffer_.data() + pos_;
    const std::size_t available = buffer_.size() - pos_;
    const std::size_t n = find_line_stop(begin, available);
    line.append(begin, n);
    pos_ += n;
    if (n == available) continue;  // the line goes on in the next chunk
    const char stop = buffer_[pos_];
    if (stop == kEndOfText) return;  // left in place: nothing after it is read
    ++pos_;
    last_end_ = stop == kLF ? LineEnd::Lf : LineEnd::Cr;
    if (stop == kCR && fill() && buffer_[pos_] == kLF) {
      ++pos_;
      last_end_ = LineEnd::CrLf;
    }
    if (lines_read_ == 1) first_end_ = last_end_;
    return;
  }
}

void LineReader::close() {
  if (file_) {
    error_.record(file_->close());
    file_.reset();
  } else {
    error_.record(EBADF);  // closing a file that is not open is a failure
  }
  ended_ = true;
  buffer_.clear();
  pos_ = 0;
}

// --- LineWriter -------------------------------------------------------------

LineWriter::LineWriter(FileSystem& fs, PendingError& error) : fs_(fs), error_(error) {}

LineWriter::~LineWriter() {
  if (file_) file_->close();
}

void LineWriter::create(const std::string& path, TextEncoding encoding) {
  buffer_.clear();
  buffer_.reserve(kChunk);
  error_.record(fs_.create_write(path, file_));
  if (file_ && encoding == TextEncoding::Utf16Le) file_ = utf16_writer(std::move(file_));
}

void LineWriter::write_line(std::string_view line) {
  if (!file_) return;  // a file not open for writing takes nothing
  if (buffer_.size() + line.size() + line_end_.size() > kChunk && !buffer_.empty()) flush();
  if (line.size() >= kChunk) {
    error_.record(file_->write(line.data(), line.size()));
    buffer_.append(line_end_);
    return;
  }
  buffer_.append(line);
  buffer_.append(line_end_);
}

void LineWriter::flush() {
  if (file_ && !buffer_.empty()) error_.record(file_->write(buffer_.data(), buffer_.size()));
  buffer_.clear();
}

void LineWriter::close() {
  if (!file_) {
    error_.record(EBADF);
    return;
  }
  flush();
  error_.record(file_->close());
  file_.reset();
}

}  // namespace sembrix::panelcfg
