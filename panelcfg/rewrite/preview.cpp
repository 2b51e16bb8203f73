// The preview of a rewrite: the producer runs as for the real rewrite, and
// what it says of each line (kept, dropped, changed, added) becomes a
// unified diff, printed as it streams. A hunk's header counts its lines
// before they are printed, so the producer runs more than once: the first
// run counts the lines of the first hunks, and every later run prints the
// hunks that the run before counted while it counts the next ones. Only a
// bounded batch of hunk counts is held, and no line that the reader does not
// hold itself, whatever the size of the file or of a line. Text after a byte
// 26, which the rewrite drops unread, is read for the diff alone.
#include "panelcfg/rewrite/preview.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "panelcfg/files/folder_files.h"
#include "panelcfg/files/panel_file.h"
#include "panelcfg/rewrite/rewrite_frame.h"
#include "panelcfg/files/scan_root.h"
#include "panelcfg/format/shown_text.h"

namespace sembrix::panelcfg {
namespace {

constexpr std::size_t kContext = 3;
// How many hunks' counts one run hands to the next. A file changes in a few
// places, so one batch holds them all; a file whose every line end changes
// takes one more run per batch.
constexpr std::size_t kBatch = 4096;

struct Hunk {
  std::size_t old_start = 0, old_count = 0, new_start = 0, new_count = 0;
};

// Which hunks one run prints (counted by the run before) and which it counts.
struct HunkPlan {
  std::size_t print_from = 0;  // the index of the first hunk in `print`
  std::vector<Hunk> print;
  std::vector<Hunk> counted;  // the batch after `print`
  std::size_t seen = 0;       // hunks closed so far in this run
  bool differs = false;       // a printed hunk came out unlike its count

  std::size_t count_from() const { return print_from + print.size(); }
};

// A line's text as the diff prints it: the bytes at hand, or, for text the
// reader did not hold, a source that hands it out in pieces when printed.
using TextSource = std::function<void(const PieceSink& piece)>;
struct DiffText {
  std::string_view bytes;
  const TextSource* source = nullptr;
};

// The hunks of a unified diff with three lines of context, from the lines
// of the old and the new file in order. A run that prints knows each hunk's
// place and size from the run before, so every line is printed as it comes
// (an unchanged line where a printed hunk holds it) and none is held.
class UnifiedDiff {
 public:
  UnifiedDiff(HunkPlan& plan, std::ostream* out) : plan_(plan), out_(out) {}

  // A line that both files hold, with the same line end.
  void same(const DiffText& line, std::string_view end) {
    ++old_line_;
    ++new_line_;
    if (in_hunk_) {
      ++gap_;
      if (gap_ <= kContext) {  // trailing context of the hunk so far
        ++hunk_.old_count;
        ++hunk_.new_count;
        print_context(line, end);
        return;
      }
      if (gap_ > 2 * kContext) close_hunk();
    }
    // One of the last three lines outside a hunk: context for the next one.
    if (held_ < kContext) ++held_;
    print_context(line, end);
  }
  // A line of the old file only; its end is missing on the last line.
  void old_only(const DiffText& line, std::string_view end) {
    open_for_change();
    ++old_line_;
    ++hunk_.old_count;
    print(plan_.seen, '-', line, end);
  }
  void new_only(const DiffText& line, std::string_view end) {
    open_for_change();
    ++new_line_;
    ++hunk_.new_count;
    print(plan_.seen, '+', line, end);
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
    }
    hunk_.old_count += held_;
    hunk_.new_count += held_;
    held_ = 0;
    gap_ = 0;
  }

  void close_hunk() {
    in_hunk_ = false;
    const std::size_t index = plan_.seen++;
    if (printed(index)) {
      const Hunk& counted = plan_.print[index - plan_.print_from];
      if (counted.old_start != hunk_.old_start || counted.old_count != hunk_.old_count ||
          counted.new_start != hunk_.new_start || counted.new_count != hunk_.new_count) {
        plan_.differs = true;
      }
    } else if (index >= plan_.count_from() && index < plan_.count_from() + kBatch) {
      plan_.counted.push_back(hunk_);
    }
  }

