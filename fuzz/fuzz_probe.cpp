// The window probe over arbitrary bytes: it never changes the file, and its
// answer (also whether the window of the title is the panel's own) is the
// one an independent reading of the file's lines gives.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "panelcfg/panelcfg.h"

namespace {

using namespace sembrix::fuzz;

struct Expected {
  bool has_section = false;
  bool installed = false;
};

// The first window titles header that is not the last line, then its
// entries up to the line that starts the next section. The window is there
// when an entry that carries a window number matches the title.
Expected expected_probe(const Lines& lines, const std::string& title) {
  Expected expected;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!is_titles_header(lines[i], i == 0)) continue;
    if (i + 1 == lines.size()) return expected;
    expected.has_section = true;
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      const std::string_view entry = trimmed(lines[j]);
      if (!entry.empty() && entry.front() == '[') break;
      if (entry_matches(lines[j], title, false) && number_after(lines[j], "WINDOW", false) >= 0)
        expected.installed = true;
    }
    return expected;
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = split_input(data, size);
  const std::string panel = work_folder().at("panel.cfg");
  write_file(panel, input.panel);

  auto& fs = sembrix::platform::native_file_system();
  const sembrix::panelcfg::ProbeResult result = sembrix::panelcfg::check_panel(fs, panel, input.title);

  check(read_file(panel) == input.panel, "the probe changed the panel file");
  check(!result.installed || result.has_section, "installed without a window titles section");
  // A file that claims to be UTF-16 LE text and is not has no usable section.
  const FileText text = text_of_file(input.panel);
  const Expected expected = text.valid ? expected_probe(lines_of(text.text), input.title) : Expected{};
  check(result.has_section == expected.has_section, "the probe's has-section differs from the line reading");
  check(result.installed == expected.installed, "the probe's installed differs from the line reading");
  // Read on to the windows' sections, it tells the panel's own windows.
  const sembrix::panelcfg::ProbeResult deep = sembrix::panelcfg::check_panel(fs, panel, input.title, "", true);
  check(deep.has_section == result.has_section && deep.installed == result.installed,
        "the probe reading the sections differs from the one that does not");
  const TitleWindowsSeen seen = text.valid ? title_windows(lines_of(text.text), input.title, "") : TitleWindowsSeen{};
  check(deep.own == (seen.any && !seen.installed), "the probe's own differs from the line reading");
  return 0;
}
