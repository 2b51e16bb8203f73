// Installing the window over arbitrary bytes. A refused install leaves the
// file as it was. A done one holds every input line in order plus exactly
// the new entry, placed after the last non-blank line of the first window
// titles section and numbered above every entry there, then one empty line
// unless the lines so far end with a blank one, the new header and the
// window definition file's lines (without a UTF-8 mark at its start). The
// entry's title is in Windows-1252 in a byte file that holds no UTF-8 text,
// where it can be. Where the input has the layout that installing builds,
// removing the window again gives back the input's lines, followed by one
// empty line where they did not end with a blank one. A window file with
// blocks (lines for sections the panel has) is checked as check_blocks says.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "panelcfg/panelcfg.h"

namespace {

using namespace sembrix::fuzz;
namespace pc = sembrix::panelcfg;

bool starts_section(std::string_view line) {
  const std::string_view key = trimmed(line);
  return !key.empty() && key.front() == '[';
}

bool blank(std::string_view line) { return trimmed(line).empty(); }

// The title as a byte panel file takes it: as it is when ASCII; else in
// Windows-1252 where it can be, unless the file's lines (the window
// section's among them) hold UTF-8 text: some valid multibyte sequence and
// no line that is not UTF-8.
std::string title_in_file(const std::string& title, const Lines& before, const Lines& window) {
  if (is_ascii(title)) return title;
  bool multibyte = false, invalid = false;
  for (const Lines* lines : {&before, &window}) {
    for (const std::string& line : *lines) {
      if (is_ascii(line)) continue;
      (valid_utf8(line) ? multibyte : invalid) = true;
    }
  }
  const std::string text = as_text(title);
  std::string bytes;
  if ((multibyte && !invalid) || !as_windows_1252(text, bytes)) return text;
  return bytes;
}

// Removing the installed window undoes the install exactly when no other
// line can be taken for it: no entry of the title already, no window
// number at or above the new one anywhere, no section start in the window
// definition file (that would end the removed section early), and no
// record of added lines that names the new window's section (it goes with
// the window).
bool round_trips(const Lines& before, const Lines& window, const std::string& title, int number) {
  if (title.empty() || trimmed(title) != title) return false;
  const std::string new_section = "WINDOW" + std::to_string(number / 10) + std::to_string(number % 10);
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (entry_matches(before[i], title, i == 0)) return false;
    if (is_record(before[i]) && section_named(trimmed(before[i]).substr(3)) == new_section) return false;
    if (number_after(before[i], "WINDOW", i == 0, true) >= number) return false;
    if (number_after(before[i], "[WINDOW", i == 0, true) >= number) return false;
  }
  for (const std::string& line : window)
    if (starts_section(line)) return false;
  return true;
}

// An install from a window file with blocks: the input's lines in order,
// with the new entry and each line recorded inserted among them, each in
// the first section of its record's name, with a gauge number of at most
// 99; then the window section: its header, the body, the records. Removing
// it again gives back the input's lines, and at most one empty line, where
// the input holds no record of its own and no other line can be taken for
// the window.
// What the checks found: the new window's number, and whether an empty
// line went before its section; number -1 where the install is not modelled.
struct BlockInstall {
  int number = -1;
  bool empty_line = false;
};

