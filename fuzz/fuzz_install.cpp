// Installing the window over arbitrary bytes. A refused install leaves the
// file as it was. A done one holds every input line in order plus exactly
// the new entry, placed after the last non-blank line of the first window
// titles section and numbered above every entry there, then one empty line
// unless the lines so far end with a blank one, the new header and the
// window definition file's lines (without a UTF-8 mark at its start). The
// entry's title is in Windows-1252 in a byte file that holds no UTF-8 text,
// where it can be. Where the input has the layout that installing builds,
// removing the window again gives back the input's lines, followed by one
// empty line where they did not end with a blank one.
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
// number at or above the new one anywhere, and no section start in the
// window definition file (that would end the removed section early).
bool round_trips(const Lines& before, const Lines& window, const std::string& title, int number) {
  if (title.empty() || trimmed(title) != title) return false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (entry_matches(before[i], title, i == 0)) return false;
    if (number_after(before[i], "WINDOW", i == 0, true) >= number) return false;
    if (number_after(before[i], "[WINDOW", i == 0, true) >= number) return false;
  }
  for (const std::string& line : window)
    if (starts_section(line)) return false;
  return true;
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
    if (probe.has_section) check(outcome.status != pc::RewriteStatus::NoTitlesSection, "no section found where the probe finds one");
    // The rewrite's own reading says "already installed" or "has a window
    // of its own" exactly where the probe finds the window, and which of
    // them as the probe that reads the sections does.
    if (outcome.status == pc::RewriteStatus::AlreadyInstalled) check(probe.installed && !deep.own, "already installed where the probe finds no window, or the panel's own");
    if (outcome.status == pc::RewriteStatus::HasOwnWindow) check(deep.own, "a window of the panel's own where the probe finds none");
    if (probe.installed && outcome.status != pc::RewriteStatus::TitleNotOneLine && outcome.status != pc::RewriteStatus::NotText &&
        outcome.status != pc::RewriteStatus::FileError && outcome.status != pc::RewriteStatus::WindowFileHeader)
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
  check(after.size() >= before.size() + 2 + window.size(), "install wrote fewer than input + entry + header + body lines");
  // The lines before the new section: the input's and the entry.
  const std::size_t head = before.size() + 1;
  const bool empty_line = after.size() == head + 2 + window.size();
  check(empty_line || after.size() == head + 1 + window.size(), "install wrote other than input + entry + (empty line) + header + body");
  check(empty_line != blank(after[head - 1]), "an empty line before the new section where the file already ends with a blank one, or none where not");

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
  check(!as_written || after[k] == "window" + digits + "=" + (text.utf16 ? input.title : title_in_file(input.title, before, window)),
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
    check(marked || removed.status == pc::RewriteStatus::OwnWindow, "a window without the install's mark removed unforced");
    if (!marked) removed = pc::remove_window(fs, panel, input.title, options, {file_title, true});
    check(removed.replaced(), "removing the window just installed failed");
    Lines expected = before;
    if (empty_line) expected.emplace_back();
    check(lines_of(text_of_file(read_file(panel)).text) == expected,
          "install then remove does not give back the lines and at most one empty line");
  }
  return 0;
}
