#include "panelcfg/format/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "panelcfg/format/text_encodings.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sembrix::panelcfg {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kEndOfText = 26;
constexpr char kSectionStart = '[';

bool ends_line(char c) { return c == kCR || c == kLF || c == kEndOfText; }

int lowest_bit(std::uint64_t bits) { return __builtin_ctzll(bits); }
int highest_bit(std::uint64_t bits) { return 63 - __builtin_clzll(bits); }
// Without a popcount instruction in the baseline, the builtin is a library
// call; this counts the bits in a few register operations.
int bit_count(std::uint64_t bits) {
  bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// Where in a block of up to 64 bytes the CRs, the LFs and the bytes that
// stop a run (26, and "[" when asked) stand: bit i for byte i. For
// LineReader::take_run(), whose invariants text_file.h states.
struct BlockBits {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t stop = 0;
  // With `idents`: the bytes that may begin an "ident" key at a line's start
  // (a blank or a control byte, which a key is trimmed of, or an I).
  std::uint64_t key_start = 0;
};

#if defined(__SSE2__)
std::uint64_t bits_of(__m128i a, __m128i b, __m128i c, __m128i d, __m128i byte) {
  const auto mask = [&](__m128i v) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, byte))));
  };
  return mask(a) | mask(b) << 16 | mask(c) << 32 | mask(d) << 48;
}
#endif

BlockBits block_bits(const char* p, std::size_t n, bool brackets, bool idents) {
  BlockBits bits;
#if defined(__SSE2__)
  if (n == 64) {
    const auto load = [p](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)); };
    const __m128i a = load(0), b = load(1), c = load(2), d = load(3);
    bits.cr = bits_of(a, b, c, d, _mm_set1_epi8(kCR));
    bits.lf = bits_of(a, b, c, d, _mm_set1_epi8(kLF));
    if (brackets) {
      // Both stopping bytes in one mask per 16 bytes.
      const __m128i sub = _mm_set1_epi8(kEndOfText), open = _mm_set1_epi8(kSectionStart);
      const auto either = [&](__m128i v) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, sub), _mm_cmpeq_epi8(v, open)))));
      };
      bits.stop = either(a) | either(b) << 16 | either(c) << 32 | either(d) << 48;
    } else {
      bits.stop = bits_of(a, b, c, d, _mm_set1_epi8(kEndOfText));
    }
    if (idents) {
      const __m128i blank = _mm_set1_epi8(' '), fold = _mm_set1_epi8(0x20), i = _mm_set1_epi8('i');
      const auto starts = [&](__m128i v) {
        const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(v, blank), blank);
        return static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(_mm_or_si128(v, fold), i)))));
      };
      bits.key_start = starts(a) | starts(b) << 16 | starts(c) << 32 | starts(d) << 48;
    }
    return bits;
  }
#endif
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const char c = p[i];
    if (c == kCR) bits.cr |= bit;
    if (c == kLF) bits.lf |= bit;
    if (c == kEndOfText || (brackets && c == kSectionStart)) bits.stop |= bit;
    if (idents && (static_cast<unsigned char>(c) <= ' ' || (c | 0x20) == 'i')) bits.key_start |= bit;
  }
  return bits;
}

// The index of the first CR, LF or byte 26 in the n bytes at p, or n.
std::size_t find_line_stop(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCR), lf = _mm_set1_epi8(kLF), sub = _mm_set1_epi8(kEndOfText);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, sub));
    if (const int mask = _mm_movemask_epi8(hit)) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < n; ++i) {
    if (ends_line(p[i])) return i;
  }
  return n;
}

