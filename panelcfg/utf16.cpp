/*
 * Turns UTF-16 LE files into UTF-8 for the reader and back for the writer, and tells UTF-8 from
 * Windows-1252 in byte text. open_text_file picks the encoding from the first two bytes and stacks
 * wrappers over the raw file: an optional checksum innermost, then the bytes already read, then
 * the decoder if the mark was there. Faults in the text surface as kNotUtf16Text, and once found
 * they stick to the reader or writer that met them. decode_utf8 decides what valid UTF-8 is for
 * the writer, is_utf8, windows_1252_of and Utf8Check alike, so a change there moves all of them.
 */
#include "panelcfg/utf16.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace sembrix::panelcfg {
namespace {

using platform::ErrorCode;
using platform::ReadFile;
using platform::WriteFile;

constexpr std::size_t kChunk = 64 * 1024;

// Does not check for surrogates or values above 0x10FFFF; the callers pass none. Example: 0x20AC
// takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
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

// Incomplete means the bytes so far fit but the sequence runs past them. Callers that work piece
// by piece keep such a tail for later; callers that hold the whole text count it as not UTF-8.
enum class Utf8Step { Done, Incomplete, Invalid };

// Decodes one UTF-8 sequence at p (n bytes left). `used` is its length.
Utf8Step decode_utf8(const unsigned char* p, std::size_t n, std::uint32_t& cp, std::size_t& used) {
  // Reads p[0] unasked, so n must be at least 1. `used` is set only with Done.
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
    // A continuation byte (80 to BF) or F8 and above cannot begin a sequence.
    return Utf8Step::Invalid;
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Checked before p[i] is read, which keeps the loop inside the n bytes. A wrong byte that is
    // present still wins: E2 alone is Incomplete, E2 41 is Invalid.
    if (i == n) return Utf8Step::Incomplete;
    if ((p[i] & 0xC0) != 0x80) return Utf8Step::Invalid;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Refuses overlong forms, values past Unicode's end and surrogates. C0 AF decodes to 0x2F, below
  // the 0x80 a two-byte form must reach, and ED A0 80 decodes to 0xD800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return Utf8Step::Invalid;
  used = length;
  return Utf8Step::Done;
}

// Hands out first the bytes already read to tell the encoding, then the rest
// of the file.
class PrefixedFile : public ReadFile {
 public:
  PrefixedFile(std::unique_ptr<ReadFile> file, std::string prefix)
      : file_(std::move(file)), prefix_(std::move(prefix)) {}
  ErrorCode read(char* buffer, std::size_t capacity, std::size_t& got) override {
    if (pos_ < prefix_.size()) {
      // A read that reaches the end of the prefix comes back short instead of going on into the
      // file, so a short read does not mean the end; only got == 0 does.
      got = std::min(capacity, prefix_.size() - pos_);
      std::memcpy(buffer, prefix_.data() + pos_, got);
      pos_ += got;
      return 0;
    }
    return file_->read(buffer, capacity, got);
  }
  ErrorCode identity(platform::FileIdentity& id) override { return file_->identity(id); }
  ErrorCode close() override { return file_->close(); }

 private:
  std::unique_ptr<ReadFile> file_;
  std::string prefix_;
  std::size_t pos_ = 0;
};

// Adds every byte read through it to a checksum, in the order of the file.
class ChecksummedFile : public ReadFile {
 public:
  ChecksummedFile(std::unique_ptr<ReadFile> file, platform::ContentChecksum& checksum)
      : file_(std::move(file)), checksum_(checksum) {}
  ErrorCode read(char* buffer, std::size_t capacity, std::size_t& got) override {
    const ErrorCode code = file_->read(buffer, capacity, got);
    // Counts the bytes as they lie in the file, the UTF-16 mark included, since this wrapper sits
    // below the decoder. The sum covers the file only once it has been read to its end.
    if (code == 0) checksum_.add(buffer, got);
    return code;
  }
  ErrorCode identity(platform::FileIdentity& id) override { return file_->identity(id); }
  ErrorCode close() override { return file_->close(); }

