/*
 * Holds the rules by which one line of a panel or window file is understood and rewritten: section
 * headers, window entries, titles, settings and gauge names. Most functions take a key, the line
 * as line_key gives it, and look at nothing else; SectionWalk alone remembers where in the file it
 * is, and so must see the keys in file order. Names are compared with a to z folded, against text
 * that is already upper-case. The rewriting functions change two digits in place and leave the
 * rest of the line as it was.
 */
#include "panelcfg/format/rules.h"

#include <algorithm>

#include "panelcfg/format/text_encodings.h"

namespace sembrix::panelcfg {
namespace {

// Control bytes count as blanks along with the space. The cast matters where char is signed: bytes
// from 80 up would be negative and be trimmed away.
bool is_trimmed_byte(char c) { return static_cast<unsigned char>(c) <= 32; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper_byte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The text equals `upper_text` once its a to z are upper-cased.
bool equals_folded(std::string_view text, std::string_view upper_text) {
  // Only `text` is folded, so an `upper_text` with a small letter in it never matches. Bytes
  // beyond ASCII must be equal as they are.
  if (text.size() != upper_text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upper_byte(text[i]) != upper_text[i]) return false;
  }
  return true;
}

bool starts_with_folded(std::string_view text, std::string_view upper_prefix) {
  return equals_folded(text.substr(0, upper_prefix.size()), upper_prefix);
}

// The two characters after `prefix` are digits and no third digit follows.
std::optional<int> two_digit_number_after(std::string_view key, std::string_view prefix) {
  // After the prefix WINDOW, "Window01x" gives 1, while "Window1" and "Window012" give nothing.
  if (!starts_with_folded(key, prefix)) return std::nullopt;
  const std::size_t at = prefix.size();
  if (key.size() < at + 2 || !is_digit(key[at]) || !is_digit(key[at + 1])) return std::nullopt;
  if (key.size() > at + 2 && is_digit(key[at + 2])) return std::nullopt;
  return (key[at] - '0') * 10 + (key[at + 1] - '0');
}

}  // namespace

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_trimmed_byte(text[begin])) ++begin;
  while (end > begin && is_trimmed_byte(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string upper(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), upper_byte);
  return result;
}

std::string_view line_key(std::string_view line, bool first_line) {
  // The mark goes before the trimming: its bytes are above 32, so trim would stop at them and the
  // first line would not be seen as a header.
  if (first_line && starts_with(line, kUtf8Mark)) line.remove_prefix(kUtf8Mark.size());
  return trim(line);
}

// Only the beginning is compared, so text after the bracket does not matter.
bool is_titles_header(std::string_view key) { return starts_with_folded(key, "[WINDOW TITLES]"); }

// A key that starts no section changes nothing and gives false. The first titles header moves the
// walk from Before to FirstTitles, and any further one to LaterTitles; another section leads to
// Other only once titles were seen, so that sections above them still count as Before.
bool SectionWalk::see(std::string_view key) {
  if (!is_section_start(key)) return false;
  if (is_titles_header(key)) {
    where_ = where_ == Where::Before ? Where::FirstTitles : Where::LaterTitles;
  } else if (where_ != Where::Before) {
    where_ = Where::Other;
  }
  // Both are set anew at every section, and are empty for one that is no window's. They differ for
  // "[Window01 x", which has a section number but no header number.
  section_ = section_number(key);
  header_ = window_header_number(key);
  return true;
}

bool is_section_start(std::string_view key) { return starts_with(key, "["); }
bool is_window_entry(std::string_view key) { return starts_with_folded(key, "WINDOW"); }

std::optional<std::string_view> section_name(std::string_view key) {
  if (!is_section_start(key)) return std::nullopt;
  const std::size_t close = key.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // In "[ Main ]x" the bracket closes at 7, so the six characters from 1 are taken and trimmed to
  // "Main".
  return trim(key.substr(1, close - 1));
}

std::optional<std::string_view> entry_title(std::string_view key) {
  if (!entry_number(key)) return std::nullopt;
  // entry_number has found eight characters, so the index is in range. "Window01 = Main" gives
  // "Main"; "Window01x=Main" gives nothing, as only blanks may stand before the equals sign.
  std::size_t at = 8;  // after "WINDOW" and the two digits
  while (at < key.size() && is_trimmed_byte(key[at])) ++at;
  if (at == key.size() || key[at] != '=') return std::nullopt;
  return trim(key.substr(at + 1));
}

bool is_title_entry(std::string_view key, std::string_view title_upper) {
  // Without this an empty title would match every entry with nothing after its equals sign.
  if (title_upper.empty()) return false;
  const std::optional<std::string_view> title = entry_title(key);
  return title && equals_folded(*title, title_upper);
}

// Both titles are prepared once in the form the lines are compared in: trimmed, turned into text
// by text_of, then upper-cased.
TitleRule::TitleRule(std::string_view title, std::string_view window_file_title)
    : title_upper_(upper(text_of(trim(title)))), file_title_upper_(upper(text_of(trim(window_file_title)))) {}