// How a run's last line ended, from the bytes that end it.
LineEnd end_of(std::string_view run) {
  if (run.empty()) return LineEnd::None;
  if (run.back() == kCR) return LineEnd::Cr;
  return run.size() > 1 && run[run.size() - 2] == kCR ? LineEnd::CrLf : LineEnd::Lf;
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

std::string_view line_end_to_write(LineEnd first_line_end) { return first_line_end == LineEnd::Lf ? "\n" : "\r\n"; }

// --- LineReader -------------------------------------------------------------

LineReader::LineReader(FileSystem& fs, PendingError& error) : fs_(fs), error_(error), most_capacity_(kChunk) {}

LineReader::~LineReader() {
  if (file_) file_->close();
}

void LineReader::hold_lines_up_to(std::size_t bytes) {
  // Room for the line, its CR and the byte after it that tells CR LF apart.
  most_capacity_ = std::max(kChunk, bytes + 2);
}

void LineReader::set_key_reach(std::size_t bytes) { key_reach_ = std::max<std::size_t>(64, bytes); }

void LineReader::open(const std::string& path) {
  pos_ = end_ = 0;
  passed_ = 0;
  failed_ = false;
  ended_ = false;
  copy_ = false;
  long_ = false;
  lines_read_ = 0;
  line_start_ = line_size_ = 0;
  last_end_ = first_end_ = LineEnd::None;
  path_ = path;
  error_.record(open_text_file(fs_, path, file_, encoding_, checksummed_ ? &checksum_ : nullptr,
                               checksummed_ ? &watch_ : nullptr));
  if (!file_) ended_ = true;
}

bool LineReader::read_more() {
  if (ended_ || failed_ || !file_) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    passed_ += pos_;
    pos_ = 0;
  }
  if (end_ == capacity_) {
    // A full buffer grows only for a reader that holds longer lines whole
    // (next_line() does not ask for more of a long line's bytes otherwise).
    if (capacity_ >= most_capacity_) return false;
    const std::size_t grown = capacity_ == 0 ? kChunk : std::min(capacity_ * 2, most_capacity_);
    std::unique_ptr<char[]> bigger(new char[grown]);
    if (end_ > 0) std::memcpy(bigger.get(), buffer_.get(), end_);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  }
  std::size_t got = 0;
  const ErrorCode code = file_->read(buffer_.get() + end_, capacity_ - end_, got);
  if (code != 0) {
    error_.record(code);
    failed_ = true;
    return false;
  }
  if (got == 0) {
    ended_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool LineReader::at_end() {
  if (!fill()) return true;
  return buffer_[pos_] == kEndOfText;
}

std::string LineReader::read_line() { return std::string(next_line()); }

void LineReader::read_line(std::string& line) { line.assign(next_line()); }

void LineReader::take_line_end() {
  const char stop = buffer_[pos_];
  if (stop == kEndOfText) return;  // left in place: nothing after it is read
  ++pos_;
  last_end_ = stop == kLF ? LineEnd::Lf : LineEnd::Cr;
  if (stop == kCR && pos_ < end_ && buffer_[pos_] == kLF) {
    ++pos_;
    last_end_ = LineEnd::CrLf;
  }
}

std::string_view LineReader::next_line() {
  last_end_ = LineEnd::None;
  long_ = false;
  if (at_end()) {
    line_start_ = passed_ + pos_;
    line_size_ = 0;
    return {};
  }
  ++lines_read_;
  std::size_t length = 0;  // bytes from pos_ known to hold no line stop
  for (;;) {
    length += find_line_stop(buffer_.get() + pos_ + length, end_ - pos_ - length);
    // A buffer that this line fills cannot take the byte after it.
    const auto full = [this] { return pos_ == 0 && end_ == capacity_ && capacity_ >= most_capacity_; };
    if (pos_ + length == end_) {
      if (full()) return read_long_line();
      if (read_more()) continue;  // the line goes on in the bytes not read yet
      line_start_ = passed_ + pos_;
      line_size_ = length;
      const std::string_view line(buffer_.get() + pos_, length);  // the last line needs no line end
      pos_ = end_;
      if (lines_read_ == 1) first_end_ = last_end_;
      return line;
    }
    const char stop = buffer_[pos_ + length];
    if (stop == kCR && pos_ + length + 1 == end_) {  // is a LF next?
      if (full()) return read_long_line();
      if (read_more()) continue;
    }
    line_start_ = passed_ + pos_;
    line_size_ = length;
    const std::string_view line(buffer_.get() + pos_, length);
    pos_ += length;
    take_line_end();
    if (lines_read_ == 1) first_end_ = last_end_;
    return line;
  }
}

std::string_view LineReader::read_long_line() {
  long_ = true;
  line_start_ = passed_ + pos_;
  stand_in_.clear();
  // The stand-in: the mark, one leading blank for all of them, the key's
  // first key_reach_ bytes (and the rest of a character cut there), and for
  // anything but blanks after them one character that leaves the line as
  // much UTF-8, or as little, as the whole line is.
  std::size_t mark = 0;
  if (lines_read_ == 1 && end_ - pos_ >= kUtf8Mark.size() &&
      std::memcmp(buffer_.get() + pos_, kUtf8Mark.data(), kUtf8Mark.size()) == 0) {
    mark = kUtf8Mark.size();
    stand_in_.assign(buffer_.get() + pos_, mark);
  }
  enum class Part { Mark, Lead, Key, Rest } part = mark > 0 ? Part::Mark : Part::Lead;
  std::uint64_t length = 0, lead = 0;
  std::size_t key = 0;
  bool rest_blank = true;
  Utf8Check utf8;
  const auto continues_character = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  for (;;) {
    const std::size_t held = end_ - pos_;
    const std::size_t n = find_line_stop(buffer_.get() + pos_, held);
    const char* p = buffer_.get() + pos_;
    utf8.see(std::string_view(p, n));
    std::size_t i = 0;
    if (part == Part::Mark) {
      i = mark;  // the first piece holds the mark whole
      part = Part::Lead;
    }
    if (part == Part::Lead) {
      for (; i < n && static_cast<unsigned char>(p[i]) <= 32; ++i) {
        if (lead++ == 0) stand_in_ += p[i];
      }
      if (i < n) part = Part::Key;
    }
    if (part == Part::Key) {
      const std::size_t take = std::min(n - i, key_reach_ - std::min(key, key_reach_));
      stand_in_.append(p + i, take);
      key += take;
      i += take;
      for (; key >= key_reach_ && key < key_reach_ + 3 && i < n && continues_character(p[i]); ++i, ++key) {
        stand_in_ += p[i];
      }
      if (key >= key_reach_ && i < n) part = Part::Rest;
    }
    if (part == Part::Rest && rest_blank) {
      for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) > 32) {
          rest_blank = false;
          break;
        }
      }
    }
    length += n;
    pos_ += n;
    if (n < held) {
      // A CR in the last byte held: the byte after it tells whether a LF
      // belongs to the line end.
      if (buffer_[pos_] == kCR && pos_ + 1 == end_) read_more();
      take_line_end();
      break;
    }
    if (!read_more()) break;  // the last line needs no line end
  }
  key_end_in_stand_in_ = stand_in_.size();
  if (!rest_blank) {
    const bool stand_in_ascii =
        std::all_of(stand_in_.begin(), stand_in_.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!utf8.valid()) {
      stand_in_ += '\xFF';  // no UTF-8: nor is the stand-in
    } else if (!utf8.ascii() && stand_in_ascii) {
      stand_in_ += "\xC3\xA9";  // a character of two bytes, as the line holds one
    } else {
      stand_in_ += 'x';
    }
  }
  line_size_ = length;
  lead_in_line_ = mark + lead;
  lead_in_stand_in_ = mark + (lead > 0 ? 1 : 0);
  if (lines_read_ == 1) first_end_ = last_end_;
  return stand_in_;
}

