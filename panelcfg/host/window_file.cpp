#include "panelcfg/host/window_file.h"

#include <memory>
#include <optional>

#include "panelcfg/files/folder_files.h"
#include "panelcfg/files/panel_file.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/format/text_encodings.h"
#include "panelcfg/format/text_file.h"

namespace sembrix::panelcfg {
namespace {

// Opens `reader` on the file; without following a link at its name, through
// its folder's handle, where asked.
class WindowFileOpener {
 public:
  WindowFileOpener(platform::FileSystem& fs, const std::string& path, platform::Links links) : fs_(&fs), name_(path) {
    if (links == platform::Links::Followed) return;
    std::string parent;
    split_path(path, parent, name_);
    if (platform::ErrorCode code = fs.open_folder(parent.empty() ? "." : parent, folder_)) {
      failure_ = code;
      return;
    }
    view_ = std::make_unique<FolderFiles>(fs, *folder_, nullptr, std::string(), links);
    fs_ = view_.get();
  }
  platform::FileSystem& fs() { return *fs_; }
  void open(LineReader& reader, PendingError& error) {
    if (failure_ != 0) {
      error.record(failure_);
      return;
    }
    reader.open(name_);
  }

 private:
  platform::FileSystem* fs_;
  std::string name_;
  std::unique_ptr<platform::Folder> folder_;
  std::unique_ptr<FolderFiles> view_;
  platform::ErrorCode failure_ = 0;
};

// A block's header line: its key begins with "+[".
bool is_block_header(std::string_view key) { return key.substr(0, 2) == "+["; }

// A comment line of a block, passed over: "//" or ";" first.
bool is_comment(std::string_view key) { return key.substr(0, 2) == "//" || key.substr(0, 1) == ";"; }

// The lines of a window definition file as they are read, one after the
// other: the window's own up to the first block header, then the blocks.
class BodyParser {
 public:
  explicit BodyParser(WindowBody& body) : body_(body) {}

  // The line `number` (from 1), without the file's UTF-8 mark.
  void take(std::string_view line, std::size_t number) {
    const std::string_view key = line_key(line, false);
    if (is_block_header(key)) {
      start_block(key, number);
      return;
    }
    if (body_.section_header_line == 0 && is_section_line(line, false)) body_.section_header_line = number;
    if (!block_) {
      body_.lines.append(line);
      body_.lines += '\n';
      return;
    }
    if (key.empty() || is_comment(key) || is_section_start(key)) return;
    if (line.find('\0') != std::string_view::npos) return refuse(number, "a block line holds a NUL byte");
    const std::optional<Setting> setting = setting_of(key);
    if (!setting) return refuse(number, "a block line is not name=value");
    WindowBlock& block = body_.blocks[*block_];
    if ((gauge_number(setting->name) || is_gauge_placeholder(setting->name)) &&
        ++gauges_[*block_] == kHighestGaugeNumber + 2) {
      return refuse(number, "more gauge lines for [" + block.section + "] than gauge00 to gauge" +
                                two_digits(kHighestGaugeNumber) + " hold");
    }
    block.lines.emplace_back(key);
  }

 private:
  void start_block(std::string_view key, std::size_t number) {
    const std::size_t close = key.find(']');
    if (close == std::string_view::npos) return refuse(number, "the block header has no ]");
    const std::string_view name = trim(key.substr(2, close - 2));
    if (name.empty()) return refuse(number, "the block header names no section");
    if (!trim(key.substr(close + 1)).empty()) return refuse(number, "text after the block header's ]");
    if (is_titles_header("[" + std::string(name) + "]")) {
      return refuse(number, "a block for the window titles section, which takes only the window's own entry");
    }
    for (std::size_t i = 0; i < body_.blocks.size(); ++i) {
      if (upper(body_.blocks[i].section) == upper(name)) {
        block_ = i;
        return;
      }
    }
    // Blank lines that part the window's own lines from the first block are
    // no part of the window.
    if (body_.blocks.empty()) drop_closing_blank_lines();
    block_ = body_.blocks.size();
    body_.blocks.push_back({std::string(name), number, {}});
    gauges_.push_back(0);
  }

  // The first line stays: it is the window's title line.
  void drop_closing_blank_lines() {
    std::string& lines = body_.lines;
    while (lines.size() > 1) {
      const std::size_t end = lines.size() - 1;  // the last line's LF
      const std::size_t start = lines.rfind('\n', end - 1);
      if (start == std::string::npos) return;
      if (!trim(std::string_view(lines).substr(start + 1, end - start - 1)).empty()) return;
      lines.erase(start + 1);
    }
  }

  void refuse(std::size_t number, const std::string& what) {
    if (body_.block_refusal.empty()) body_.block_refusal = "line " + std::to_string(number) + ": " + what;
  }

  WindowBody& body_;
  std::optional<std::size_t> block_;  // the block the lines go to, once one began
  std::vector<std::size_t> gauges_;   // each block's gauge lines
};

}  // namespace

WindowFileTitle read_window_title(platform::FileSystem& fs, const std::string& path, platform::Links links) {
  PendingError error;
  WindowFileOpener opener(fs, path, links);
  LineReader reader(opener.fs(), error);
  reader.hold_lines_up_to(kMostWindowFileBytes);
  opener.open(reader, error);
  std::string first = reader.read_line();
  // A first line longer than a window definition file may be gives no
  // title: the file cannot be installed from.
  const bool too_long = reader.line_is_long();
  reader.close();
  WindowFileTitle result;
  result.error = error.take();
  result.readable = result.error == 0;
  if (result.readable && !too_long) {
    // An editor's byte-order mark does not hide the "//" of the title line.
    if (first.rfind(kUtf8Mark, 0) == 0) first.erase(0, kUtf8Mark.size());
    result.title = title_from_first_line(first);
  }
  return result;
}

WindowBody read_window_body(platform::FileSystem& fs, const std::string& file, platform::Links links) {
  WindowBody body;
  body.file = file;
  PendingError error;
  WindowFileOpener opener(fs, file, links);
  LineReader reader(opener.fs(), error);
  reader.hold_lines_up_to(kMostWindowFileBytes);
  opener.open(reader, error);
  std::size_t text = 0;    // the lines and their ends so far
  std::size_t number = 0;  // of the line in hand, from 1
  BodyParser parser(body);
  while (!reader.at_end()) {
    std::string_view line = reader.next_line();
    text += line.size() + line_end_bytes(reader.last_line_end()).size();
    if (reader.line_is_long() || text > kMostWindowFileBytes) {
      body.too_large = true;
      body.lines.clear();
      body.lines.shrink_to_fit();
      body.blocks.clear();
      break;
    }
    // An editor's UTF-8 mark is no part of the first line: written into a
    // panel file, it would hide the "//" of the title line.
    if (reader.on_first_line() && line.rfind(kUtf8Mark, 0) == 0) line.remove_prefix(kUtf8Mark.size());
    parser.take(line, ++number);
  }
  reader.close();
  body.error = error.take();
  return body;
}

}  // namespace sembrix::panelcfg
