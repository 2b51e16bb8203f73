// Installing the window: a new window entry in the window titles section and
// a new window section at the end of the file.
#include <algorithm>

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

Layout read_layout(FileSystem& fs, PendingError& error, const std::string& file) {
  LineReader reader(fs, error);
  reader.open(file);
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
  reader.open(file);
  while (!reader.at_end()) body.lines.emplace_back(reader.next_line());
  reader.close();
  body.error = error.take();
  return body;
}

Producer install_producer(std::string_view title, const WindowBody& body) {
  return [title, &body](RewriteFiles& files) {
    const Layout layout = read_layout(files.fs, files.error, files.panel_file);
    LineReader& panel = files.panel;
    RewriteOutput& out = files.out;
    if (layout.insert_after == kNoLine) {
      panel.close();
      return RewriteStatus::NoTitlesSection;
    }
    const int next = layout.highest + 1;
    if (next > kHighestNumber) {
      panel.close();
      return RewriteStatus::NumberPastLimit;
    }
    // A UTF-16 file holds text: the title and the window definition file's
    // lines go in as text too.
    const bool as_text = panel.encoding() == TextEncoding::Utf16Le;
    const std::string number = two_digits(next);
    const std::string entry = "window" + number + "=" + (as_text ? text_of(title) : std::string(title));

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

    out.add("");
    out.add("[Window" + number + "]");
    for (const std::string& line : body.lines) out.add(as_text ? text_of(line) : line);
    if (body.error != 0) files.other = {body.file, body.error};
    return RewriteStatus::Replaced;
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