void LineReader::copy_long_line(TextReplay& replay, std::string_view edited, const PieceSink& piece) const {
  // The stand-in's bytes that `edited` replaces, as places in the line.
  struct Edit {
    std::uint64_t at;
    char byte;
  };
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < std::min(edited.size(), key_end_in_stand_in_); ++i) {
    if (edited[i] == stand_in_[i]) continue;
    const std::uint64_t at = i < lead_in_stand_in_ ? i : i - lead_in_stand_in_ + lead_in_line_;
    edits.push_back({at, edited[i]});
  }
  if (edits.empty()) {
    replay.copy(line_start_, line_size_, piece);
    return;
  }
  std::uint64_t offset = 0;  // of the piece in the line
  std::string patched;
  replay.copy(line_start_, line_size_, [&](std::string_view bytes) {
    const std::uint64_t end = offset + bytes.size();
    bool touched = false;
    for (const Edit& edit : edits) touched = touched || (edit.at >= offset && edit.at < end);
    if (touched) {
      patched.assign(bytes);
      for (const Edit& edit : edits) {
        if (edit.at >= offset && edit.at < end) patched[static_cast<std::size_t>(edit.at - offset)] = edit.byte;
      }
      bytes = patched;
    }
    offset = end;
    piece(bytes);
  });
}