 private:
  std::unique_ptr<ReadFile> file_;
  // Held by reference: the caller's checksum must outlive this file.
  platform::ContentChecksum& checksum_;
};

// Decodes UTF-16 LE (after the mark) to UTF-8, a chunk at a time.
class Utf16ReadFile : public ReadFile {
 public:
  // The mark must already be taken off; here it would be decoded as a character.
  explicit Utf16ReadFile(std::unique_ptr<ReadFile> file) : file_(std::move(file)) {}

  ErrorCode read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = 0;
    while (got < capacity) {
      if (out_pos_ < out_.size()) {
        const std::size_t n = std::min(capacity - got, out_.size() - out_pos_);
        std::memcpy(buffer + got, out_.data() + out_pos_, n);
        out_pos_ += n;
        got += n;
        continue;
      }
      if (got > 0) return 0;  // hand out what is decoded before reading on
      if (ended_ && in_pos_ == in_.size()) return 0;  // the end of the file
      // got is still 0 here, so an error never comes along with bytes. A chunk may decode to
      // nothing, as when a read gives a single byte, and then the loop asks for more.
      if (ErrorCode code = decode_more()) return code;
    }
    return 0;
  }
  ErrorCode identity(platform::FileIdentity& id) override { return file_->identity(id); }
  ErrorCode close() override { return file_->close(); }

