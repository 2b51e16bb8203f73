// Removing the window: its entry and its window section go, and every window
// entry and window section header numbered above it is lowered by one.
#include <optional>

#include "panelcfg/rewrite.h"
#include "panelcfg/rules.h"

namespace sembrix::panelcfg {
namespace {

// The window entry to remove: its place among the file's lines and its
// number. Several entries may begin with the title; the one whose title is
// the title itself wins, else the first.
struct Match {
  std::size_t line_index = 0;
  int number = 0;
};

std::optional<Match> find_entry(FileSystem& fs, PendingError& error, const std::string& file,
                                const std::string& title_upper) {
  LineReader reader(fs, error);
  reader.open(file);
  std::optional<Match> first, exact;
  std::size_t index = 0;
  bool in_section = false;
  std::string line;
  while (!reader.at_end() && !exact) {
    reader.read_line(line);
    const std::string_view key = line_key(line, reader.on_first_line());
    const std::size_t here = index++;
    if (!in_section) {
      in_section = is_titles_header(key);
      continue;
    }
    if (is_section_start(key)) break;  // only the first window titles section is searched
    if (!is_title_entry(key, title_upper)) continue;
    const Match match{here, *entry_number(key)};
    if (!first) first = match;
    if (entry_title_equals(key, title_upper)) exact = match;
  }
  reader.close();
  return exact ? exact : first;
}

Producer remove_producer(std::string_view title) {
  return [title](RewriteFiles& files) {
    // A UTF-16 file's entries are text: the title is compared as text too.
    const bool as_text = files.panel.encoding() == TextEncoding::Utf16Le;
    const std::optional<Match> match =
        find_entry(files.fs, files.error, files.panel_file, upper(as_text ? text_of(title) : std::string(title)));
    const int removed = match ? match->number : -1;
    auto above = [&](std::optional<int> number) { return match && number && *number > removed; };

    enum class State { Outside, InTitles, Skipping } state = State::Outside;
    LineReader& panel = files.panel;
    RewriteOutput& out = files.out;
    std::string line;
    // A window number above the removed one is lowered by one.
    auto keep_or_lower = [&](std::optional<int> number) {
      if (above(number)) {
        out.change(line, with_number(line, *number - 1));
      } else {
        out.keep(line);
      }
    };
    for (std::size_t index = 0; !panel.at_end(); ++index) {
      panel.read_line(line);
      const std::string_view key = line_key(line, panel.on_first_line());

      if (is_section_start(key)) {
        const std::optional<int> number = section_number(key);
        if (is_titles_header(key)) {
          state = State::InTitles;
          out.keep(line);
        } else if (match && number == removed) {
          state = State::Skipping;
          out.drop(line);
        } else {
          state = State::Outside;
          keep_or_lower(number);
        }
        continue;
      }
      if (state == State::Skipping) {
        out.drop(line);
        continue;
      }
      if (state == State::InTitles && is_window_entry(key)) {
        if (match && index == match->line_index) {
          out.drop(line);
          continue;
        }
        keep_or_lower(entry_number(key));
        continue;
      }
      out.keep(line);
    }
    panel.close();
    return RewriteStatus::Replaced;
  };
}

}  // namespace

RewriteOutcome remove_window(FileSystem& fs, const std::string& path, std::string_view title,
                             const RewriteOptions& options) {
  return rewrite_panel(fs, path, options, remove_producer(title));
}

RewriteOutcome preview_remove(FileSystem& fs, const std::string& path, std::string_view title,
                              std::ostream& diff) {
  return preview_panel(fs, path, diff, remove_producer(title));
}

}  // namespace sembrix::panelcfg
