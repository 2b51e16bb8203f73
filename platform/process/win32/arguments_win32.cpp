#include "platform/win32/windows_api.h"
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <utility>

#include "platform/process/arguments.h"
#include "platform/win32/wide_text.h"

namespace sembrix::platform {

// Split from the wide command line by the system's own rules, the same that
// gave `argv`; `argv` is the fallback should that fail.
std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(win32::narrow(wide[i]));
  ::LocalFree(wide);
  return args;
}

namespace {

// The bytes up to the end of the last whole UTF-8 sequence: a character
// split between two writes is written whole with the second.
std::size_t whole_sequences(const std::string& bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const unsigned char c = static_cast<unsigned char>(bytes[size - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

// A stream buffer that writes UTF-8 to a console as UTF-16 text, a line at
// a time: each line is made text by `as_text` (where given) once it is
// whole; a line longer than kLongLine is written in pieces as it comes.
class ConsoleBuffer final : public std::streambuf {
 public:
  ConsoleBuffer(HANDLE console, ConsoleText as_text) : console_(console), as_text_(as_text) {
    setp(buffer_, buffer_ + sizeof buffer_);
  }
  ~ConsoleBuffer() override {
    take_buffer();
    write(pending_.size());
  }

 protected:
  int overflow(int c) override {
    take_buffer();
    if (c != traits_type::eof()) pending_ += traits_type::to_char_type(c);
    write(ready());
    return traits_type::not_eof(c);
  }
  int sync() override {
    take_buffer();
    write(ready());
    return 0;
  }

 private:
  static constexpr std::size_t kLongLine = 64 * 1024;

  void take_buffer() {
    pending_.append(pbase(), pptr());
    setp(buffer_, buffer_ + sizeof buffer_);
  }
  // The bytes to write now: the whole lines, or a long line's whole
  // UTF-8 sequences.
  std::size_t ready() const {
    const std::size_t last_end = pending_.rfind('\n');
    if (last_end != std::string::npos) return last_end + 1;
    return pending_.size() >= kLongLine ? whole_sequences(pending_) : 0;
  }
  void write(std::size_t count) {
    if (count == 0) return;
    std::string text;
    if (as_text_ == nullptr) {
      text = pending_.substr(0, count);
    } else {
      for (std::size_t at = 0; at < count;) {
        const std::size_t end = std::min(pending_.find('\n', at), count - 1) + 1;
        text += as_text_(std::string_view(pending_).substr(at, end - at));
        at = end;
      }
    }
    pending_.erase(0, count);
    const std::wstring wide = win32::widen(text);
    for (std::size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
      if (!::WriteConsoleW(console_, wide.data() + done, chunk, &written, nullptr) || written == 0) return;
      done += written;
    }
  }

  HANDLE console_;
  ConsoleText as_text_;
  char buffer_[1024];
  std::string pending_;  // bytes taken from the buffer and not yet written
};

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace

struct Utf8Console::Streams {
  struct Taken {
    std::ostream* stream;
    std::unique_ptr<ConsoleBuffer> buffer;
    std::streambuf* previous;
  };
  std::vector<Taken> taken;
};

Utf8Console::Utf8Console(ConsoleText as_text) : streams_(std::make_unique<Streams>()) {
  const std::pair<std::ostream*, DWORD> streams[] = {{&std::cout, STD_OUTPUT_HANDLE}, {&std::cerr, STD_ERROR_HANDLE}};
  for (const auto& [stream, id] : streams) {
    HANDLE handle = ::GetStdHandle(id);
    if (!is_console(handle)) continue;
    stream->flush();
    auto buffer = std::make_unique<ConsoleBuffer>(handle, as_text);
    std::streambuf* previous = stream->rdbuf(buffer.get());
    streams_->taken.push_back({stream, std::move(buffer), previous});
  }
}

Utf8Console::~Utf8Console() {
  for (Streams::Taken& t : streams_->taken) {
    t.stream->flush();
    t.stream->rdbuf(t.previous);
  }
}

void write_standard_output_as_bytes() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

void fail_writes_past_file_size_limit() {}

}  // namespace sembrix::platform