 private:
  // Reads the next chunk of code units and decodes it into out_.
  ErrorCode decode_more() {
    out_.clear();
    out_pos_ = 0;
    // Every read after a fault fails again; the decoder never resumes past the bad unit.
    if (bad_) return kNotUtf16Text;
    // Keeps only the undecoded tail, an odd byte or a first half with or without one more byte, so
    // that the next chunk completes it.
    in_.erase(0, in_pos_);
    in_pos_ = 0;
    if (!ended_) {
      const std::size_t kept = in_.size();
      in_.resize(kept + kChunk);
      std::size_t read = 0;
      const ErrorCode code = file_->read(in_.data() + kept, kChunk, read);
      in_.resize(kept + read);
      if (code != 0) return code;
      if (read == 0) ended_ = true;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(in_.data());
    const std::size_t n = in_.size();
    std::size_t i = 0;
    while (i + 2 <= n) {
      const std::uint32_t unit = p[i] | (p[i + 1] << 8);
      if (unit >= 0xD800 && unit < 0xDC00) {
        if (i + 4 > n) break;  // the second half may follow in the next chunk
        const std::uint32_t low = p[i + 2] | (p[i + 3] << 8);
        if (low < 0xDC00 || low >= 0xE000) return fail();
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        append_utf8(out_, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 4;
      } else if (unit >= 0xDC00 && unit < 0xE000) {
        return fail();
      } else {
        append_utf8(out_, unit);
        i += 2;
      }
    }
    in_pos_ = i;
    if (ended_ && in_pos_ < n) return fail();  // an odd byte or half a pair at the end
    return 0;
  }

  // Drops what this chunk had decoded before the fault as well; text from earlier chunks may
  // already be with the caller.
  ErrorCode fail() {
    bad_ = true;
    out_.clear();
    return kNotUtf16Text;
  }

  std::unique_ptr<ReadFile> file_;
  std::string in_;
  std::size_t in_pos_ = 0;
  std::string out_;
  std::size_t out_pos_ = 0;
  bool ended_ = false;
  bool bad_ = false;
};

// Encodes UTF-8 to UTF-16 LE after the mark. A UTF-8 sequence may be split
// between two writes.
class Utf16WriteFile : public WriteFile {
 public:
  explicit Utf16WriteFile(std::unique_ptr<WriteFile> file) : file_(std::move(file)) {}

  // Encodes all complete sequences and leaves a split one in partial_ for the next call. Bad input
  // does not stop the output: the bytes are still written, but this call and each later one that
  // writes without a file error returns kNotUtf16Text.
  ErrorCode write(const char* data, std::size_t size) override {
    out_.clear();
    if (!marked_) {
      out_.append("\xFF\xFE");
      marked_ = true;
    }
    partial_.append(data, size);
    const auto* p = reinterpret_cast<const unsigned char*>(partial_.data());
    const std::size_t n = partial_.size();
    std::size_t i = 0;
    while (i < n) {
      std::uint32_t cp;
      std::size_t used;
      const Utf8Step step = decode_utf8(p + i, n - i, cp, used);
      if (step == Utf8Step::Incomplete) break;
      if (step == Utf8Step::Invalid) {
        bad_ = true;
        // Skips just the one bad byte, so decoding picks up again at the next one, with U+FFFD in
        // its place.
        used = 1;
        cp = 0xFFFD;
      }
      if (cp >= 0x10000) {
        // The reverse of the reader's sum: 0x1F600 less 0x10000 is 0xF600, which splits into 0x3D
        // and 0x200, so D83D DE00.
        put_unit(0xD800 + ((cp - 0x10000) >> 10));
        put_unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        put_unit(cp);
      }
      i += used;
    }
    partial_.erase(0, i);
    const ErrorCode code = file_->write(out_.data(), out_.size());
    if (code != 0) return code;
    return bad_ ? kNotUtf16Text : 0;
  }

  ErrorCode identity(platform::FileIdentity& id) override { return file_->identity(id); }
  // A file that was never written to still gets its mark, so it reads back as UTF-16. A sequence
  // left unfinished is not written but makes the result kNotUtf16Text. The file below is closed
  // whatever happened, and a write or close error takes precedence over bad text.
  ErrorCode close() override {
    ErrorCode code = 0;
    if (!marked_) code = write("", 0);
    if (!partial_.empty()) bad_ = true;
    const ErrorCode closed = file_->close();
    if (code == 0) code = closed;
    if (code == 0 && bad_) code = kNotUtf16Text;
    return code;
  }

 private:
  void put_unit(std::uint32_t unit) {
    out_.push_back(static_cast<char>(unit & 0xFF));
    out_.push_back(static_cast<char>(unit >> 8));
  }

  std::unique_ptr<WriteFile> file_;
  // Between writes, the start of one unfinished sequence, at most three bytes.
  std::string partial_;
  std::string out_;
  bool marked_ = false;
  bool bad_ = false;
};

// Windows-1252's characters for the bytes 128 to 159; the five it leaves
// unassigned stand for the code points of the same value.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// On failure `file` is null and `encoding` is Bytes. A checksum, if given, is reset once the file
// opens, and it must live as long as `file`, which goes on adding to it.
ErrorCode open_text_file(platform::FileSystem& fs, const std::string& path, std::unique_ptr<ReadFile>& file,
                         TextEncoding& encoding, platform::ContentChecksum* checksum) {
  encoding = TextEncoding::Bytes;
  std::unique_ptr<ReadFile> raw;
  file.reset();
  if (ErrorCode code = fs.open_read(path, raw)) return code;
  if (checksum != nullptr) {
    *checksum = {};
    raw = std::make_unique<ChecksummedFile>(std::move(raw), *checksum);
  }
  // The first chunk is read whole, not only the two bytes that tell the
  // encoding, so that a small file takes one read.
  const std::unique_ptr<char[]> chunk(new char[kChunk]);
  std::size_t have = 0;
  // A read may give a single byte, so it repeats until the mark can be judged or the file ends. A
  // file of fewer than two bytes is Bytes.
  while (have < 2) {
    std::size_t got = 0;
    if (ErrorCode code = raw->read(chunk.get() + have, kChunk - have, got)) {
      raw->close();
      return code;
    }
    if (got == 0) break;
    have += got;
  }
  std::string head(chunk.get(), have);
  if (have >= 2 && head[0] == '\xFF' && head[1] == '\xFE') {
    encoding = TextEncoding::Utf16Le;
    // The UTF-16 mark is cut off here. A UTF-8 mark is not looked for and stays in the text as its
    // first three bytes.
    file = std::make_unique<Utf16ReadFile>(std::make_unique<PrefixedFile>(std::move(raw), head.substr(2)));
  } else {
    file = std::make_unique<PrefixedFile>(std::move(raw), std::move(head));
  }
  return 0;
}

std::unique_ptr<WriteFile> utf16_writer(std::unique_ptr<WriteFile> file) {
  return std::make_unique<Utf16WriteFile>(std::move(file));
}

// Having the mark is not enough: the whole file is decoded, and an unpaired surrogate, an odd last
// byte or a read error gives false.
bool is_utf16_text_file(platform::FileSystem& fs, const std::string& path) {
  std::unique_ptr<ReadFile> file;
  TextEncoding encoding;
  if (open_text_file(fs, path, file, encoding) != 0 || encoding != TextEncoding::Utf16Le) return false;
  std::string buffer(kChunk, '\0');
  bool valid = true;
  for (;;) {
    std::size_t got = 0;
    if (file->read(buffer.data(), buffer.size(), got) != 0) {
      valid = false;
      break;
    }
    if (got == 0) break;
  }
  file->close();
  return valid;
}

// Empty and pure ASCII text count as UTF-8; a sequence cut off at the end does not.
bool is_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    std::uint32_t cp;
    std::size_t used;
    if (decode_utf8(p + i, bytes.size() - i, cp, used) != Utf8Step::Done) return false;
    i += used;
  }
  return true;
}