  bool printed(std::size_t index) const { return index >= plan_.print_from && index < plan_.count_from(); }

  // An unchanged line, printed where a hunk that this run prints holds it:
  // the open one (or the next), or the one after, whose leading context
  // may come before the open hunk has closed.
  void print_context(const DiffText& line, std::string_view end) {
    if (out_ == nullptr) return;
    for (const std::size_t index : {plan_.seen, plan_.seen + 1}) {
      if (!printed(index)) continue;
      const Hunk& h = plan_.print[index - plan_.print_from];
      if (old_line_ >= h.old_start && old_line_ < h.old_start + h.old_count) {
        print(index, ' ', line, end);
        return;
      }
    }
  }

  void print_header(const Hunk& h) {
    // An empty range is named by the line before it.
    *out_ << "@@ -" << (h.old_count ? h.old_start : h.old_start - 1) << ',' << h.old_count << " +"
          << (h.new_count ? h.new_start : h.new_start - 1) << ',' << h.new_count << " @@\n";
  }

  void print(std::size_t index, char mark, const DiffText& line, std::string_view end) {
    if (out_ == nullptr || !printed(index)) return;
    if (headed_ <= index) {  // the hunk's first line printed
      print_header(plan_.print[index - plan_.print_from]);
      headed_ = index + 1;
    }
    *out_ << mark;
    if (line.source != nullptr) {
      (*line.source)(
          [this](std::string_view piece) { out_->write(piece.data(), static_cast<std::streamsize>(piece.size())); });
    } else {
      *out_ << line.bytes;
    }
    *out_ << end;
    if (mark != ' ' && end.empty()) *out_ << "\n\\ No newline at end of file\n";
  }

  HunkPlan& plan_;
  std::ostream* out_;
  std::size_t headed_ = 0;  // hunks below this index have their header printed

  std::size_t old_line_ = 0, new_line_ = 0;  // lines passed so far
  bool in_hunk_ = false;
  Hunk hunk_;
  std::size_t gap_ = 0;   // unchanged lines since the hunk's last change
  std::size_t held_ = 0;  // unchanged lines before the next hunk, up to three
};

bool ends_with_lf(std::string_view end) { return !end.empty() && end.back() == '\n'; }

// Tells the diff what the rewrite does with each line. A line the rewrite
// writes with another line end than it was read with is changed too.
//
// A diff's lines end at LF, so a line of the old file that ends with a lone
// CR (or with no end at all) runs on, for the diff, into the next one. The
// rewrite never writes a lone CR and always writes a line end, so such a
// line is always changed: its place in the file is noted, and it is printed
// as one old line once it ends, after the new lines written for its pieces.
// Text the reader did not hold (a long line, an old line run on) is read
// again from the file for printing: old lines through one replay, new ones
// through another, each of them forward only.
class DiffOutput : public RewriteOutput {
 public:
  DiffOutput(UnifiedDiff& diff, const LineReader& panel)
      : diff_(diff), panel_(panel), old_replay_(panel), new_replay_(panel) {}
  void keep(std::string_view line) override {
    if (!run_on_ && read_end() == write_end()) {
      const TextSource source = long_line_source(line, old_replay_, {});
      diff_.same(text(line, source), read_end());
      return;
    }
    old_piece(line);
    const TextSource source = long_line_source(line, new_replay_, {});
    diff_.new_only(text(line, source), write_end());
  }
  void drop(std::string_view line) override { old_piece(line); }
  void change(std::string_view line, std::string_view written) override {
    old_piece(line);
    const TextSource source = long_line_source(line, new_replay_, written);
    diff_.new_only(text(written, source), write_end());
  }
  void add(std::string_view line) override { diff_.new_only({line}, write_end()); }

