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
  std::string line;
  for (std::size_t index = 0; !reader.at_end(); ++index) {
    reader.read_line(line);
    const std::string_view key = line_key(line, reader.on_first_line());
    if (is_section_start(key)) {
      if (is_titles_header(key)) {
        where = where == Where::Before ? Where::InFirst : Where::InOther;
        if (where == Where::InFirst) layout.insert_after = index;
      } else {
        if (where != Where::Before) where = Where::Outside;
        if (const std::optional<int> number = window_header_number(key)) {
          layout.highest = std::max(layout.highest, *number);
        }
      }
      continue;
    }
    if (where == Where::Before || where == Where::Outside) continue;
    if (where == Where::InFirst && !key.empty()) layout.insert_after = index;
    if (is_window_entry(key)) {
      // The number is read from the two characters after WINDOW, as the
      // entries are written, so a one-digit entry such as window5= counts.
      layout.highest = std::max(layout.highest, number_value(trim(line).substr(6, 2)));
    }
  }
  reader.close();
  return layout;
}

// Refused before any file is touched: written into one line, such a title
// would read back as several lines, and the window could never be found or
// removed again.
bool title_fits_one_line(std::string_view title) {
  return title.find_first_of("\r\n\x1a") == std::string_view::npos;
}

Producer install_producer(std::string_view title, const std::string& window_file) {
  return [title, &window_file](RewriteFiles& files) {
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

    bool entry_written = false;
    std::string line;
    for (std::size_t index = 0; !panel.at_end(); ++index) {
      panel.read_line(line);
      out.keep(line);
      if (index == layout.insert_after) {
        out.add(entry);
        entry_written = true;
      }
    }
    panel.close();
    // The file no longer holds the section the first reading found.
    if (!entry_written) return RewriteStatus::NoTitlesSection;

    PendingError body_error;
    LineReader body(files.fs, body_error);
    body.open(window_file);
    out.add("");
    out.add("[Window" + number + "]");
    while (!body.at_end()) {
      body.read_line(line);
      out.add(as_text ? text_of(line) : line);
    }
    body.close();
    if (ErrorCode code = body_error.take()) files.other = {window_file, code};
    return RewriteStatus::Replaced;
  };
}

}  // namespace

RewriteOutcome install_window(FileSystem& fs, const std::string& path, std::string_view title,
                              const std::string& window_file, const RewriteOptions& options) {
  if (!title_fits_one_line(title)) {
    return {RewriteStatus::TitleNotOneLine, refusal_text(RewriteStatus::TitleNotOneLine)};
  }
  return rewrite_panel(fs, path, options, install_producer(title, window_file));
}

RewriteOutcome preview_install(FileSystem& fs, const std::string& path, std::string_view title,
                               const std::string& window_file, std::ostream& diff) {
  if (!title_fits_one_line(title)) {
    return {RewriteStatus::TitleNotOneLine, refusal_text(RewriteStatus::TitleNotOneLine)};
  }
  return preview_panel(fs, path, diff, install_producer(title, window_file));
}

}  // namespace sembrix::panelcfg
