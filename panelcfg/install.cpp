// Installing the window: a new window entry in the window titles section and
// a new window section at the end of the file.
#include <algorithm>
#include <optional>
#include <vector>

#include "panelcfg/rewrite.h"
#include "panelcfg/rules.h"

namespace sembrix::panelcfg {
namespace {

constexpr int kNoNumber = -1;
constexpr int kHighestNumber = 99;
constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

// What install must know before it writes the new entry: where the first
// window titles section's last non-blank line stands (the header at the
// latest), and the highest window number in use anywhere in the file: every
// window entry of a window titles section and every window section header.
struct Layout {
  std::size_t insert_after = kNoLine;
  int highest = kNoNumber;
};

Layout read_layout(RewriteFiles& files) {
  LineReader reader(files.fs, files.error);
  open_first_reading(files, reader);
  Layout layout;
  enum class Where { Before, InFirst, InOther, Outside } where = Where::Before;
  for (std::size_t index = 0; !reader.at_end();) {
    if (where == Where::Before || where == Where::Outside) {
      // Out of a window titles section only section headers count: the
      // lines before the next "[" are passed over in one piece.
      const std::size_t skipped = reader.take_run({}, true).lines;
      index += skipped;
      if (skipped > 0) continue;
    }
    const std::string_view line = reader.next_line();
    const std::string_view key = line_key(line, reader.on_first_line());
    const std::size_t here = index++;
    if (is_section_start(key)) {
      if (is_titles_header(key)) {
        where = where == Where::Before ? Where::InFirst : Where::InOther;
        if (where == Where::InFirst) layout.insert_after = here;
      } else {
        if (where != Where::Before) where = Where::Outside;
        if (const std::optional<int> number = window_header_number(key)) {
          layout.highest = std::max(layout.highest, *number);
        }
      }
      continue;
    }
    if (where == Where::Before || where == Where::Outside) continue;
    if (where == Where::InFirst && !key.empty()) layout.insert_after = here;
    if (is_window_entry(key)) {
      // The number is read from the two characters after WINDOW, as the
      // entries are written, so a one-digit entry such as window5= counts.
      layout.highest = std::max(layout.highest, number_value(trim(line).substr(6, 2)));
    }
  }
  reader.close();
  return layout;
}

}  // namespace

// Refused before any file is touched: written into one line, such a title
// would read back as several lines, and the window could never be found or
// removed again.
bool title_fits_one_line(std::string_view title) {
  return title.find_first_of("\r\n\x1a") == std::string_view::npos;
}

WindowBody read_window_body(FileSystem& fs, const std::string& file) {
  WindowBody body;
  body.file = file;
  PendingError error;
  LineReader reader(fs, error);
  reader.hold_lines_up_to(kMostWindowFileBytes);
  reader.open(file);
  std::size_t text = 0;  // the lines and their ends so far
  while (!reader.at_end()) {
    const std::string_view line = reader.next_line();
    text += line.size() + line_end_bytes(reader.last_line_end()).size();
    if (reader.line_is_long() || text > kMostWindowFileBytes) {
      body.too_large = true;
      body.lines.clear();
      body.lines.shrink_to_fit();
      break;
    }
    body.lines.append(line);
    body.lines += '\n';
  }
  reader.close();
  body.error = error.take();
  return body;
}

namespace {

// The new window entry's line.
std::string entry_line(const std::string& number, std::string_view title, bool as_text) {
  return "window" + number + "=" + (as_text ? text_of(title) : std::string(title));
}

// The number that a window entry or a section header of `where` puts in
// use, as read_layout() counts them.
std::optional<int> number_in_use(std::string_view line, std::string_view key, bool in_titles) {
  if (is_section_start(key)) return window_header_number(key);
  if (in_titles && is_window_entry(key)) return number_value(trim(line).substr(6, 2));
  return std::nullopt;
}

enum class OnePass { Done, NoTitlesSection, NumberPastLimit, Retry };

// Install in one reading: the new entry is numbered one above every number
// met before its place, and the lines after it are copied while they are
// searched for numbers. A number in use after the entry's place that is not
// below the new one means the guess was wrong (Retry): the caller starts
// again, reading the file first. So does a titles section whose blank lines
// after its last other line would take much memory to hold back. The lines
// written are then exactly those of the two readings.
OnePass install_in_one_pass(LineReader& panel, RewriteOutput& out, std::string_view title,
                            std::string& number) {
  constexpr std::size_t kMostHeldBack = 64 * 1024;
  enum class Where { Before, InFirst, InOther, Outside } where = Where::Before;
  int highest = kNoNumber;
  bool entry_written = false;
  // The blank lines after the first titles section's last other line: the
  // entry goes before them, once the section ends.
  std::vector<std::string> held_back;
  std::size_t held_bytes = 0;
  auto write_entry = [&] {
    if (highest + 1 > kHighestNumber) return false;
    number = two_digits(highest + 1);
    out.add(entry_line(number, title, panel.encoding() == TextEncoding::Utf16Le));
    for (const std::string& line : held_back) out.keep(line);
    held_back.clear();
    entry_written = true;
    return true;
  };
  while (!panel.at_end()) {
    if (where == Where::Before || where == Where::Outside) {
      // Out of a titles section only a line holding "[" may count.
      const std::string_view run_end = out.run_line_end();
      const LineReader::Run run = run_end.empty() ? LineReader::Run{} : panel.take_run(run_end, true);
      if (run.lines > 0) {
        out.keep_run(run.bytes);
        continue;
      }
    }
    const std::string_view line = panel.next_line();
    const std::string_view key = line_key(line, panel.on_first_line());
    const bool starts_section = is_section_start(key);
    if (where == Where::InFirst && starts_section && !write_entry()) return OnePass::NumberPastLimit;
    if (starts_section) {
      if (is_titles_header(key)) {
        where = where == Where::Before ? Where::InFirst : Where::InOther;
      } else if (where != Where::Before) {
        where = Where::Outside;
      }
    }
    const std::optional<int> number_here =
        number_in_use(line, key, where == Where::InFirst || where == Where::InOther);
    if (number_here && *number_here > highest) {
      if (entry_written) return OnePass::Retry;  // the new entry's number is in use
      highest = *number_here;
    }
    if (where == Where::InFirst && !starts_section) {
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
  if (where == Where::Before) return OnePass::NoTitlesSection;
  if (where == Where::InFirst && !write_entry()) return OnePass::NumberPastLimit;
  return OnePass::Done;
}

}  // namespace

Producer install_producer(std::string_view title, const WindowBody& body) {
  return [title, &body](RewriteFiles& files) {
    LineReader& panel = files.panel;
    RewriteOutput& out = files.out;
    // A UTF-16 file holds text: the title and the window definition file's
    // lines go in as text too.
    const bool as_text = panel.encoding() == TextEncoding::Utf16Le;
    auto finish = [&](const std::string& number) {
      out.add("");
      out.add("[Window" + number + "]");
      std::string_view lines = body.lines;
      for (std::size_t end; (end = lines.find('\n')) != std::string_view::npos; lines.remove_prefix(end + 1)) {
        const std::string_view line = lines.substr(0, end);
        out.add(as_text ? text_of(line) : line);
      }
      if (body.error != 0) files.other = {body.file, body.error, {}};
      if (body.too_large) files.other = {body.file, 0, "more than 1 MiB of text, the most a window definition file may hold"};
      return RewriteStatus::Replaced;
    };

    // Where the output can start again, the file is read once in most cases.
    if (out.can_restart()) {
      std::string number;
      switch (install_in_one_pass(panel, out, title, number)) {
        case OnePass::Done:
          panel.close();
          return finish(number);
        case OnePass::NoTitlesSection:
          panel.close();
          return RewriteStatus::NoTitlesSection;
        case OnePass::NumberPastLimit:
          panel.close();
          return RewriteStatus::NumberPastLimit;
        case OnePass::Retry:
          out.restart();
          panel.open(files.panel_file);
          break;
      }
    }

    const Layout layout = read_layout(files);
    if (layout.insert_after == kNoLine) {
      panel.close();
      return RewriteStatus::NoTitlesSection;
    }
    const int next = layout.highest + 1;
    if (next > kHighestNumber) {
      panel.close();
      return RewriteStatus::NumberPastLimit;
    }
    const std::string number = two_digits(next);
    const std::string entry = entry_line(number, title, as_text);

    // Every line is kept; the new entry goes in after the line numbered
    // insert_after. Lines that the output can take as they are go in runs
    // that end there at the latest.
    bool entry_written = false;
    for (std::size_t index = 0; !panel.at_end();) {
      const std::string_view run_end = out.run_line_end();
      const LineReader::Run run =
          run_end.empty() ? LineReader::Run{}
                          : panel.take_run(run_end, false,
                                           entry_written ? static_cast<std::size_t>(-1) : layout.insert_after + 1 - index);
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
    return finish(number);
  };
}

RewriteOutcome install_window(FileSystem& fs, const std::string& path, std::string_view title,
                              const std::string& window_file, const RewriteOptions& options) {
  RewriteRun run(fs, options);
  return run.install(path, title, window_file);
}

RewriteOutcome preview_install(FileSystem& fs, const std::string& path, std::string_view title,
                               const std::string& window_file, std::ostream& diff) {
  if (!title_fits_one_line(title)) {
    return {RewriteStatus::TitleNotOneLine, refusal_text(RewriteStatus::TitleNotOneLine)};
  }
  const WindowBody body = read_window_body(fs, window_file);
  return preview_panel(fs, path, diff, install_producer(title, body));
}

}  // namespace sembrix::panelcfg