  // Bytes of the old file that the rewrite never reads: from a byte 26 on,
  // all dropped, `at` their place in the text. They run on from the last
  // line read.
  void unread(std::string_view bytes, std::uint64_t at) {
    for (std::size_t lf; (lf = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(lf + 1), at += lf + 1) {
      if (!run_on_) run_from_ = at;
      run_on_ = false;
      old_text(run_from_, at + lf, "\n");
    }
    if (!bytes.empty()) {
      if (!run_on_) run_from_ = at;
      run_on_ = true;
      run_to_ = at + bytes.size();
    }
  }

  // After the last line: an old line still open ends the file without LF.
  void finish() {
    if (run_on_) old_text(run_from_, run_to_, {});
    run_on_ = false;
  }

 private:
  // Where `line` stands in for the long line just read: that line, through
  // `replay`, as `edited` changes it.
  TextSource long_line_source(std::string_view line, TextReplay& replay, std::string_view edited) {
    if (!panel_.is_stand_in(line)) return {};
    return [this, &replay, edited](const PieceSink& piece) { panel_.copy_long_line(replay, edited, piece); };
  }
  static DiffText text(std::string_view bytes, const TextSource& source) { return {bytes, source ? &source : nullptr}; }
  // An old line made of the text in [from, to).
  void old_text(std::uint64_t from, std::uint64_t to, std::string_view end) {
    const TextSource source = [this, from, to](const PieceSink& piece) { old_replay_.copy(from, to - from, piece); };
    diff_.old_only({{}, &source}, end);
  }
  void old_piece(std::string_view line) {
    const std::string_view end = read_end();
    if (!run_on_ && ends_with_lf(end)) {
      const TextSource source = long_line_source(line, old_replay_, {});
      diff_.old_only(text(line, source), end);
      return;
    }
    if (!run_on_) run_from_ = panel_.line_start();
    const std::uint64_t line_end = panel_.line_start() + panel_.line_size();
    if (ends_with_lf(end)) {
      run_on_ = false;
      old_text(run_from_, line_end, end);
      return;
    }
    run_on_ = true;
    run_to_ = line_end + end.size();
  }
  std::string_view read_end() const { return line_end_bytes(panel_.last_line_end()); }
  std::string_view write_end() {
    if (write_end_.empty()) write_end_ = line_end_to_write(panel_.first_line_end());
    return write_end_;
  }
  UnifiedDiff& diff_;
  const LineReader& panel_;
  TextReplay old_replay_, new_replay_;
  std::string_view write_end_;
  bool run_on_ = false;                      // an old line ended with a lone CR or not at all
  std::uint64_t run_from_ = 0, run_to_ = 0;  // its text so far
};

// Hands `out` the text of the file from its first byte 26 on, which no
// line reading reaches; true when the file holds a byte 26.
bool pass_unread_text(FileSystem& fs, PendingError& error, const std::string& file, DiffOutput& out) {
  std::unique_ptr<platform::ReadFile> text;
  TextEncoding encoding;
  if (ErrorCode code = open_text_file(fs, file, text, encoding)) {
    error.record(code);
    return false;
  }
  std::string buffer(64 * 1024, '\0');
  bool found = false;
  for (std::uint64_t at = 0;;) {  // the place of the buffer's first byte
    std::size_t got = 0;
    if (ErrorCode code = text->read(buffer.data(), buffer.size(), got)) {
      error.record(code);
      break;
    }
    if (got == 0) break;
    std::string_view chunk(buffer.data(), got);
    std::uint64_t chunk_at = at;
    at += got;
    if (!found) {
      const std::size_t stop = chunk.find('\x1a');
      if (stop == std::string_view::npos) continue;
      found = true;
      chunk.remove_prefix(stop);
      chunk_at += stop;
    }
    out.unread(chunk, chunk_at);
  }
  error.record(text->close());
  return found;
}

// A file name on a diff's "---" or "+++" line as patch reads it back: as it
// is, or, when it holds a blank, a quote, a backslash or a control code
// (aircraft folders often have blanks in their names), in double quotes
// with C escapes. A diff names files with "/" on every system (patch and
// the tools that apply diffs on Windows read it so), and on Windows "\\" is
// never part of a name, so there it is taken for the separator it is.
std::string diff_name(std::string_view prefix, std::string_view path) {
  std::string name = std::string(prefix) + std::string(path);
  if (platform::kPathSeparator != '/') {
    std::replace(name.begin(), name.end(), platform::kPathSeparator, '/');
  }
  const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\\' || c == '\x7f';
  });
  if (plain) return name;
  std::string quoted = "\"";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\t': quoted += "\\t"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      default:
        if (byte < ' ' || byte == 0x7f) {
          quoted += '\\';
          quoted += char('0' + (byte >> 6));
          quoted += char('0' + ((byte >> 3) & 7));
          quoted += char('0' + (byte & 7));
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

// The real path's part below `base`, "" for `base` itself; nullopt where it
// does not lie below it.
std::optional<std::string> below_base(const std::string& base, const std::string& real) {
  if (real == base) return std::string();
  const bool root = !base.empty() && platform::is_path_separator(base.back());
  if (real.size() <= base.size() || real.compare(0, base.size(), base) != 0 ||
      (!root && !platform::is_path_separator(real[base.size()])))
    return std::nullopt;
  return real.substr(base.size() + (root ? 0 : 1));
}

// The folder that holds both real paths, by whole names; empty where none
// does (two drives).
std::string common_folder(const std::string& a, const std::string& b) {
  std::size_t common = 0;
  for (std::size_t i = 0; i <= std::min(a.size(), b.size()); ++i) {
    const bool end_a = i == a.size() || platform::is_path_separator(a[i]);
    const bool end_b = i == b.size() || platform::is_path_separator(b[i]);
    if (end_a && end_b) common = i;
    if (i == a.size() || i == b.size() || a[i] != b[i]) break;
  }
  if (common == 0) return platform::is_path_separator(a[0]) && a[0] == b[0] ? std::string(1, a[0]) : std::string();
  // "C:" alone is the drive's root, "C:\".
  if (common == 2 && platform::begins_with_drive(a)) return a.substr(0, 3);
  return a.substr(0, common);
}

}  // namespace

DiffFolder diff_folder(FileSystem& fs, const std::vector<std::string>& roots) {
  DiffFolder found;
  std::unique_ptr<platform::Folder> host;
  std::string current;
  if (fs.open_folder(".", host) != 0 || host->real_path(current) != 0) return found;
  std::string base = current;
  for (const std::string& root : roots) {
    std::unique_ptr<platform::Folder> folder;
    std::string real;
    if (fs.open_folder(root, folder) != 0) continue;  // not scanned either
    if (folder->real_path(real) != 0) return found;
    base = common_folder(base, real);
    if (base.empty()) return found;
  }
  found.path = base;
  if (base != current) {
    found.heading = "# apply in " + shown_name(base) + "\n";
  }
  return found;
}

std::string folder_key(FileSystem& fs, const std::string& folder, const std::vector<std::string>& add_on_roots) {
  std::unique_ptr<platform::Folder> host, opened;
  platform::FileIdentity id;
  if (fs.open_folder(".", host) == 0 && open_below_host(fs, *host, ".", folder, opened, add_on_roots) == 0 &&
      opened->identity(id) == 0 && id.number != 0)
    return std::to_string(id.device) + ":" + std::to_string(id.number);
  return "path " + folder;
}

RewriteOutcome preview_panel(FileSystem& fs, const std::string& path, std::ostream& diff, const Producer& produce,
                             const std::vector<std::string>& add_on_roots, const std::string& names_from) {
  // The panel folder is opened as the rewrite opens it, below the current
  // folder without a link below the scan root, and read through its handle.
  std::string folder_path, wanted;
  split_path(path, folder_path, wanted);
  std::unique_ptr<platform::Folder> host, folder;
  ErrorCode opened = fs.open_folder(".", host);
  if (opened == 0)
    opened = open_below_host(fs, *host, ".", folder_path.empty() ? "." : folder_path, folder, add_on_roots);
  if (opened != 0) return {RewriteStatus::FileError, file_failure(fs, folder_path, opened)};
  FolderFiles in_folder(fs, *folder);
  // The folder as the diff names it: by its real path below `names_from`,
  // where it can tell it.
  std::string named_folder = folder_path;
  if (!names_from.empty()) {
    std::string real;
    if (folder->real_path(real) == 0) {
      if (const std::optional<std::string> below = below_base(names_from, real)) named_folder = *below;
    }
  }
  auto named = [&](const std::string& name) {
    return named_folder.empty() ? name : named_folder + std::string(1, platform::kPathSeparator) + name;
  };

  HunkPlan plan;
  std::size_t hunks = 0;
  bool has_unread_text = true;  // until the first run has looked
  for (bool first_run = true;; first_run = false) {
    PendingError error;
    LineReader panel(in_folder, error);
    const std::string name = open_panel_file(panel, in_folder, error, wanted);
    // Refused as the rewrite refuses it, before anything is shown.
    if (first_run) {
      ErrorCode code = error.take();
      if (code == 0) code = in_folder.may_write(name);
      if (code != 0) {
        panel.close();
        error.take();
        return {RewriteStatus::FileError, file_failure(fs, name, code)};
      }
    }
    const bool utf16 = panel.encoding() == TextEncoding::Utf16Le;
    if (utf16 && !is_utf16_text_file(in_folder, name)) {
      panel.close();
      return {RewriteStatus::NotText, refusal_text(RewriteStatus::NotText)};
    }
    const bool printing = !first_run;
    if (printing && plan.print_from == 0) {
      if (utf16) diff << "# " << diff_name("", named(wanted)) << " is UTF-16 LE text; the diff shows it in UTF-8\n";
      // The old side names the file as it is found (PANEL.CFG, say), so
      // that patch finds it where names tell case apart; the rewrite writes
      // it as `path`.
      diff << "--- " << diff_name("a/", named(name)) << "\n+++ " << diff_name("b/", named(wanted)) << "\n";
    }
    plan.seen = 0;
    plan.counted.clear();
    UnifiedDiff unified(plan, printing ? &diff : nullptr);
    DiffOutput out(unified, panel);
    RewriteFiles files{in_folder, error, panel, out, name, {}, -1, -1, {}, false};
    files.panel_folder = folder.get();
    const RewriteStatus status = produce(files);
    if (has_unread_text) has_unread_text = pass_unread_text(in_folder, error, name, out);
    out.finish();
    unified.finish();

    if (ErrorCode code = error.take()) return {RewriteStatus::FileError, file_failure(fs, name, code)};
    if (files.other.failed()) return other_file_error(fs, files.other);
    if (status != RewriteStatus::Replaced) return {status, files.reason.empty() ? refusal_text(status) : files.reason};
    if (first_run) {
      hunks = plan.seen;
    } else if (plan.seen != hunks || plan.differs) {
      return {RewriteStatus::FileError, "the file changed while it was read"};
    }
    if (plan.count_from() >= hunks) {  // every hunk printed (or none to print)
      RewriteOutcome outcome{RewriteStatus::Replaced, {}, files.window_number, files.first_gap};
      outcome.notices = std::move(files.notices);
      return outcome;
    }
    plan.print_from = plan.count_from();
    plan.print = std::move(plan.counted);
    plan.counted = {};
  }
}

namespace {

// A line of a text held whole, as a diff's lines end: at LF.
struct TextLine {
  std::string_view text, end;
  bool operator==(const TextLine& other) const { return text == other.text && end == other.end; }
};

std::vector<TextLine> lines_of(std::string_view bytes) {
  std::vector<TextLine> lines;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back({bytes, {}});
      break;
    }
    lines.push_back({bytes.substr(0, lf), bytes.substr(lf, 1)});
    bytes.remove_prefix(lf + 1);
  }
  return lines;
}