BlockInstall check_blocks(const FileText& text, const Lines& before, const Lines& after, const WindowModel& model,
                          const Input& input, bool as_written) {
  for (const std::string& line : model.body) {
    if (is_record(line)) return {};  // a body line that reads as a record: not modelled
  }
  std::size_t records = 0;
  while (records < after.size() && is_record(after[after.size() - 1 - records])) ++records;
  check(after.size() >= before.size() + 2 + model.body.size() + 2 * records,
        "install with blocks wrote fewer than input + entry + header + body + records and their lines");
  const std::size_t header_at = after.size() - records - model.body.size() - 1;
  const std::string& header = after[header_at];
  check(header.size() == 10 && header.compare(0, 7, "[Window") == 0 && is_digit(header[7]) && is_digit(header[8]) &&
            header[9] == ']',
        "the window section of an install with blocks is not [WindowNN], the body, the records");
  for (std::size_t k = 0; k < model.body.size() && as_written; ++k)
    check(after[header_at + 1 + k] == model.body[k], "the window section's body differs from the window file's");
  // The head: the input's lines in order, with the entry and the lines
  // recorded inserted, and an empty line before the new section where the
  // input does not end with a blank one.
  Lines head(after.begin(), after.begin() + header_at);
  const bool empty_line = head.size() == before.size() + 1 + records + 1;
  check(empty_line || head.size() == before.size() + 1 + records,
        "install with blocks inserted other lines than recorded");
  if (empty_line) {
    check(head.back().empty(), "the line before the new window section is not empty");
    head.pop_back();
  }
  std::size_t j = 0;
  Lines inserted;
  for (const std::string& line : head) {
    if (j < before.size() && line == before[j]) {
      ++j;
    } else {
      inserted.push_back(line);
    }
  }
  check(j == before.size(), "an input line is missing or changed after an install with blocks");
  const BlockInstall done{std::stoi(header.substr(7, 2)), empty_line};
  if (inserted.size() != 1 + records) return {};  // an inserted line that equals the next input line: not modelled
  Lines expected;
  if (as_written) {
    const std::string digits = header.substr(7, 2);
    expected.push_back("window" + digits + "=" +
                       (text.utf16 ? input.title : title_in_file(input.title, before, model.given)));
  }
  for (std::size_t r = after.size() - records; r < after.size(); ++r) {
    const std::string_view record = trimmed(after[r]);
    const std::size_t close = record.find(']');
    check(close != std::string_view::npos && close + 2 <= record.size(), "a record is not //+[SECTION] LINE");
    const std::string line(record.substr(close + 2));
    expected.push_back(line);
    // In the first section of the record's name, before the next section.
    const std::string name = upper_cased(trimmed(record.substr(4, close - 4)));
    std::size_t at = 0;
    while (at < head.size() && section_named(head[at]) != name) ++at;
    check(at < head.size(), "a recorded line's section is not in the file");
    bool found = false;
    for (++at; at < head.size() && !starts_a_section(head[at]) && !found; ++at) found = head[at] == line;
    check(found, "a recorded line does not stand in the first section of its name");
    const int gauge = number_after(line, "GAUGE", false);
    check(gauge <= 99, "a gauge number past 99");
  }
  if (!as_written) return {};
  Lines got = inserted;
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  check(got == expected, "the lines inserted are not the entry and the lines recorded");
  return done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = split_input(data, size);
  const WorkFolder& work = work_folder();
  const std::string panel = work.at("panel.cfg");
  const std::string window_file = work.at("tivak.cfg");
  write_file(panel, input.panel);
  write_file(window_file, input.window_file);

  auto& fs = sembrix::platform::native_file_system();
  pc::RewriteOptions options;
  options.temp_path = work.at("tivak.tmp");
  const pc::ProbeResult probe = pc::check_panel(fs, panel, input.title);
  // The window file's title marks a window installed from it, as the title does.
  const std::string file_title = pc::read_window_title(fs, window_file).title;
  const pc::ProbeResult deep = pc::check_panel(fs, panel, input.title, file_title, true);
  const pc::RewriteOutcome outcome = pc::install_window(fs, panel, input.title, window_file, options);

  const std::string out = read_file(panel);
  if (!outcome.replaced()) {
    check(out == input.panel, "a refused install changed the panel file");
    // A window definition file that claims to be UTF-16 LE text and is not
    // cannot be read.
    const FileText window_text = text_of_file(input.window_file);
    check(outcome.status != pc::RewriteStatus::FileError || !window_text.valid, "a file error in a plain work folder");
    if (probe.has_section)
      check(outcome.status != pc::RewriteStatus::NoTitlesSection, "no section found where the probe finds one");
    // The rewrite's own reading says "already installed" or "has a window
    // of its own" exactly where the probe finds the window, and which of
    // them as the probe that reads the sections does.
    if (outcome.status == pc::RewriteStatus::AlreadyInstalled)
      check(probe.installed && !deep.own, "already installed where the probe finds no window, or the panel's own");
    if (outcome.status == pc::RewriteStatus::HasOwnWindow)
      check(deep.own, "a window of the panel's own where the probe finds none");
    if (probe.installed && outcome.status != pc::RewriteStatus::TitleNotOneLine &&
        outcome.status != pc::RewriteStatus::NotText && outcome.status != pc::RewriteStatus::FileError &&
        outcome.status != pc::RewriteStatus::WindowFileHeader)
      check(outcome.status == pc::RewriteStatus::AlreadyInstalled || outcome.status == pc::RewriteStatus::HasOwnWindow,
            "a refusal other than already installed where the probe finds the window");
    return 0;
  }

  check(!probe.installed, "the window installed again where the probe finds it");
  const FileText text = text_of_file(input.panel);
  const Lines before = lines_of(text.text);
  Lines window = lines_of(text_of_file(input.window_file).text);
  if (!window.empty() && window[0].compare(0, 3, "\xEF\xBB\xBF") == 0) window[0].erase(0, 3);
  for (const std::string& line : window)
    check(!starts_a_section(line), "installed from a window file that holds a section header");
  const Lines after = lines_of(text_of_file(out).text);
  check_written(text, out, after);
  // Into a UTF-16 file, bytes go in as text: other than ASCII, the title and
  // the body are converted, which these checks do not model.
  const bool as_written = !text.utf16 || (is_ascii(input.title) && is_ascii(input.window_file));
  const WindowModel model = window_model(window);
  if (model.blocks) {
    const BlockInstall done = check_blocks(text, before, after, model, input, as_written);
    bool records_in_input = false;
    for (const std::string& line : before) records_in_input |= is_record(line);
    if (done.number < 0 || records_in_input || !round_trips(before, model.body, input.title, done.number)) return 0;
    const bool marked = !model.body.empty() && marks_install(model.body[0], input.title, file_title);
    pc::RewriteOutcome removed = pc::remove_window(fs, panel, input.title, options, {file_title, !marked});
    check(removed.replaced(), "removing the window with blocks just installed failed");
    Lines expected = before;
    if (done.empty_line) expected.emplace_back();
    check(lines_of(text_of_file(read_file(panel)).text) == expected,
          "install with blocks then remove does not give back the lines and at most one empty line");
    return 0;
  }
  check(after.size() >= before.size() + 2 + window.size(),
        "install wrote fewer than input + entry + header + body lines");
  // The lines before the new section: the input's and the entry.
  const std::size_t head = before.size() + 1;
  const bool empty_line = after.size() == head + 2 + window.size();
  check(empty_line || after.size() == head + 1 + window.size(),
        "install wrote other than input + entry + (empty line) + header + body");
  check(empty_line != blank(after[head - 1]),
        "an empty line before the new section where the file already ends with a blank one, or none where not");

  // The tail: the empty line where there is one, the header, the body.
  const std::size_t tail = empty_line ? head : head - 1;
  if (empty_line) check(after[head].empty(), "the line before the new window section is not empty");
  const std::string& header = after[tail + 1];
  check(header.size() == 10 && header.compare(0, 7, "[Window") == 0 && is_digit(header[7]) && is_digit(header[8]) &&
            header[9] == ']',
        "the new window section header is not [WindowNN]");
  const std::string digits = header.substr(7, 2);
  const int number = std::stoi(digits);
  for (std::size_t k = 0; k < window.size() && as_written; ++k)
    check(after[tail + 2 + k] == window[k], "the window section body differs from the window definition file");

  // The head: the input's lines with exactly the new entry inserted.
  std::size_t k = 0;
  while (k < before.size() && after[k] == before[k]) ++k;
  check(!as_written || after[k] == "window" + digits + "=" +
                                       (text.utf16 ? input.title : title_in_file(input.title, before, window)),
        "the inserted line is not the new window entry");
  for (std::size_t j = k; j < before.size(); ++j)
    check(after[j + 1] == before[j], "an input line is missing or changed after the new entry");

  // Placed in the first window titles section, after its last non-blank line,
  // numbered above every entry of that section.
  std::size_t header_at = 0;
  while (header_at < before.size() && !is_titles_header(before[header_at], header_at == 0)) ++header_at;
  check(header_at < k, "the new entry does not follow a window titles header");
  for (std::size_t j = header_at + 1; j < k; ++j) {
    check(!starts_section(before[j]), "the new entry stands after the end of the window titles section");
    check(number_after(before[j], "WINDOW", j == 0) < number, "the new number is already in use in the section");
  }
  for (std::size_t j = k; j < before.size() && !starts_section(before[j]); ++j) {
    check(blank(before[j]), "the new entry does not follow the section's last non-blank line");
  }

  if (!input.title.empty() && trimmed(input.title) == input.title) {
    check(pc::check_panel(fs, panel, input.title).installed, "the probe does not find the window just installed");
  }

  if (as_written && round_trips(before, window, input.title, number)) {
    // The new section begins with the window file's first line: it marks the
    // window as installed where that line names the title or its own title.
    const bool marked = !window.empty() && marks_install(window[0], input.title, file_title);
    pc::RewriteOutcome removed = pc::remove_window(fs, panel, input.title, options, {file_title, false});
    check(marked || removed.status == pc::RewriteStatus::OwnWindow,
          "a window without the install's mark removed unforced");
    if (!marked) removed = pc::remove_window(fs, panel, input.title, options, {file_title, true});
    check(removed.replaced(), "removing the window just installed failed");
    Lines expected = before;
    if (empty_line) expected.emplace_back();
    check(lines_of(text_of_file(read_file(panel)).text) == expected,
          "install then remove does not give back the lines and at most one empty line");
  }
  return 0;
}
