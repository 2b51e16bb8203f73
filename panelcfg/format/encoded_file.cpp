#include "panelcfg/format/encoded_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "panelcfg/format/text_encodings.h"

namespace sembrix::panelcfg {
namespace {

using platform::ErrorCode;
using platform::ReadFile;
using platform::WriteFile;

constexpr std::size_t kChunk = 64 * 1024;

// Hands out first the bytes already read to tell the encoding, then the rest
// of the file.
class PrefixedFile : public ReadFile {
 public:
  PrefixedFile(std::unique_ptr<ReadFile> file, std::string prefix)
      : file_(std::move(file)), prefix_(std::move(prefix)) {}
  ErrorCode read(char* buffer, std::size_t capacity, std::size_t& got) override {
    if (pos_ < prefix_.size()) {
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
    if (code == 0) checksum_.add(buffer, got);
    return code;
  }
  ErrorCode identity(platform::FileIdentity& id) override { return file_->identity(id); }
  ErrorCode close() override { return file_->close(); }

 private:
  std::unique_ptr<ReadFile> file_;
  platform::ContentChecksum& checksum_;
};

// Decodes UTF-16 LE (after the mark) to UTF-8, a chunk at a time.
class Utf16ReadFile : public ReadFile {
 public:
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
      if (got > 0) return 0;                          // hand out what is decoded before reading on
      if (ended_ && in_pos_ == in_.size()) return 0;  // the end of the file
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
    if (bad_) return kNotUtf16Text;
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
        used = 1;
        cp = 0xFFFD;
      }
      if (cp >= 0x10000) {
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

  // A blank of whole characters (ASCII digits, as the rewrites put in).
  ErrorCode write_blank(const char* data, std::size_t size, std::uint64_t& at) override {
    if (!marked_ || !partial_.empty()) {
      if (const ErrorCode code = write("", 0)) return code;
    }
    if (!partial_.empty()) return kNotUtf16Text;
    return file_->write_blank(encoded_ascii(data, size).data(), 2 * size, at);
  }
  ErrorCode fill_in(std::uint64_t at, const char* data, std::size_t size) override {
    return file_->fill_in(at, encoded_ascii(data, size).data(), 2 * size);
  }
  ErrorCode identity(platform::FileIdentity& id) override { return file_->identity(id); }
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
  // Bytes below 0x80, each its own UTF-16 unit.
  static std::string encoded_ascii(const char* data, std::size_t size) {
    std::string units;
    for (std::size_t i = 0; i < size; ++i) {
      units.push_back(data[i]);
      units.push_back('\0');
    }
    return units;
  }

  std::unique_ptr<WriteFile> file_;
  std::string partial_;
  std::string out_;
  bool marked_ = false;
  bool bad_ = false;
};

}  // namespace

ErrorCode open_text_file(platform::FileSystem& fs, const std::string& path, std::unique_ptr<ReadFile>& file,
                         TextEncoding& encoding, platform::ContentChecksum* checksum,
                         std::shared_ptr<const platform::WriteWatch>* watch) {
  encoding = TextEncoding::Bytes;
  std::unique_ptr<ReadFile> raw;
  file.reset();
  if (watch != nullptr) watch->reset();
  if (ErrorCode code = fs.open_read(path, raw)) return code;
  if (watch != nullptr) *watch = raw->watch_writes();
  if (checksum != nullptr) {
    *checksum = {};
    raw = std::make_unique<ChecksummedFile>(std::move(raw), *checksum);
  }
  // The first chunk is read whole, not only the two bytes that tell the
  // encoding, so that a small file takes one read.
  const std::unique_ptr<char[]> chunk(new char[kChunk]);
  std::size_t have = 0;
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
    file = std::make_unique<Utf16ReadFile>(std::make_unique<PrefixedFile>(std::move(raw), head.substr(2)));
  } else {
    file = std::make_unique<PrefixedFile>(std::move(raw), std::move(head));
  }
  return 0;
}

std::unique_ptr<WriteFile> utf16_writer(std::unique_ptr<WriteFile> file) {
  return std::make_unique<Utf16WriteFile>(std::move(file));
}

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

}  // namespace sembrix::panelcfg