// Decides for the string as a whole: one bad byte makes all of it Windows-1252. In "C\xE2mera" the
// E2 lacks its continuation bytes, so it is read as 0xE2 and becomes C3 A2.
std::string text_of(std::string_view bytes) {
  if (is_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // From A0 up, a Windows-1252 byte equals its code point; only 80 to 9F need the table.
    append_utf8(text, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
  }
  return text;
}

// Gives nothing if the text is not valid UTF-8 or if a single character has no Windows-1252 form;
// there is no partial result.
std::optional<std::string> windows_1252_of(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp;
    std::size_t used;
    if (decode_utf8(p + i, text.size() - i, cp, used) != Utf8Step::Done) return std::nullopt;
    i += used;
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
      bytes.push_back(static_cast<char>(cp));
      continue;
    }
    const std::uint16_t* high = std::find(std::begin(kWindows1252High), std::end(kWindows1252High), cp);
    if (high == std::end(kWindows1252High)) return std::nullopt;
    // The position in the table is the byte's offset from 0x80: 0x20AC stands first and gives 80,
    // 0x0178 stands last and gives 9F.
    bytes.push_back(static_cast<char>(0x80 + (high - std::begin(kWindows1252High))));
  }
  return bytes;
}

// Takes a text in pieces cut anywhere and judges it as if it were whole. A sequence still open
// after the last piece stays in open_ and does not set invalid_.
void Utf8Check::see(std::string_view piece) {
  if (invalid_) return;
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t n = piece.size();
  std::size_t i = 0;
  // A sequence left open by the last piece, completed from this one.
  while (!open_.empty() && i < n) {
    // Adds one byte at a time so as to stop exactly where the sequence ends. With E2 kept from
    // before and 82 AC next, 82 leaves it Incomplete, AC completes it, and the scan below starts
    // after AC.
    open_ += static_cast<char>(p[i++]);
    std::uint32_t cp;
    std::size_t used;
    const Utf8Step step = decode_utf8(reinterpret_cast<const unsigned char*>(open_.data()), open_.size(), cp, used);
    if (step == Utf8Step::Invalid) {
      invalid_ = true;
      return;
    }
    if (step == Utf8Step::Done) open_.clear();
  }
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    ascii_ = false;
    std::uint32_t cp;
    std::size_t used;
    const Utf8Step step = decode_utf8(p + i, n - i, cp, used);
    if (step == Utf8Step::Invalid) {
      invalid_ = true;
      return;
    }
    if (step == Utf8Step::Incomplete) {
      // open_ is empty at this point, as the loop above leaves bytes over only once it has closed
      // the old sequence.
      open_.assign(piece.substr(i));
      return;
    }
    i += used;
  }
}

// Judges each line by itself, so a line must come whole: a piece ending inside a sequence would
// count as invalid. ASCII lines say nothing either way. An invalid line leaves multibyte_ as it
// was, so both flags can be set.
void Utf8Evidence::see(std::string_view line) {
  if (invalid_) return;
  const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return;
  if (is_utf8(line)) {
    multibyte_ = true;
  } else {
    invalid_ = true;
  }
}

}  // namespace sembrix::panelcfg
