#include "panelcfg/rewrite/install.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <vector>

#include "panelcfg/rewrite/added_lines.h"
#include "panelcfg/host/gauge_files.h"
#include "panelcfg/rewrite/preview.h"
#include "panelcfg/rewrite/rewrite_frame.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/scan/scan.h"
#include "panelcfg/format/text_encodings.h"
#include "panelcfg/host/window_ident.h"

namespace sembrix::panelcfg {
namespace {

constexpr int kNoNumber = -1;
constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

// The window numbers that a window entry or a window section header carries.
using NumbersInUse = std::bitset<kHighestWindowNumber + 1>;

void note_in_use(NumbersInUse& in_use, int number) {
  if (is_window_number(number)) in_use.set(static_cast<std::size_t>(number));
}

// A window entry of the first window titles section with a title: the
// numbers the hosts make windows of, whatever sections the file holds.
void note_title(NumbersInUse& titles, std::string_view key) {
  const std::optional<std::string_view> title = entry_title(key);
  if (title && !title->empty()) note_in_use(titles, *entry_number(key));
}

// The highest number in use; kNoNumber when none is.
int highest_in_use(const NumbersInUse& in_use) {
  for (int n = kHighestWindowNumber; n >= 0; --n) {
    if (in_use.test(static_cast<std::size_t>(n))) return n;
  }
  return kNoNumber;
}

// What install must know before it writes the new entry: where the first
// window titles section's last non-blank line stands (the header at the
// latest), and the highest window number in use anywhere in the file: every
// window entry of a window titles section and every window section header.
struct Layout {
  std::size_t insert_after = kNoLine;
  NumbersInUse in_use;
  NumbersInUse titles;     // note_title
  bool installed = false;  // the first window titles section holds the title's entry
};

// The number that a window entry of a window titles section or a window
// section header puts in use; `walk` has just seen the line (SectionWalk:
// which sections count, and why). Both readings of an install
// (read_layout, install_in_one_pass) follow the file through that walk.
std::optional<int> number_in_use(std::string_view line, std::string_view key, bool starts_section,
                                 const SectionWalk& walk) {
  if (starts_section) return walk.window_header();
  // The number is read from the two characters after WINDOW, as the entries
  // are written, so a one-digit entry such as window5= counts.
  if (walk.in_titles() && is_window_entry(key)) return entry_number_in_use(line);
  return std::nullopt;
}

Layout read_layout(RewriteFiles& files, TitleRule& rule) {
  LineReader reader(files.fs, files.error);
  open_first_reading(files, reader);
  Layout layout;
  SectionWalk walk;
  // Out of a window titles section only section headers count.
  for (NumberedLines lines(reader); lines.next(walk.outside_titles());) {
    const std::string_view line = lines.line();
    const std::string_view key = lines.key();
    const std::size_t here = lines.index();
    const bool starts_section = walk.see(key);
    if (const std::optional<int> number = number_in_use(line, key, starts_section, walk)) {
      note_in_use(layout.in_use, *number);
    }
    if (!walk.in_first_titles()) continue;
    // The header of the first window titles section, or a line of it.
    if (starts_section || !key.empty()) layout.insert_after = here;
    if (starts_section) continue;
    if (rule.is_title_entry(key)) layout.installed = true;
    note_title(layout.titles, key);
  }
  reader.close();
  return layout;
}

}  // namespace

// Refused before any file is touched: written into one line, such a title
// would read back as several lines, and the window could never be found or
// removed again.
bool title_fits_one_line(std::string_view title) { return title.find_first_of("\r\n\x1a") == std::string_view::npos; }

std::string own_window_reason(std::string_view title) {
  return "has a window '" + text_of(trim(title)) + "' of its own";
}

namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The title as it goes into the panel file. A UTF-16 file takes it as text.
// A byte file is read by the hosts in the system's ANSI code page: it takes
// the title in Windows-1252 where each character has a byte there, unless
// it holds UTF-8 text (with the window definition file's lines it gets);
// else in UTF-8.
std::string title_for_file(std::string_view title, bool file_is_text, bool file_holds_utf8) {
  std::string text = text_of(title);
  if (file_is_text || file_holds_utf8) return text;
  if (std::optional<std::string> bytes = windows_1252_of(text)) return *bytes;
  return text;
}

// Whether a byte panel file, with the window section's lines, holds UTF-8
// text (Utf8Evidence); the file is read ahead of the rewrite.
bool holds_utf8_text(RewriteFiles& files, const WindowBody& body) {
  Utf8Evidence evidence;
  body.each_line([&evidence](std::string_view line) { evidence.see(line); });
  for (const WindowBlock& block : body.blocks) {
    for (const std::string& line : block.lines) evidence.see(line);
  }
  LineReader reader(files.fs, files.error);
  open_first_reading(files, reader);
  while (!reader.at_end() && !evidence.settled()) evidence.see(reader.next_line());
  reader.close();
  return evidence.holds_utf8_text();
}

// The lowest number below `number` that no title entry carries: the hosts
// make windows from the titles, from 00 upwards, and stop at the first
// missing one, whatever sections the file holds.
int first_gap_below(const NumbersInUse& titles, int number) {
  for (int n = 0; n < number && is_window_number(n); ++n) {
    if (!titles.test(static_cast<std::size_t>(n))) return n;
  }
  return -1;
}

// Where the first window titles section already holds an entry of the
// title: whether that window was installed from a window file, or is one
// of the panel's own (read ahead of the rewrite, to the windows' sections).
RewriteStatus title_already_there(RewriteFiles& files, TitleRule& rule, std::string_view title) {
  LineReader reader(files.fs, files.error);
  open_first_reading(files, reader);
  const TitleWindows windows = find_title_windows(reader, rule, true);
  reader.close();
  if (windows.installed) return RewriteStatus::AlreadyInstalled;
  files.reason = own_window_reason(title);
  return RewriteStatus::HasOwnWindow;
}

// Passes every line on to the rewrite's output and remembers whether the
// last line written so far trims to the empty text, so that the new window
// section gets an empty line before it only where the file does not already
// end with one: installs and removes repeated then leave no trail of empty
// lines.
class LastLineWatch : public RewriteOutputWrapper {
 public:
  explicit LastLineWatch(RewriteOutput& out) : RewriteOutputWrapper(out) {}
  void keep(std::string_view line) override {
    out().keep(line);
    note(line);
  }
  void change(std::string_view line, std::string_view written) override {
    out().change(line, written);
    note(written);
  }
  void add(std::string_view line) override {
    out().add(line);
    note(line);
  }
  void keep_run(std::string_view bytes) override {
    out().keep_run(bytes);
    // Whole lines, each ending with the run's line end.
    std::string_view lines = bytes.substr(0, bytes.size() - run_line_end().size());
    const std::size_t end = lines.rfind(run_line_end());
    note(end == std::string_view::npos ? lines : lines.substr(end + run_line_end().size()));
  }
  void restart() override {
    out().restart();
    last_blank_ = false;
  }
  void add_with_blank(std::string_view line, std::size_t at, std::size_t size) override {
    out().add_with_blank(line, at, size);
    note(line);
  }
  bool ends_with_blank_line() const { return last_blank_; }

