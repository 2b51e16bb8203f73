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

std::optional<Match> find_entry(RewriteFiles& files, TitleRule& rule) {
  LineReader reader(files.fs, files.error);
  // The title rule reads the key up to the title's end and one byte on.
  reader.set_key_reach(rule.reach());
  open_first_reading(files, reader);
  std::optional<Match> first, exact;
  std::size_t index = 0;
  bool in_section = false;
  while (!reader.at_end() && !exact) {
    if (!in_section) {
      // Up to the window titles header, only a line holding "[" can be it.
      const std::size_t skipped = reader.take_run({}, true).lines;
      index += skipped;
      if (skipped > 0) continue;
    }
    const std::string_view line = reader.next_line();
    const std::string_view key = line_key(line, reader.on_first_line());
    const std::size_t here = index++;
    if (!in_section) {
      in_section = is_titles_header(key);
      continue;
    }
    if (is_section_start(key)) break;  // only the first window titles section is searched
    if (!rule.is_title_entry(key)) continue;
    const Match match{here, *entry_number(key)};
    if (!first) first = match;
    if (rule.entry_title_equals(key)) exact = match;
  }
  reader.close();
  return exact ? exact : first;
}

}  // namespace

Producer remove_producer(std::string_view title) {
  return [title](RewriteFiles& files) {
    TitleRule rule(title);
    const std::optional<Match> match = find_entry(files, rule);
    // Decided from this very reading, as install decides: a file that no
    // longer holds the entry is left as it is.
    if (!match) {
      files.panel.close();
      return RewriteStatus::NotInstalled;
    }
    const int removed = match->number;
    auto above = [&](std::optional<int> number) { return match && number && *number > removed; };

    enum class State { Outside, InTitles, Skipping } state = State::Outside;
    LineReader& panel = files.panel;
    RewriteOutput& out = files.out;
    std::string_view line;
    // A window number above the removed one is lowered by one.
    auto keep_or_lower = [&](std::optional<int> number) {
      if (above(number)) {
        out.change(line, with_number(line, *number - 1));
      } else {
        out.keep(line);
      }
    };
    for (std::size_t index = 0; !panel.at_end(); ++index) {
      // Out of the window titles section, only a line holding "[" can
      // change the state or be changed: the lines before it are kept, or
      // dropped while skipping, in one piece where the output takes runs.
      if (state != State::InTitles && !out.run_line_end().empty()) {
        const LineReader::Run run =
            state == State::Skipping ? panel.take_run({}, true) : panel.take_run(out.run_line_end(), true);
        if (run.lines > 0) {
          if (state == State::Skipping) {
            out.drop_run(run.bytes);
          } else {
            out.keep_run(run.bytes);
          }
          index += run.lines - 1;
          continue;
        }
      }
      line = panel.next_line();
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

RewriteOutcome remove_window(FileSystem& fs, const std::string& path, std::string_view title,
                             const RewriteOptions& options) {
  RewriteRun run(fs, options);
  return run.remove(path, title);
}

RewriteOutcome preview_remove(FileSystem& fs, const std::string& path, std::string_view title,
                              std::ostream& diff) {
  return preview_panel(fs, path, diff, remove_producer(title));
}

}  // namespace sembrix::panelcfg