enum class Edit : char { Same, Old, New };

// The edits that make `b` of `a`: the lines both hold in order, the others
// of each. Past the lines both begin and end with, the shortest edit script
// (Myers' greedy search, its front kept for each step to trace the way back)
// while it takes at most kMaxEdits edits; else all of those lines changed.
std::vector<Edit> line_edits(const std::vector<TextLine>& a, const std::vector<TextLine>& b) {
  constexpr std::ptrdiff_t kMaxEdits = 1000;
  std::size_t head = 0, tail = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const auto n = static_cast<std::ptrdiff_t>(a.size() - head - tail);
  const auto m = static_cast<std::ptrdiff_t>(b.size() - head - tail);
  const auto same = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
    return a[head + static_cast<std::size_t>(x)] == b[head + static_cast<std::size_t>(y)];
  };
  std::vector<Edit> middle;  // backwards
  // fronts[d][k + d]: the furthest x on diagonal k after d edits.
  std::vector<std::vector<std::ptrdiff_t>> fronts;
  std::ptrdiff_t found = -1;
  for (std::ptrdiff_t d = 0; d <= std::min(n + m, kMaxEdits) && found < 0; ++d) {
    std::vector<std::ptrdiff_t> front(static_cast<std::size_t>(2 * d + 1));
    const auto at = [&](const std::vector<std::ptrdiff_t>& f, std::ptrdiff_t k, std::ptrdiff_t steps) {
      return f[static_cast<std::size_t>(k + steps)];
    };
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      std::ptrdiff_t x = 0;
      if (d > 0) {
        const std::vector<std::ptrdiff_t>& last = fronts.back();
        const bool down = k == -d || (k != d && at(last, k - 1, d - 1) < at(last, k + 1, d - 1));
        x = down ? at(last, k + 1, d - 1) : at(last, k - 1, d - 1) + 1;
      }
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && same(x, y)) ++x, ++y;
      front[static_cast<std::size_t>(k + d)] = x;
      if (x >= n && y >= m) found = d;
    }
    fronts.push_back(std::move(front));
  }
  if (found < 0) {
    middle.assign(static_cast<std::size_t>(m), Edit::New);
    middle.insert(middle.end(), static_cast<std::size_t>(n), Edit::Old);
  } else {
    std::ptrdiff_t x = n, y = m;
    for (std::ptrdiff_t d = found; d > 0; --d) {
      const std::vector<std::ptrdiff_t>& last = fronts[static_cast<std::size_t>(d - 1)];
      const std::ptrdiff_t k = x - y;
      const bool down = k == -d || (k != d && last[static_cast<std::size_t>(k - 1 + d - 1)] <
                                                  last[static_cast<std::size_t>(k + 1 + d - 1)]);
      const std::ptrdiff_t from_k = down ? k + 1 : k - 1;
      const std::ptrdiff_t from_x = last[static_cast<std::size_t>(from_k + d - 1)], from_y = from_x - from_k;
      while (x > from_x && y > from_y) {
        middle.push_back(Edit::Same);
        --x, --y;
      }
      middle.push_back(down ? Edit::New : Edit::Old);
      if (down) {
        --y;
      } else {
        --x;
      }
    }
    for (; x > 0; --x) middle.push_back(Edit::Same);
  }
  std::vector<Edit> edits(head, Edit::Same);
  edits.insert(edits.end(), middle.rbegin(), middle.rend());
  edits.insert(edits.end(), tail, Edit::Same);
  return edits;
}

}  // namespace