 private:
  void note(std::string_view line) { last_blank_ = trim(line).empty(); }
  bool last_blank_ = false;
};

// Passes every line on to the rewrite's output and searches the lines
// written for the windows of the window file's ident (IdentSearch), so that
// the file just written need not be read again for them. It holds only for
// one pass whose runs stop before every line that may hold an ident
// (LineReader::take_run's stop_at_idents) and at every section: a restart
// (the two readings, whose runs do not) gives the search up.
class IdentWatch : public RewriteOutputWrapper {
 public:
  IdentWatch(RewriteOutput& out, std::string_view ident) : RewriteOutputWrapper(out), search_(ident) {}
  void keep(std::string_view line) override {
    out().keep(line);
    search_.see(line);
  }
  void change(std::string_view line, std::string_view written) override {
    out().change(line, written);
    search_.see(written);
  }
  void add(std::string_view line) override {
    out().add(line);
    search_.see(line);
  }
  // Runs (lines out of the window titles sections, none of a section's
  // start nor one that may hold an ident) and the new entry with its blank
  // (it only names the new window, whose ident is left out anyway) hold
  // nothing the search looks for: they pass on unseen.
  void restart() override {
    out().restart();
    lost_ = true;
  }
  // The notices for the window just installed as `number`; none where the
  // search was given up.
  std::optional<std::vector<std::string>> notices(std::string_view ident, int number) const {
    if (lost_) return std::nullopt;
    std::vector<std::string> notices;
    for (const IdentShare& share : search_.shares(number)) notices.push_back(ident_notice(ident, share));
    return notices;
  }