// The result points into `key` or into buffer_, so it holds only until the next call and no longer
// than the key itself.
std::string_view TitleRule::text(std::string_view key) {
  if (std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return key;
  buffer_ = text_of(key);
  return buffer_;
}

bool TitleRule::is_title_entry(std::string_view key) {
  // The cheap test on the beginning comes first, so other lines are never converted. The namespace
  // is spelled out because the member hides the free function of the same name.
  return is_window_entry(key) && panelcfg::is_title_entry(text(key), title_upper_);
}

bool TitleRule::is_install_mark(std::string_view line) {
  // The slashes must be the line's first two bytes. An empty title matches no mark, even when the
  // window file has a title.
  if (title_upper_.empty() || !starts_with(line, "//")) return false;
  const std::string_view named = text(trim(line.substr(2)));
  return equals_folded(named, title_upper_) || (!file_title_upper_.empty() && equals_folded(named, file_title_upper_));
}

std::optional<int> entry_number(std::string_view key) { return two_digit_number_after(key, "WINDOW"); }

std::optional<int> section_number(std::string_view key) { return two_digit_number_after(key, "[WINDOW"); }

std::optional<int> window_header_number(std::string_view key) {
  const std::optional<int> number = section_number(key);
  // The digits of "[Window01]" are at 7 and 8, so the bracket must be at 9.
  if (!number || key.size() < 10 || key[9] != ']') return std::nullopt;
  return number;
}

// The trimmed line must hold at least the six letters of WINDOW, or substr throws. Unlike
// entry_number this asks for no two digits: "Window5=A" gives 5 and "Window=A" gives 0.
int entry_number_in_use(std::string_view line) { return number_value(trim(line).substr(6, 2)); }

std::string window_entry_name(int number) { return "window" + two_digits(number); }

std::string window_entry_line(int number, std::string_view title) {
  return window_entry_name(number) + "=" + std::string(title);
}

std::string window_section_header(int number) { return "[Window" + two_digits(number) + "]"; }

// Reads as far as the digits go: "12x" gives 12, "$1F" gives 31, "-12" gives -12, and text without
// a digit gives 0.
int number_value(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  int base = 10;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  } else if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  int value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (is_digit(c)) {
      digit = c - '0';
    } else if (base == 16 && upper_byte(c) >= 'A' && upper_byte(c) <= 'F') {
      digit = upper_byte(c) - 'A' + 10;
    } else {
      return value;  // stopped by another byte: the number so far, unsigned
    }
    value = value * base + digit;
  }
  return negative ? -value : value;
}

// Keeps the last two digits, so 7 gives "07" but 107 does too; the number must be from 0 to 99 to
// come back as itself.
std::string two_digits(int number) {
  return std::string{static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10)};
}

std::string with_number(std::string_view line, int number) {
  std::string result(line);
  // upper changes no length, so a position found in the folded copy holds in the line. For
  // "window02=Clock" and 1 the bytes at 6 and 7 are overwritten, giving "window01=Clock"; they are
  // not checked to be digits.
  const std::size_t p = upper(line).find("WINDOW");
  if (p == std::string::npos || p + 8 > result.size()) return result;
  const std::string digits = two_digits(number);
  result[p + 6] = digits[0];
  result[p + 7] = digits[1];
  return result;
}

std::optional<Setting> setting_of(std::string_view key) {
  // The first equals sign divides, so "a=b=c" has the value "b=c". A value may be empty, a name
  // may not; both are views into `key`.
  const std::size_t equals = key.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view name = trim(key.substr(0, equals));
  if (name.empty()) return std::nullopt;
  return Setting{name, trim(key.substr(equals + 1))};
}

std::optional<int> gauge_number(std::string_view name) {
  // The exact length refuses "gauge01x", which the shared check would let through.
  if (name.size() != 7) return std::nullopt;
  return two_digit_number_after(name, "GAUGE");
}

bool is_gauge_placeholder(std::string_view name) { return equals_folded(name, "GAUGE**"); }

// Fills in a placeholder as well as a number: "gauge**=x" with 3 becomes "gauge03=x".
std::string with_gauge_number(std::string_view line, int number) {
  std::string result(line);
  const std::size_t p = upper(line).find("GAUGE");
  if (p == std::string::npos || p + 7 > result.size()) return result;
  const std::string digits = two_digits(number);
  result[p + 5] = digits[0];
  result[p + 6] = digits[1];
  return result;
}

std::string title_from_first_line(std::string_view line) {
  // An empty result stands both for a line that is no comment and for a comment with nothing in
  // it.
  if (!starts_with(line, "//")) return {};
  return std::string(trim(line.substr(2)));
}

bool is_section_line(std::string_view line, bool first_line) { return is_section_start(line_key(line, first_line)); }

}  // namespace sembrix::panelcfg