void preview_texts(const std::string& old_path, const std::string& new_path, std::string_view old_text,
                   std::string_view new_text, bool utf16, std::ostream& diff) {
  const std::vector<TextLine> a = lines_of(old_text), b = lines_of(new_text);
  const std::vector<Edit> edits = line_edits(a, b);
  HunkPlan plan;
  std::size_t hunks = 0;
  for (bool first_run = true;; first_run = false) {
    if (!first_run && plan.print_from == 0) {
      if (utf16) diff << "# " << diff_name("", new_path) << " is UTF-16 LE text; the diff shows it in UTF-8\n";
      diff << "--- " << diff_name("a/", old_path) << "\n+++ " << diff_name("b/", new_path) << "\n";
    }
    plan.seen = 0;
    plan.counted.clear();
    UnifiedDiff unified(plan, first_run ? nullptr : &diff);
    std::size_t i = 0, j = 0;
    for (const Edit edit : edits) {
      if (edit == Edit::Same) {
        unified.same({a[i].text}, a[i].end);
        ++i, ++j;
      } else if (edit == Edit::Old) {
        unified.old_only({a[i].text}, a[i].end);
        ++i;
      } else {
        unified.new_only({b[j].text}, b[j].end);
        ++j;
      }
    }
    unified.finish();
    if (first_run) hunks = plan.seen;
    if (plan.count_from() >= hunks) return;
    plan.print_from = plan.count_from();
    plan.print = std::move(plan.counted);
    plan.counted = {};
  }
}

}  // namespace sembrix::panelcfg
