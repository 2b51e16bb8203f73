// The readers of a host's settings over arbitrary bytes: fsx.cfg,
// simobjects.cfg and add-ons.cfg as HostSettings reads them, against an
// independent reading of their lines; the same bytes read from a file give
// the same; and add-on.xml in UTF-16 gives what the same text in UTF-8
// gives.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "panelcfg/host/add_on_xml.h"
#include "panelcfg/host/host_settings.h"

namespace {

using namespace sembrix::fuzz;
using sembrix::panelcfg::HostSettings;

struct Section {
  std::string name;  // as written, trimmed
  std::vector<std::pair<std::string, std::string>> keys;
};

// The sections as the lines read: "[NAME]" (to the first "]", or to the
// line's end) starts one, sections of one upper-cased name are one, and
// "KEY=VALUE" in a section is a key; ";" and "//" lines and anything else
// are passed over.
std::vector<Section> expected_sections(const Lines& lines) {
  std::vector<Section> sections;
  std::map<std::string, std::size_t> by_name;
  Section* in = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (i == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    line = trimmed(line);
    if (line.empty() || line[0] == ';' || line.substr(0, 2) == "//") continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      const std::string name(trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)));
      const auto [at, added] = by_name.emplace(upper_cased(name), sections.size());
      if (added) sections.push_back({name, {}});
      in = &sections[at->second];
      continue;
    }
    const std::size_t equals = line.find('=');
    if (in == nullptr || equals == std::string_view::npos) continue;
    in->keys.emplace_back(upper_cased(trimmed(line.substr(0, equals))), std::string(trimmed(line.substr(equals + 1))));
  }
  return sections;
}

std::string utf16_of(std::string_view utf8, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  auto unit = [&](std::uint32_t u) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  };
  for (std::size_t at = 0; at < utf8.size();) {
    std::uint32_t cp = 0;
    at += utf8_at(utf8, at, cp);
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The panel part of the input is the settings file; the title part names a
  // stem to look numbered sections up by.
  const Input input = split_input(data, size);
  const std::string& bytes = input.panel;
  const HostSettings settings = HostSettings::parse(bytes);

  const FileText text = text_of_file(bytes);
  const bool utf16_be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  if (!utf16_be && text.valid) {
    const std::vector<Section> expected = expected_sections(lines_of(text.text));
    check(settings.sections().size() == expected.size(), "another number of sections than the lines hold");
    for (std::size_t i = 0; i < expected.size() && i < settings.sections().size(); ++i) {
      check(settings.sections()[i].name == expected[i].name, "a section named otherwise than its line");
      check(settings.sections()[i].keys == expected[i].keys, "a section's keys differ from its lines");
      check(settings.section(expected[i].name) == &settings.sections()[i], "a section not found by its name");
      for (const auto& [key, value] : expected[i].keys) {
        check(key.find_first_of("\r\n") == std::string::npos && value.find_first_of("\r\n") == std::string::npos,
              "a key or value holds a line end");
      }
    }
  }
  // The numbered sections of a stem, by their numbers, each of the stem.
  const std::string stem = input.title.empty() ? std::string("Package.") : input.title;
  long last = -1;
  for (const sembrix::panelcfg::SettingsSection* section : settings.numbered(stem)) {
    const std::string name = upper_cased(section->name), prefix = upper_cased(stem);
    check(name.compare(0, prefix.size(), prefix) == 0, "a numbered section of another stem");
    const std::string number = name.substr(prefix.size());
    check(!number.empty() && number.size() <= 6, "a numbered section without its number");
    for (char digit : number) check(is_digit(digit), "a numbered section whose number is no number");
    const long value = std::stol(number);
    check(value >= last, "numbered sections out of their order");
    last = value;
  }

  // Read from a file, the same bytes give the same sections.
  if (bytes.size() <= sembrix::panelcfg::kMostSettingsBytes) {
    const std::string path = work_folder().at("add-ons.cfg");
    write_file(path, bytes);
    const sembrix::panelcfg::SettingsRead read =
        sembrix::panelcfg::read_host_settings(sembrix::platform::native_file_system(), path);
    const bool broken_utf16 = text.utf16 ? !text.valid : false;
    check(read.settings.has_value() != broken_utf16 || utf16_be, "a file read otherwise than its bytes");
    if (read.settings && !utf16_be) {
      check(read.settings->sections().size() == settings.sections().size(),
            "the file's sections differ from its bytes'");
    }
  }

  // add-on.xml: UTF-16 with its mark reads as the same text in UTF-8.
  if (valid_utf8(bytes) && bytes.size() < 16384 && bytes.find("encoding") == std::string::npos &&
      bytes.substr(0, 3) != "\xEF\xBB\xBF") {
    const sembrix::panelcfg::AddOnXml plain = sembrix::panelcfg::parse_add_on_xml(bytes);
    for (const bool big_endian : {false, true}) {
      const sembrix::panelcfg::AddOnXml wide = sembrix::panelcfg::parse_add_on_xml(utf16_of(bytes, big_endian));
      check(wide.reason.empty() == plain.reason.empty(), "UTF-16 read otherwise than its UTF-8");
      check(wide.components.size() == plain.components.size(), "UTF-16 gives other parts than its UTF-8");
      for (std::size_t i = 0; i < wide.components.size() && i < plain.components.size(); ++i) {
        check(wide.components[i].category == plain.components[i].category &&
                  wide.components[i].path == plain.components[i].path,
              "a part read otherwise in UTF-16");
      }
    }
  }
  return 0;
}
