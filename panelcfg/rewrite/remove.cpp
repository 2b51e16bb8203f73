#include "panelcfg/rewrite/remove.h"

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

Found find_entry(RewriteFiles& files, TitleRule& rule, const RemoveScope& scope) {
  LineReader reader(files.fs, files.error);
  // The title rule reads the key up to the title's end and one byte on.
  reader.set_key_reach(rule.reach());
  open_first_reading(files, reader);
  const TitleWindows windows = find_title_windows(reader, rule, true);
  reader.close();
  Found found;
  found.entries = windows.entries;
  if (windows.installed) {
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
    const Found found = find_entry(files, rule, scope);
    const std::optional<WindowAt>& match = found.match;
    // Decided from this very reading, as install decides: a file that no
    // longer holds the entry is left as it is, and so is one whose window
    // of the title is the panel's own.
    if (found.own) {
      files.panel.close();
      files.reason = window_entry_name(found.own->number) + " '" + text_of(trim(title)) +
                     "' is not one installed from a window file; left as it is";
      return RewriteStatus::OwnWindow;
    }
    if (!match) {
      files.panel.close();
      return RewriteStatus::NotInstalled;
    }
    const int removed = match->number;
    files.title_left = found.entries > 1;
    auto above = [&](std::optional<int> number) { return match && number && *number > removed; };

    // The lines the window added to other sections go with it, by the
    // records its sections keep (added_lines.h). They are read ahead where
    // the output cannot start again (a preview); else only once the pass
    // meets a record, which makes it start again.
    AddedLinesRemoval added(removed);
    if (!files.out.can_restart()) added.read_ahead(files);
    LineReader& panel = files.panel;
    RewriteOutput& out = files.out;
    // One pass over the file; false where it met a record not yet read
    // ahead, and must start again.
    auto pass = [&] {
      added.start_pass();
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
        if (walk.outside_titles() && !out.run_line_end().empty() && (!added.any() || skipping())) {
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

        if (walk.see(key)) {
          added.enter(key, walk);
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
          if (!added.read() && read_record(key)) return false;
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
          if (!added.read() && walk.window_section() && read_record(key)) return false;
          if (added.drops(index, line, key, written)) {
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
    while (!pass()) {
      out.restart();
      panel.open(files.panel_file);
      added.read_ahead(files);
    }
    panel.close();
    for (std::string& notice : added.notices()) files.notices.push_back({RewriteNoticeKind::AddedLineGone, std::move(notice)});
    return RewriteStatus::Replaced;
  };
}

RewriteOutcome preview_remove(FileSystem& fs, const std::string& path, std::string_view title,
                              std::ostream& diff, const RemoveScope& scope,
                              const std::vector<std::string>& add_on_roots, const std::string& names_from) {
  return preview_panel(fs, path, diff, remove_producer(title, scope), add_on_roots, names_from);
}

}  // namespace sembrix::panelcfg
