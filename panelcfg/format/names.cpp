/*
 * Compares, sorts and looks up names without regard to letter case. Everything rests on one key: a
 * name is decoded from UTF-8, upper-cased and kept as UTF-16 units, and two names are the same
 * when their keys are. ASCII names take a shortcut that builds no key and must give the same
 * result. path_in_any_case applies this to a whole path, listing one folder after another.
 */
#include "panelcfg/format/names.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace sembrix::panelcfg {
namespace {

// Stands for the code points first, first + step and so on up to last, each upper-cased by adding
// delta.
struct UpperRun {
  std::uint16_t first, last, step;
  std::int32_t delta;
};

constexpr UpperRun kUpperRuns[] = {
#include "panelcfg/format/upper_case_table.inc"
};

// Takes code points below 0x10000 only, since the result is one UTF-16 unit; name_order_key splits
// the higher ones itself.
char16_t upper_unit(char32_t cp) {
  if (cp < 0x80) return static_cast<char16_t>(cp >= 'a' && cp <= 'z' ? cp - 'a' + 'A' : cp);
  // The runs are sorted by their first code point and do not overlap.
  const UpperRun* run = std::upper_bound(std::begin(kUpperRuns), std::end(kUpperRuns), cp,
                                         [](char32_t c, const UpperRun& r) { return c < r.first; });
  // upper_bound gives the first run that starts after cp, so the run that may hold cp is the one
  // before it; at the beginning there is none.
  if (run == std::begin(kUpperRuns)) return static_cast<char16_t>(cp);
  --run;
  // The step leaves out code points between the mapped ones: in a run from 0x101 with step 2,
  // 0x102 stays as it is.
  if (cp > run->last || (cp - run->first) % run->step != 0) return static_cast<char16_t>(cp);
  return static_cast<char16_t>(static_cast<std::int32_t>(cp) + run->delta);
}

// The code point of the UTF-8 sequence at `i` and its length; 0 where the
// bytes there are no valid sequence (overlong forms and surrogates
// included).
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // The lead bytes C0 and C1 could only begin overlong forms, and F5 and above only code points
  // past 10FFFF, so they are refused at once. For C3 A9 the lead gives 3, and (3 << 6) | 0x29 is
  // E9.
  const unsigned char b = byte(i);
  std::size_t n;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if (b >= 0xC2 && b < 0xE0) {
    n = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b < 0xF0) {
    n = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b < 0xF5) {
    n = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the name is invalid, and this check keeps the loop within the
  // view.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // `min` is the least code point that needs n bytes: E0 80 80 decodes to 0, below 0x800, and is
  // refused as overlong.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
  return n;
}

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The key comparison of two ASCII names, without building the keys: most
// names of a host are ASCII. Negative, zero or positive.
int compare_ascii(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = ascii_upper(a[i]), y = ascii_upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The shortcut needs both names to be ASCII. Their keys are then just their upper-cased bytes, so
// comparing bytes gives the order the keys would.
int compare_keys(std::string_view a, std::string_view b) {
  if (is_ascii(a) && is_ascii(b)) return compare_ascii(a, b);
  return name_order_key(a).compare(name_order_key(b));
}

bool is_separator(char c) { return platform::is_path_separator(c); }

}  // namespace

std::u16string name_order_key(std::string_view name) {
  std::u16string key;
  // Enough for any name: a sequence of up to three bytes gives one unit, one of four bytes gives
  // two.
  key.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    const std::size_t n = utf8_sequence(name, i, cp);
    if (n == 0) {
      // Just one byte is consumed, so decoding starts anew at the next: E9 74 E9 gives DCE9, 0054,
      // DCE9.
      key.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(name[i])));
      ++i;
      continue;
    }
    i += n;
    if (cp < 0x10000) {
      key.push_back(upper_unit(cp));
    } else {
      // For 1F600 the rest is F600: its upper bits give D83D and its lower ten DE00.
      key.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      key.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  return key;
}

bool comes_before(std::string_view a, std::string_view b) {
  const int order = compare_keys(a, b);
  // "A" and "a" have equal keys and fall back to their bytes, 41 before 61. Without this their
  // order in a sorted folder would be left open.
  return order != 0 ? order < 0 : a < b;
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) { return compare_keys(a, b) == 0; }

void sort_entries(std::vector<platform::FolderEntry>& entries) {
  if (std::all_of(entries.begin(), entries.end(), [](const platform::FolderEntry& e) { return is_ascii(e.name); })) {
    std::sort(entries.begin(), entries.end(), [](const platform::FolderEntry& a, const platform::FolderEntry& b) {
      return comes_before(a.name, b.name);
    });
    return;
  }
  // Each key built once.
  std::vector<std::pair<std::u16string, platform::FolderEntry>> keyed;
  keyed.reserve(entries.size());
  for (platform::FolderEntry& entry : entries) keyed.emplace_back(name_order_key(entry.name), std::move(entry));
  // The same rule as comes_before, on keys already built; the two must stay alike, or a folder's
  // order would change with one non-ASCII name in it.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    const int order = a.first.compare(b.first);
    return order != 0 ? order < 0 : a.second.name < b.second.name;
  });
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = std::move(keyed[i].second);
}

std::string path_in_any_case(platform::FileSystem& fs, const std::string& path) {
  std::vector<platform::FolderEntry> entries;
  if (path.empty()) return path;
  // A path that can be listed or opened as given is taken as it is, with
  // this system's separators, as every other path this gives.
  std::unique_ptr<platform::ReadFile> file;
  if (fs.list_folder(path, entries) == 0 || fs.open_read(path, file) == 0)
    return platform::with_native_separators(path);
  std::string found;  // the path so far, as it exists
  std::size_t at = 0;
  bool first = true;
  while (at < path.size()) {
    // The separators before the next name.
    const std::size_t name_start = std::find_if_not(path.begin() + at, path.end(), is_separator) - path.begin();
    // Each separator is replaced by the system's own, so a run of them keeps its length and a
    // leading one keeps the path absolute.
    found.append(name_start - at, platform::kPathSeparator);
    if (name_start == path.size()) break;
    const std::size_t name_end = std::find_if(path.begin() + name_start, path.end(), is_separator) - path.begin();
    const std::string name = path.substr(name_start, name_end - name_start);
    // A drive such as "C:" counts only as the very first name; it is copied, as no folder lists
    // it.
    const bool drive = first && name_start == 0 && name.back() == ':';
    first = false;
    at = name_end;
    if (drive || name == "." || name == "..") {
      found += name;
      continue;
    }
    entries.clear();
    // For "aircraft/trainer" the first round lists "." and may find "Aircraft"; the next lists
    // "Aircraft/". Each lookup thus uses the names already corrected.
    if (fs.list_folder(found.empty() ? "." : found, entries) != 0) {
      found += platform::with_native_separators(path.substr(name_start));
      break;
    }
    const platform::FolderEntry* entry = find_entry(entries, name, [](const platform::FolderEntry&) { return true; });
    if (entry == nullptr) {
      found += platform::with_native_separators(path.substr(name_start));
      break;
    }
    found += entry->name;
  }
  return found;
}

}  // namespace sembrix::panelcfg