LineReader::Run LineReader::take_run(std::string_view line_end, bool stop_at_sections, std::size_t max_lines,
                                     bool stop_at_idents) {
  enum class Kind { Any, CrLf, Cr, Lf } kind;
  if (line_end.empty()) kind = Kind::Any;
  else if (line_end == "\r\n") kind = Kind::CrLf;
  else if (line_end == "\r") kind = Kind::Cr;
  else if (line_end == "\n") kind = Kind::Lf;
  else return {};
  if (lines_read_ == 0 || max_lines == 0 || !fill()) return {};
  long_ = false;
  const char* data = buffer_.get() + pos_;
  const std::size_t size = end_ - pos_;

  // What a run must be is stated with take_run() in text_file.h, and the
  // search below keeps it: the lines are those that read_line() would hand
  // out one by one (a line ends where next_line()
  // ends it: CR LF, a lone CR, a lone LF); each ends with exactly
  // `line_end` where one is given; none holds a byte 26, nor a "[" with
  // `stop_at_sections`; at most `max_lines`; never the file's first line
  // (lines_read_ above).
  //
  // Block by block of 64 bytes, as masks with bit i for byte i
  // (block_bits): `ends`, the last byte of each line end a line of the run
  // may have, and `bad`, the bytes that no run may reach (one that stops it,
  // or a line end of another kind). The run is every whole line before the
  // lowest bit of `bad`. LineReaderRuns in text_file_test.cpp holds it to
  // read_line() over random bytes, for every kind of line end, with and
  // without stop_at_sections and max_lines.
  std::size_t lines = 0;
  std::size_t run_end = 0;        // one past the last line end taken
  std::uint64_t cr_carry = 0;     // a CR in the last byte of the previous block
  std::uint64_t start_carry = 1;  // the block's first byte begins a line
  for (std::size_t at = 0; at < size; at += 64) {
    const std::size_t n = std::min<std::size_t>(64, size - at);
    const std::uint64_t held = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    const std::uint64_t last = std::uint64_t{1} << (n - 1);
    const BlockBits bits = block_bits(data + at, n, stop_at_sections, stop_at_idents);
    // A CR in the last byte held may have its LF in the bytes not read yet.
    const bool cr_at_end = at + n == size && (bits.cr & last) != 0;
    std::uint64_t ends = 0, bad = bits.stop;
    if (stop_at_idents) {
      // A line that begins with a byte that may begin an "ident" key.
      const std::uint64_t line_ends = bits.cr | bits.lf;
      bad |= bits.key_start & ~line_ends & (line_ends << 1 | start_carry) & held;
      start_carry = line_ends >> 63;
    }
    switch (kind) {
      case Kind::Any: {
        // A line end's last byte: each LF, and each CR with no LF behind it.
        const bool lf_next = at + n < size && data[at + n] == kLF;
        ends = bits.lf | (bits.cr & ~(bits.lf >> 1 | (lf_next ? last : 0)));
        if (cr_at_end) bad |= last;
        break;
      }
      case Kind::CrLf:
        // Every LF follows a CR and every CR is followed by a LF. A CR in
        // the last byte held is left out: its line has not ended yet.
        ends = bits.lf;
        bad |= bits.lf ^ ((bits.cr << 1 | cr_carry) & held);
        break;
      case Kind::Lf:
        ends = bits.lf;
        bad |= bits.cr;
        break;
      case Kind::Cr: {
        // A CR with a LF behind it is a CR LF line end, so the byte before
        // a LF is as wrong as the LF; a CR in the last byte held may be one.
        ends = bits.cr;
        const bool lf_next = at + n < size && data[at + n] == kLF;
        bad |= bits.lf | bits.lf >> 1 | (lf_next ? last : 0);
        if (cr_at_end) bad |= last;
        break;
      }
    }
    cr_carry = bits.cr >> 63;
    if (bad != 0) ends &= (std::uint64_t{1} << lowest_bit(bad)) - 1;
    bool full = false;
    if (ends != 0) {
      std::size_t count = static_cast<std::size_t>(bit_count(ends));
      if (count >= max_lines - lines) {
        // Only as many lines as asked for: keep the lowest line ends.
        std::uint64_t kept = 0;
        for (std::size_t i = lines; i < max_lines; ++i) {
          kept |= ends & (~ends + 1);
          ends &= ends - 1;
        }
        ends = kept;
        count = max_lines - lines;
        full = true;
      }
      lines += count;
      run_end = at + static_cast<std::size_t>(highest_bit(ends)) + 1;
    }
    if (bad != 0 || full) break;
  }
  const Run run{std::string_view(data, run_end), lines};
  pos_ += run_end;
  lines_read_ += lines;
  if (lines > 0) last_end_ = end_of(run.bytes);
  return run;
}

