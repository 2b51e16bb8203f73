// The preview of a rewrite: the producer runs as for the real rewrite, and
// what it says of each line (kept, dropped, changed, added) becomes a
// unified diff, printed as it streams. A hunk's header counts its lines
// before they are printed, so the producer runs twice: once to count the
// hunks, once to print them. Only the hunk headers and three lines of
// context are held, whatever the size of the file.
#include <array>
#include <ostream>
#include <vector>

#include "panelcfg/panel_file.h"
#include "panelcfg/rewrite.h"

namespace sembrix::panelcfg {
namespace {

constexpr std::size_t kContext = 3;

struct Hunk {
  std::size_t old_start = 0, old_count = 0, new_start = 0, new_count = 0;
};

// The hunks of a unified diff with three lines of context, from the lines
// of the old and the new file in order. Counting, it collects the hunks;
// printing, it writes each with the header counted before.
class UnifiedDiff {
 public:
  explicit UnifiedDiff(std::vector<Hunk>& counted) : counted_(&counted) {}
  UnifiedDiff(const std::vector<Hunk>& counted, std::ostream& out) : printed_(&counted), out_(&out) {}

  // A line that both files hold, with the same line end.
  void same(std::string_view line, std::string_view end) {
    ++old_line_;
    ++new_line_;
    if (in_hunk_) {
      ++gap_;
      if (gap_ <= kContext) {  // trailing context of the hunk so far
        ++hunk_.old_count;
        ++hunk_.new_count;
        print(' ', line, end);
        return;
      }
      if (gap_ > 2 * kContext) close_hunk();
    }
    hold(line, end);
  }
  // A line of the old file only; its end may be missing (the last line).
  void old_only(std::string_view line, std::string_view end) {
    open_for_change();
    ++old_line_;
    ++hunk_.old_count;
    print('-', line, end);
  }
  void new_only(std::string_view line, std::string_view end) {
    open_for_change();
    ++new_line_;
    ++hunk_.new_count;
    print('+', line, end);
  }
  void finish() {
    if (in_hunk_) close_hunk();
  }

 private:
  // Before a changed line: a new hunk begins with the held context, or the
  // held lines of a short gap join the hunk.
  void open_for_change() {
    if (!in_hunk_) {
      in_hunk_ = true;
      hunk_ = {old_line_ + 1 - held_, 0, new_line_ + 1 - held_, 0};
      // The file read twice is the same file, unless it changed meanwhile.
      if (printed_ && printed_index_ < printed_->size()) print_header((*printed_)[printed_index_++]);
    }
    for (std::size_t i = 0; i < held_; ++i) {
      const std::string& text = held_lines_[(first_held_ + i) % kContext];
      ++hunk_.old_count;
      ++hunk_.new_count;
      print(' ', text, {});
    }
    held_ = 0;
    first_held_ = 0;
    gap_ = 0;
  }

  // Keeps the last three lines seen outside a hunk (each with its end).
  void hold(std::string_view line, std::string_view end) {
    std::size_t slot;
    if (held_ < kContext) {
      slot = (first_held_ + held_++) % kContext;
    } else {
      slot = first_held_;
      first_held_ = (first_held_ + 1) % kContext;
    }
    held_lines_[slot].assign(line);
    held_lines_[slot].append(end);
  }

  void close_hunk() {
    in_hunk_ = false;
    if (counted_) counted_->push_back(hunk_);
  }

  void print_header(const Hunk& h) {
    // An empty range is named by the line before it.
    *out_ << "@@ -" << (h.old_count ? h.old_start : h.old_start - 1) << ',' << h.old_count << " +"
          << (h.new_count ? h.new_start : h.new_start - 1) << ',' << h.new_count << " @@\n";
  }

  void print(char mark, std::string_view line, std::string_view end) {
    if (!out_) return;
    *out_ << mark << line << end;
    if (mark != ' ' && end.empty()) *out_ << "\n\\ No newline at end of file\n";
  }

  std::vector<Hunk>* counted_ = nullptr;
  const std::vector<Hunk>* printed_ = nullptr;
  std::size_t printed_index_ = 0;
  std::ostream* out_ = nullptr;

  std::size_t old_line_ = 0, new_line_ = 0;  // lines passed so far
  bool in_hunk_ = false;
  Hunk hunk_;
  std::size_t gap_ = 0;  // unchanged lines since the hunk's last change
  std::array<std::string, kContext> held_lines_;
  std::size_t first_held_ = 0, held_ = 0;
};

// Tells the diff what the rewrite does with each line: a line the rewrite
// writes with another line end than it was read with is changed too.
class DiffOutput : public RewriteOutput {
 public:
  DiffOutput(UnifiedDiff& diff, const LineReader& panel) : diff_(diff), panel_(panel) {}
  void keep(std::string_view line) override {
    const std::string_view end = read_end();
    if (end == write_end()) {
      diff_.same(line, end);
    } else {
      diff_.old_only(line, end);
      diff_.new_only(line, write_end());
    }
  }
  void drop(std::string_view line) override { diff_.old_only(line, read_end()); }
  void change(std::string_view line, std::string_view written) override {
    diff_.old_only(line, read_end());
    diff_.new_only(written, write_end());
  }
  void add(std::string_view line) override { diff_.new_only(line, write_end()); }

 private:
  std::string_view read_end() const { return line_end_bytes(panel_.last_line_end()); }
  std::string_view write_end() {
    if (write_end_.empty()) write_end_ = line_end_to_write(panel_.first_line_end());
    return write_end_;
  }
  UnifiedDiff& diff_;
  const LineReader& panel_;
  std::string_view write_end_;
};

}  // namespace

RewriteOutcome preview_panel(FileSystem& fs, const std::string& path, std::ostream& diff,
                             const Producer& produce) {
  std::vector<Hunk> hunks;
  for (const bool printing : {false, true}) {
    PendingError error;
    LineReader panel(fs, error);
    const std::string panel_file = open_panel_file(panel, fs, error, path);
    const bool utf16 = panel.encoding() == TextEncoding::Utf16Le;
    if (utf16 && !is_utf16_text_file(fs, panel_file)) {
      panel.close();
      return {RewriteStatus::NotText, refusal_text(RewriteStatus::NotText)};
    }
    UnifiedDiff unified = printing ? UnifiedDiff(hunks, diff) : UnifiedDiff(hunks);
    if (printing) {
      if (utf16) diff << "# " << path << " is UTF-16 LE text; the diff shows it in UTF-8\n";
      diff << "--- a/" << path << "\n+++ b/" << path << "\n";
    }
    DiffOutput out(unified, panel);
    RewriteFiles files{fs, error, panel, out, panel_file, {}};
    const RewriteStatus status = produce(files);
    unified.finish();

    if (ErrorCode code = error.take()) return {RewriteStatus::FileError, fs.describe(code)};
    if (files.other.code != 0) {
      return {RewriteStatus::FileError, files.other.file + ": " + fs.describe(files.other.code)};
    }
    if (status != RewriteStatus::Replaced) return {status, refusal_text(status)};
    if (hunks.empty()) break;  // no byte would change: nothing to show
  }
  return {RewriteStatus::Replaced, {}};
}

}  // namespace sembrix::panelcfg
