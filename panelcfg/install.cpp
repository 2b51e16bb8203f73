// Installing the window: a new window entry in the window titles section and
// a new window section at the end of the file.
#include <algorithm>
#include <vector>

#include "panelcfg/rewrite.h"
#include "panelcfg/rules.h"

namespace sembrix::panelcfg {
namespace {

constexpr int kNoEntry = -1;
constexpr int kHighestNumber = 99;

// The window titles section as read: its header and every line up to the one
// that ends it, and the highest window entry number among them.
struct TitlesSection {
  std::vector<std::string> lines;
  int highest = kNoEntry;
  bool has_end_line = false;
  std::string end_line;
};

TitlesSection collect_section(LineReader& panel, std::string header) {
  TitlesSection section;
  section.lines.push_back(std::move(header));
  while (!panel.at_end()) {
    std::string line = panel.read_line();
    const std::string_view key = line_key(line);
    if (is_section_start(key)) {
      section.has_end_line = true;
      section.end_line = std::move(line);
      break;
    }
    if (is_window_entry(key)) {
      // The number is read from the two characters after WINDOW, as the
      // entries are written; taking the highest, not the last, keeps the new
      // number out of use when the entries are not in order.
      const int number = number_value(trim(line).substr(6, 2));
      section.highest = std::max(section.highest, number);
    }
    section.lines.push_back(std::move(line));
  }
  return section;
}

void insert_after_last_text(std::vector<std::string>& lines, std::string entry) {
  auto last_text = std::find_if(lines.rbegin(), lines.rend(),
                                [](const std::string& line) { return !trim(line).empty(); });
  lines.insert(last_text.base(), std::move(entry));
}

}  // namespace

RewriteOutcome install_window(FileSystem& fs, const std::string& path, std::string_view title,
                              const std::string& window_file, const RewriteOptions& options) {
  // Written into one line, such a title would read back as several lines,
  // and the window could never be found or removed again.
  if (title.find_first_of("\r\n\x1a") != std::string_view::npos) {
    return {RewriteStatus::TitleNotOneLine, refusal_text(RewriteStatus::TitleNotOneLine)};
  }
  return rewrite_panel(fs, path, options, [&](RewriteFiles& files) {
    LineReader& panel = files.panel;
    LineWriter& temp = files.temp;
    bool section_done = false;
    std::string number;

    std::string line;
    while (!panel.at_end()) {
      panel.read_line(line);
      if (section_done || !is_titles_header(line_key(line, panel.on_first_line()))) {
        temp.write_line(line);
        continue;
      }
      TitlesSection section = collect_section(panel, std::move(line));
      const int next = section.highest + 1;
      if (next > kHighestNumber) {
        panel.close();
        return RewriteStatus::NumberPastLimit;
      }
      number = two_digits(next);
      insert_after_last_text(section.lines, "window" + number + "=" + std::string(title));
      for (const std::string& kept : section.lines) temp.write_line(kept);
      if (section.has_end_line) temp.write_line(section.end_line);
      section_done = true;
    }
    panel.close();
    if (!section_done) return RewriteStatus::NoTitlesSection;

    LineReader body(files.fs, files.error);
    body.open(window_file);
    temp.write_line("");
    temp.write_line("[Window" + number + "]");
    while (!body.at_end()) {
      body.read_line(line);
      temp.write_line(line);
    }
    body.close();
    return RewriteStatus::Replaced;
  });
}

}  // namespace sembrix::panelcfg