 private:
  IdentSearch search_;
  bool lost_ = false;
};

enum class OnePass { Done, NoTitlesSection, NumberPastLimit, AlreadyInstalled, Retry };

// Install in one reading: the lines after the new entry's place are copied
// while they are searched for numbers. Where the output can put bytes in
// place later (can_fill_in), the entry is written with a blank for its two
// digits, which the number goes into once the whole file is read: one above
// every number in use, as the two readings number it. Else the entry is
// numbered one above every number met before its place, and a number in use
// after it that is not below the new one means the guess was wrong (Retry):
// the caller starts again, reading the file first. So does a titles section
// whose blank lines after its last other line would take much memory to
// hold back. The lines written are then exactly those of the two readings.
OnePass install_in_one_pass(LineReader& panel, RewriteOutput& out, const std::string& title, TitleRule& rule,
                            int& number, NumbersInUse& in_use, NumbersInUse& titles) {
  constexpr std::size_t kMostHeldBack = 64 * 1024;
  const bool fill_in = out.can_fill_in();
  SectionWalk walk;
  int highest = kNoNumber;
  bool entry_written = false;
  // The blank lines after the first titles section's last other line: the
  // entry goes before them, once the section ends.
  std::vector<std::string> held_back;
  std::size_t held_bytes = 0;
  auto write_entry = [&] {
    if (fill_in) {
      // "window", the blank for the two digits, "=" and the title.
      out.add_with_blank(window_entry_line(0, title), 6, 2);
    } else {
      if (!is_window_number(highest + 1)) return false;
      number = highest + 1;
      out.add(window_entry_line(number, title));
    }
    for (const std::string& line : held_back) out.keep(line);
    held_back.clear();
    entry_written = true;
    return true;
  };
  // The number, where it is filled in: known once every line is read.
  auto fill_number = [&] {
    if (!fill_in) return true;
    number = highest_in_use(in_use) + 1;
    if (!is_window_number(number)) return false;
    out.fill_blank(two_digits(number));
    return true;
  };
  while (!panel.at_end()) {
    if (walk.outside_titles()) {
      // Out of a titles section only a line holding "[" may count.
      const std::string_view run_end = out.run_line_end();
      const LineReader::Run run =
          run_end.empty() ? LineReader::Run{} : panel.take_run(run_end, true, static_cast<std::size_t>(-1), true);
      if (run.lines > 0) {
        out.keep_run(run.bytes);
        continue;
      }
    }
    const std::string_view line = panel.next_line();
    const std::string_view key = line_key(line, panel.on_first_line());
    // The entry goes in where the first titles section ends.
    if (walk.in_first_titles() && is_section_start(key) && !write_entry()) return OnePass::NumberPastLimit;
    const bool starts_section = walk.see(key);
    const std::optional<int> number_here = number_in_use(line, key, starts_section, walk);
    if (number_here && *number_here > highest) {
      if (entry_written && !fill_in) return OnePass::Retry;  // the new entry's number is in use
      highest = *number_here;
    }
    if (number_here) note_in_use(in_use, *number_here);
    if (walk.in_first_titles() && !starts_section) {
      if (rule.is_title_entry(key)) return OnePass::AlreadyInstalled;
      note_title(titles, key);
      if (key.empty()) {
        // A long line is not held (its stand-in is not its bytes).
        held_bytes += line.size();
        if (held_bytes > kMostHeldBack || panel.line_is_long()) return OnePass::Retry;
        held_back.emplace_back(line);
        continue;
      }
      for (const std::string& blank : held_back) out.keep(blank);
      held_back.clear();
      held_bytes = 0;
    }
    out.keep(line);
  }
  if (!walk.found_titles()) return OnePass::NoTitlesSection;
  if (walk.in_first_titles() && !write_entry()) return OnePass::NumberPastLimit;
  if (!fill_number()) return OnePass::NumberPastLimit;
  return OnePass::Done;
}

}  // namespace

