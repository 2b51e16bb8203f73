#include "panelcfg/rewrite/remove.h"

#include <algorithm>
#include <optional>

#include "panelcfg/rewrite/added_lines.h"
#include "panelcfg/rewrite/preview.h"
#include "panelcfg/rewrite/rewrite_frame.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/scan/scan.h"
#include "panelcfg/format/text_encodings.h"

namespace sembrix::panelcfg {
namespace {

// The window entry to remove, by the scope: the first of the title
// installed from a window file, else (forced) the first of the title.
// Where only windows of the panel's own stand and the scope does not force,
// `own` is the one that stays.
struct Found {
  std::optional<WindowAt> match;
  std::optional<WindowAt> own;
  std::size_t entries = 0;  // of the title
};

// With `read_sections` off, the reading ahead stops at the end of the first
// window titles section, and the window of the title is taken for installed
// (`match`, the first entry of the title) until the rewrite's own pass reads
// its section: `numbers` says whether another entry of another number could
// be the installed one instead.
Found find_entry(RewriteFiles& files, TitleRule& rule, const RemoveScope& scope, bool read_sections,
                 std::size_t* numbers = nullptr) {
  LineReader reader(files.fs, files.error);
  // The title rule reads the key up to the title's end and one byte on.
  reader.set_key_reach(rule.reach());
  open_first_reading(files, reader);
  const TitleWindows windows = find_title_windows(reader, rule, read_sections);
  reader.close();
  Found found;
  found.entries = windows.entries;
  if (numbers != nullptr) *numbers = windows.numbers;
  if (!read_sections) {
    found.match = windows.first;
  } else if (windows.installed) {
    found.match = windows.installed;
  } else if (scope.force) {
    found.match = windows.first;
  } else {
    found.own = windows.first;
  }
  return found;
}

}  // namespace

Producer remove_producer(std::string_view title, const RemoveScope& scope) {
  return [title, scope](RewriteFiles& files) {
    TitleRule rule(title, scope.window_file_title);
    // Where the output can start again (the staging file), the file is read
    // ahead only to the end of its first window titles section, and the
    // first entry of the title is taken for the installed one: the pass
    // itself reads the first line of that window's section, where the
    // install's mark stands, on its way to the end of the file. Only where
    // that entry turns out to be the panel's own and another of another
    // number stands beside it is the file read ahead to the sections first,
    // and rewritten again.
    bool guess = files.out.can_restart();
    std::size_t numbers = 0;
    Found found = find_entry(files, rule, scope, !guess, &numbers);
    const std::optional<WindowAt>& match = found.match;
    auto own_window = [&](int number) {
      files.reason = window_entry_name(number) + " '" + text_of(trim(title)) +
                     "' is not one installed from a window file; left as it is";
      return RewriteStatus::OwnWindow;
    };
    // Decided from this very reading, as install decides: a file that no
    // longer holds the entry is left as it is, and so is one whose window
    // of the title is the panel's own.
    if (found.own) {
      files.panel.close();
      return own_window(found.own->number);
    }
    if (!match) {
      files.panel.close();
      return RewriteStatus::NotInstalled;
    }
    int removed = match->number;
    files.title_left = found.entries > 1;
    auto above = [&](std::optional<int> number) { return match && number && *number > removed; };

    // The lines the window added to other sections go with it, by the
    // records its sections keep (added_lines.h). They are read ahead where
    // the output cannot start again (a preview); else only once the pass
    // meets a record, which makes it start again.
    std::optional<AddedLinesRemoval> added_lines(std::in_place, removed);
    AddedLinesRemoval* added = &*added_lines;
    if (!files.out.can_restart()) added->read_ahead(files);
    LineReader& panel = files.panel;
    panel.set_key_reach(std::max(panel.key_reach(), rule.reach()));
    RewriteOutput& out = files.out;
    // Whether the first section of the removed number after the first window
    // titles section begins with the install's mark, as the pass reads it:
    // unknown until it reaches that section's first line.
    bool mark = false;
    // One pass over the file; false where it met a record not yet read
    // ahead, and must start again.
    auto pass = [&] {
      added->start_pass();
      mark = false;
      bool mark_looked_for = false, mark_line_next = false;
      // Where each line stands (SectionWalk: which sections count, and why):
      // in a window titles section, in a window section of the removed
      // number (every one of them goes), or elsewhere.
      SectionWalk walk;
      auto skipping = [&] { return walk.window_section() == removed; };
      std::string_view line;
      std::string written;
      // A window number above the removed one is lowered by one.
      auto keep_or_lower = [&](std::optional<int> number) {
        if (above(number)) {
          out.change(line, with_number(line, *number - 1));
        } else {
          out.keep(line);
        }
      };
      for (std::size_t index = 0; !panel.at_end(); ++index) {
        // Out of the window titles sections, only a line holding "[" can
        // change where the walk stands or be changed (added lines aside):
        // the lines before it are kept, or dropped while skipping, in one
        // piece where the output takes runs.
        if (walk.outside_titles() && !mark_line_next && !out.run_line_end().empty() && (!added->any() || skipping())) {
          const bool skip = skipping();
          const LineReader::Run run = skip ? panel.take_run({}, true) : panel.take_run(out.run_line_end(), true);
          if (run.lines > 0) {
            if (skip) {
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

        const bool starts_section = walk.see(key);
        if (mark_line_next) {
          // The line after the header: the mark, unless it starts a section.
          mark_line_next = false;
          mark = !starts_section && rule.is_install_mark(key);
        }
        if (starts_section && !mark_looked_for && walk.found_titles() && !walk.in_first_titles() &&
            walk.window_section() == removed) {
          mark_looked_for = true;
          mark_line_next = true;
        }
        if (starts_section) {
          added->enter(key, walk);
          if (walk.in_titles()) {
            out.keep(line);
          } else if (skipping()) {
            out.drop(line);
          } else {
            keep_or_lower(walk.window_section());
          }
          continue;
        }
        if (skipping()) {
          // A record holds a "[": no run passes one over.
          if (!added->read() && read_record(key)) return false;
          out.drop(line);
          continue;
        }
        if (walk.in_titles() && is_window_entry(key)) {
          if (index == match->line_index) {
            out.drop(line);
            continue;
          }
          keep_or_lower(entry_number(key));
          continue;
        }
        // Out of the titles sections: the lines the window added, and the
        // records of the windows that stay (a record holds a "[", so no run
        // passes one over).
        if (!walk.in_titles()) {
          // A record of a window that stays follows the window numbers that
          // stand in the file: known once read ahead.
          if (!added->read() && walk.window_section() && read_record(key)) return false;
          if (added->drops(index, line, key, written)) {
            out.drop(line);
          } else if (written != line) {
            out.change(line, written);
          } else {
            out.keep(line);
          }
          continue;
        }
        out.keep(line);
      }
      return true;
    };
    auto again = [&] {
      out.restart();
      panel.open(files.panel_file);
    };
    for (;;) {
      while (!pass()) {
        again();
        added->read_ahead(files);
      }
      // The guess holds where the window carries the mark, or where it would
      // be taken anyway: forced, and no entry of another number beside it.
      if (!guess || mark || (scope.force && numbers <= 1)) break;
      panel.close();
      if (numbers <= 1) return own_window(removed);
      // Another entry of the title may be the installed one: the file is read
      // ahead to the sections, as a preview reads it, and rewritten again.
      guess = false;
      found = find_entry(files, rule, scope, true);
      if (found.own) return own_window(found.own->number);
      if (!match) return RewriteStatus::NotInstalled;
      removed = match->number;
      files.title_left = found.entries > 1;
      added_lines.emplace(removed);
      added = &*added_lines;
      again();
      added->read_ahead(files);
    }
    panel.close();
    for (std::string& notice : added->notices())
      files.notices.push_back({RewriteNoticeKind::AddedLineGone, std::move(notice)});
    return RewriteStatus::Replaced;
  };
}

RewriteOutcome preview_remove(FileSystem& fs, const std::string& path, std::string_view title, std::ostream& diff,
                              const RemoveScope& scope, const std::vector<std::string>& add_on_roots,
                              const std::string& names_from) {
  return preview_panel(fs, path, diff, remove_producer(title, scope), add_on_roots, names_from);
}

}  // namespace sembrix::panelcfg