bool LineReader::holds_whole_file() {
  if (lines_read_ != 0 || pos_ != 0) return false;
  while (!ended_ && !failed_ && file_ && (capacity_ == 0 || end_ < capacity_)) read_more();
  return ended_ && !failed_ && file_ != nullptr;
}

void LineReader::open_copy(const LineReader& whole) {
  if (file_) file_->close();
  file_.reset();
  capacity_ = std::max<std::size_t>(whole.end_, 1);
  buffer_.reset(new char[capacity_]);
  if (whole.end_ > 0) std::memcpy(buffer_.get(), whole.buffer_.get(), whole.end_);
  pos_ = 0;
  end_ = whole.end_;
  failed_ = false;
  ended_ = true;  // nothing more to read: the copy is the whole file
  copy_ = true;
  lines_read_ = 0;
  long_ = false;
  passed_ = 0;
  path_ = whole.path_;
  last_end_ = first_end_ = LineEnd::None;
  encoding_ = whole.encoding_;
}

ErrorCode LineReader::identity(platform::FileIdentity& id) const {
  return file_ && !copy_ ? file_->identity(id) : EBADF;
}

void LineReader::close() {
  if (copy_) {
    copy_ = false;
  } else if (file_) {
    error_.record(file_->close());
    file_.reset();
  } else {
    error_.record(EBADF);  // closing a file that is not open is a failure
  }
  ended_ = true;
  long_ = false;
  pos_ = end_ = 0;
}

// --- TextReplay -------------------------------------------------------------

TextReplay::TextReplay(const LineReader& reader) : fs_(reader.fs_), error_(reader.error_), reader_(reader) {}

TextReplay::~TextReplay() { close(); }

void TextReplay::close() {
  if (file_) file_->close();
  file_.reset();
  pos_ = end_ = 0;
  at_ = 0;
}

bool TextReplay::open_at_start() {
  close();
  path_ = reader_.path_;
  failed_ = false;
  TextEncoding encoding;
  if (ErrorCode code = open_text_file(fs_, path_, file_, encoding)) {
    error_.record(code);
    failed_ = true;
    return false;
  }
  if (!buffer_) buffer_.reset(new char[kChunk]);
  return true;
}

void TextReplay::copy(std::uint64_t from, std::uint64_t size, const PieceSink& piece) {
  if (!file_ || path_ != reader_.path_ || from < at_) {
    if (!open_at_start()) return;
  }
  while (size > 0 && !failed_) {
    if (pos_ == end_) {
      pos_ = end_ = 0;
      std::size_t got = 0;
      if (ErrorCode code = file_->read(buffer_.get(), kChunk, got)) {
        error_.record(code);
        failed_ = true;
      } else if (got == 0) {
        // The text ends before the line the reader read there: the file
        // was cut short meanwhile, and what was read of it is not whole.
        error_.record(EIO);
        failed_ = true;
      }
      end_ = got;
      continue;
    }
    const std::size_t held = end_ - pos_;
    if (at_ < from) {
      const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(held, from - at_));
      pos_ += skip;
      at_ += skip;
      continue;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(held, size));
    piece(std::string_view(buffer_.get() + pos_, take));
    pos_ += take;
    at_ += take;
    from += take;
    size -= take;
  }
}