Producer install_producer(std::string_view title, const WindowBody& body, const GaugeFiles* gauges) {
  return [title, &body, gauges](RewriteFiles& files) {
    LineReader& panel = files.panel;
    // A UTF-16 file holds text: the title and the window definition file's
    // lines go in as text too.
    const bool as_text = panel.encoding() == TextEncoding::Utf16Le;
    // The blocks' lines go in where their sections end, on their way to the
    // rewrite's output (added_lines.h).
    // The other windows of the window file's ident are searched for in the
    // lines written, where they are written in one pass (can_fill_in);
    // else the file is read for them once it is replaced.
    const std::string ident = window_ident(body);
    std::optional<IdentWatch> idents;
    if (!trim(ident).empty() && files.out.can_fill_in()) idents.emplace(files.out, ident);
    RewriteOutput& written = idents ? static_cast<RewriteOutput&>(*idents) : files.out;
    std::optional<BlockOutput> blocks;
    if (!body.blocks.empty()) {
      blocks.emplace(written, body.blocks, as_text);
      blocks->read_ahead(files);
    }
    LastLineWatch out(blocks ? static_cast<RewriteOutput&>(*blocks) : written);
    const std::string entry_title =
        title_for_file(title, as_text, !as_text && !is_ascii(title) && holds_utf8_text(files, body));
    // Whether the window is there already is decided from this very reading,
    // as the probe decides it, not from an earlier scan: another program may
    // have changed the file since, and the window must never go in twice.
    // A window installed from this window file begins its section with the
    // file's first line, so that file's title marks it too.
    std::string window_file_title;
    body.each_line([&window_file_title, first = true](std::string_view line) mutable {
      if (first) window_file_title = title_from_first_line(line);
      first = false;
    });
    TitleRule rule(title, window_file_title);
    auto finish = [&](int number, const NumbersInUse& titles) {
      if (blocks && !blocks->refusal().empty()) {
        files.reason = blocks->refusal();
        return RewriteStatus::NumberPastLimit;
      }
      if (!out.ends_with_blank_line()) out.add("");
      out.add(window_section_header(number));
      body.each_line([&](std::string_view line) { out.add(as_text ? text_of(line) : line); });
      // What went into other sections, recorded for the removal.
      if (blocks) {
        for (const AddedLine& added : blocks->added())
          out.add(record_line(as_text ? text_of(added.section) : added.section, added.line));
        for (std::string& notice : blocks->notices())
          files.notices.push_back({RewriteNoticeKind::SectionNotFound, std::move(notice)});
      }
      if (gauges != nullptr && files.panel_folder != nullptr) {
        for (std::string& notice : gauges->notices(*files.panel_folder))
          files.notices.push_back({RewriteNoticeKind::GaugeNotFound, std::move(notice)});
      }
      if (body.error != 0) files.other = {"window file " + body.file, body.error, {}};
      if (body.too_large) {
        files.other = {"window file " + body.file, 0,
                       "more than 1 MiB of text, the most a window definition file may hold"};
      }
      files.window_number = number;
      files.first_gap = first_gap_below(titles, files.window_number);
      if (idents) files.ident_notices = idents->notices(ident, number);
      return RewriteStatus::Replaced;
    };

    // Two algorithms give the one output. The two readings below are the
    // plain one: read the whole file for the numbers in use, then copy it
    // with the entry in its place. The one reading is the rewrite's, which
    // copies 100 MB files and thousands of panels: it saves the second
    // reading of every file, and relies on an output that can put the
    // entry's digits in place once the file is read (can_fill_in), and on
    // one that can forget what it was given (can_restart) where a titles
    // section's blank lines are too many to hold back. An output that
    // cannot (the preview's diff, written as it goes) takes the two
    // readings, and so does a reading that cannot hold back. The preview must show what
    // the rewrite writes, so the two are held to the same lines where the
    // preview's diff is applied and compared with the rewritten file (the
    // command line's tests, fuzz/fuzz_preview.cpp).
    if (out.can_restart()) {
      int number = kNoNumber;
      NumbersInUse in_use, titles;
      switch (install_in_one_pass(panel, out, entry_title, rule, number, in_use, titles)) {
        case OnePass::Done: panel.close(); return finish(number, titles);
        case OnePass::NoTitlesSection: panel.close(); return RewriteStatus::NoTitlesSection;
        case OnePass::NumberPastLimit: panel.close(); return RewriteStatus::NumberPastLimit;
        case OnePass::AlreadyInstalled: panel.close(); return title_already_there(files, rule, title);
        case OnePass::Retry:
          out.restart();
          panel.open(files.panel_file);
          break;
      }
    }

    // The two readings: where the output cannot start again, or the one
    // reading's guess was wrong.
    const Layout layout = read_layout(files, rule);
    if (layout.insert_after == kNoLine) {
      panel.close();
      return RewriteStatus::NoTitlesSection;
    }
    if (layout.installed) {
      panel.close();
      return title_already_there(files, rule, title);
    }
    const int next = highest_in_use(layout.in_use) + 1;
    if (!is_window_number(next)) {
      panel.close();
      return RewriteStatus::NumberPastLimit;
    }
    const std::string entry = window_entry_line(next, entry_title);

    // Every line is kept; the new entry goes in after the line numbered
    // insert_after. Lines that the output can take as they are go in runs
    // that end there at the latest.
    bool entry_written = false;
    for (std::size_t index = 0; !panel.at_end();) {
      const std::string_view run_end = out.run_line_end();
      const LineReader::Run run = run_end.empty() ? LineReader::Run{}
                                                  : panel.take_run(run_end, false,
                                                                   entry_written ? static_cast<std::size_t>(-1)
                                                                                 : layout.insert_after + 1 - index);
      if (run.lines > 0) {
        out.keep_run(run.bytes);
        index += run.lines;
      } else {
        out.keep(panel.next_line());
        ++index;
      }
      if (!entry_written && index > layout.insert_after) {
        out.add(entry);
        entry_written = true;
      }
    }
    panel.close();
    // The file no longer holds the section the first reading found.
    if (!entry_written) return RewriteStatus::NoTitlesSection;
    return finish(next, layout.titles);
  };
}

RewriteOutcome preview_install(FileSystem& fs, const std::string& path, std::string_view title,
                               const std::string& window_file, std::ostream& diff,
                               const std::vector<std::string>& add_on_roots, const std::string& names_from) {
  if (!title_fits_one_line(title)) {
    return {RewriteStatus::TitleNotOneLine, refusal_text(RewriteStatus::TitleNotOneLine)};
  }
  const WindowBody body = read_window_body(fs, window_file);
  if (body.refused()) return window_file_header(body);
  std::unique_ptr<platform::Folder> host;
  const GaugeFiles gauges(gauges_named(body), fs.open_folder(".", host) == 0 ? host.get() : nullptr);
  return preview_panel(fs, path, diff, install_producer(title, body, &gauges), add_on_roots, names_from);
}

}  // namespace sembrix::panelcfg