// --- LineWriter -------------------------------------------------------------

namespace {

// Passes every byte on to the file and into a checksum, as it reaches the
// file.
class ChecksummedWrite final : public platform::WriteFile {
 public:
  ChecksummedWrite(std::unique_ptr<platform::WriteFile> file, platform::ContentChecksum& sum)
      : file_(std::move(file)), sum_(sum) {}
  ErrorCode write(const char* data, std::size_t size) override {
    const ErrorCode code = file_->write(data, size);
    if (code == 0) sum_.add(data, size);
    return code;
  }
  ErrorCode write_blank(const char* data, std::size_t size, std::uint64_t& at) override {
    const ErrorCode code = file_->write_blank(data, size, at);
    if (code == 0) sum_.add_blank(data, size);
    return code;
  }
  ErrorCode fill_in(std::uint64_t at, const char* data, std::size_t size) override {
    const ErrorCode code = file_->fill_in(at, data, size);
    if (code == 0) sum_.fill_in(data);
    return code;
  }
  ErrorCode identity(platform::FileIdentity& id) override { return file_->identity(id); }
  ErrorCode close() override { return file_->close(); }

 private:
  std::unique_ptr<platform::WriteFile> file_;
  platform::ContentChecksum& sum_;
};

}  // namespace

LineWriter::LineWriter(FileSystem& fs, PendingError& error) : fs_(fs), error_(error) {}

LineWriter::~LineWriter() {
  if (file_) file_->close();
}

void LineWriter::create(const std::string& path, TextEncoding encoding, const platform::FileIdentity* like) {
  buffer_.clear();
  buffer_.reserve(kChunk);
  checksum_ = {};
  error_.record(fs_.create_new(path, like, file_));
  if (file_) file_ = std::make_unique<ChecksummedWrite>(std::move(file_), checksum_);
  if (file_ && encoding == TextEncoding::Utf16Le) file_ = utf16_writer(std::move(file_));
}

ErrorCode LineWriter::identity(platform::FileIdentity& id) const { return file_ ? file_->identity(id) : EBADF; }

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

void LineWriter::write_bytes(std::string_view bytes) {
  if (!file_) return;
  if (buffer_.size() + bytes.size() > kChunk && !buffer_.empty()) flush();
  // A run of many lines goes to the file straight from the reader's buffer.
  if (bytes.size() >= kChunk / 4) {
    flush();
    error_.record(file_->write(bytes.data(), bytes.size()));
    return;
  }
  buffer_.append(bytes);
}

void LineWriter::write_piece(std::string_view piece) {
  if (!file_) return;
  if (buffer_.size() + piece.size() > kChunk && !buffer_.empty()) flush();
  if (piece.size() >= kChunk) {
    error_.record(file_->write(piece.data(), piece.size()));
    return;
  }
  buffer_.append(piece);
}

LineWriter::Blank LineWriter::write_blank(std::string_view bytes) {
  Blank blank;
  if (!file_) return blank;
  flush();
  if (ErrorCode code = file_->write_blank(bytes.data(), bytes.size(), blank.at)) {
    error_.record(code);
    return blank;
  }
  blank.size = bytes.size();
  return blank;
}

void LineWriter::fill_in(const Blank& blank, std::string_view bytes) {
  if (!file_ || blank.size == 0) return;
  if (bytes.size() != blank.size) {
    error_.record(EINVAL);
    return;
  }
  error_.record(file_->fill_in(blank.at, bytes.data(), bytes.size()));
}

void LineWriter::end_line() {
  if (!file_) return;
  if (buffer_.size() + line_end_.size() > kChunk) flush();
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
