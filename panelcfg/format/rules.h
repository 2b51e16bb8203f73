// How panel configuration lines are recognised: the line key, the window
// titles header, window entries and window section headers, where a line
// stands among the sections (SectionWalk), and window numbers in their
// two-digit form with their bounds; and the window lines the engine writes,
// each beside the reader that reads it back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sembrix::panelcfg {

// Removes every byte of code 0 to 32 at both ends.
std::string_view trim(std::string_view text);
// Upper-cases a to z only.
std::string upper(std::string_view text);
// The part of a line that every rule below reads: the line trimmed. A UTF-8
// byte-order mark at the start of the first line of a file is not part of
// it. The rules ignore the letter case of a to z in it (and only that), so
// the key is never copied or upper-cased.
std::string_view line_key(std::string_view line, bool first_line = false);

// The key begins with "[WINDOW TITLES]".
bool is_titles_header(std::string_view key);
// The key begins with "[": the line starts a section.
bool is_section_start(std::string_view key);
// The name of the section a key starts: the text between its "[" and its
// first "]", trimmed; none where it starts no section or has no "]".
std::optional<std::string_view> section_name(std::string_view key);
// The key begins with "WINDOW".
bool is_window_entry(std::string_view key);
// The title of a window entry that carries a window number, as the hosts
// read it: after "WINDOW" and its two digits, blanks, "=" and blanks, to
// the key's end (which has no blanks). None where no "=" follows the number
// after blanks.
std::optional<std::string_view> entry_title(std::string_view key);
// The window entry of the title: its whole title equals the title (a to z
// case folded). Never true for an empty title. `title_upper` is the title
// upper-cased.
bool is_title_entry(std::string_view key, std::string_view title_upper);

// The title rule as the probe, install and removal apply it, to text: the
// title and each entry are compared as the characters they stand for, a byte
// line read as UTF-8 where it is valid UTF-8, else as Windows-1252 (text_of;
// a UTF-16 file's lines are UTF-8 already). So a title typed "C\xC3\xA2mera"
// (UTF-8) finds the entry "window05=C\xE2mera" of a file written on Windows,
// and the other way round.
//
// A window that an install wrote begins its section with the window
// definition file's first line, "//" and that file's title. So the window
// of the title whose section's first line names, after "//", the title or
// `window_file_title` (the title of the window definition file in use, when
// it is another) came from a window file; any other window of the title is
// one of the panel's own.
class TitleRule {
 public:
  explicit TitleRule(std::string_view title, std::string_view window_file_title = {});
  bool empty() const { return title_upper_.empty(); }
  // How many bytes of a key the rule reads at most: the number, up to
  // kMostBlanks blanks on each side of the "=", the title's text and one
  // more.
  std::size_t reach() const { return title_upper_.size() + 10 + 2 * kMostBlanks; }
  // is_title_entry() of the entry's text.
  bool is_title_entry(std::string_view key);
  // The first line of a window section marks it as a window installed from
  // a window file of this title.
  bool is_install_mark(std::string_view line);

  static constexpr std::size_t kMostBlanks = 64;

 private:
  std::string_view text(std::string_view key);
  std::string title_upper_;
  std::string file_title_upper_;
  std::string buffer_;
};

// Window numbers are two digits: 0 to kHighestWindowNumber.
inline constexpr int kHighestWindowNumber = 99;
inline bool is_window_number(int number) { return number >= 0 && number <= kHighestWindowNumber; }
// The highest window number that the hosts show: they make panel windows
// from Window00 upwards until Window63 or the first missing number.
inline constexpr int kHighestShownNumber = 63;

// Where each line of a panel file stands among its sections, for every
// reading that follows the file from its first line: the probe
// (find_title_windows), install (its numbers in use and the new entry's
// place), remove and the ident reading (window_ident.h). A section starts
// at each line whose key begins with "[" and runs to the next one; the lines
// before the first header stand in none. Which window titles section counts
// for each, and why:
// - The windows of the title (the probe, install's "already there", the
//   entry remove takes out): the first window titles section alone. A
//   panel file has one; where it has more, the first is taken for the one
//   the hosts make their windows from (their SDKs speak of one section),
//   and the new entry goes into it too.
// - The numbers in use that a new window stays clear of: the window entries
//   of every window titles section and the window section headers wherever
//   they stand, since any of them may be read as that number's window.
// - The numbers remove lowers: the same lines (every titles section's
//   entries, every window section header), so that each entry keeps its
//   section; every window section of the removed number goes with it.
// - The ident reading: the titles of the first section (the names the hosts
//   show) and the ident of every window section.
// Only a line that starts a section changes where the walk stands, so a
// reader may pass over runs of lines without "[" unseen.
class SectionWalk {
 public:
  // Takes the key (line_key) of the line just read; true when the line
  // starts a section, which the walk then stands in.
  bool see(std::string_view key);
  // In the first window titles section (its header included).
  bool in_first_titles() const { return where_ == Where::FirstTitles; }
  // In any window titles section.
  bool in_titles() const { return where_ == Where::FirstTitles || where_ == Where::LaterTitles; }
  bool outside_titles() const { return !in_titles(); }
  // A window titles header has been seen.
  bool found_titles() const { return where_ != Where::Before; }
  // The window number of the section the line stands in, as its header
  // carries it: "[WINDOW" and two digits (section_number), or as
  // window_header_number reads it ("[WindowNN]" exactly); none in any other
  // section and before the first.
  std::optional<int> window_section() const { return section_; }
  std::optional<int> window_header() const { return header_; }

 private:
  enum class Where { Before, FirstTitles, LaterTitles, Other } where_ = Where::Before;
  std::optional<int> section_, header_;
};

// The number of a window entry or window section header: "WINDOW" (after
// "[" for a header) followed by exactly two digits. Other lines carry none.
std::optional<int> entry_number(std::string_view key);
std::optional<int> section_number(std::string_view key);
// The number of a window section header written "[WINDOW", exactly two
// digits and "]": the numbers in use that a new window must stay clear of.
std::optional<int> window_header_number(std::string_view key);
// The number a window entry's line puts in use as the hosts count it: the
// two characters after "WINDOW" as number_value() reads them, so that a
// one-digit entry such as window5= counts. Only for a window entry.
int entry_number_in_use(std::string_view line);

// The lines and names the engine writes for a window number (0 to 99), as
// the readers above read them back: the entry's key "windowNN", the entry
// "windowNN=title" and the section header "[WindowNN]".
std::string window_entry_name(int number);
std::string window_entry_line(int number, std::string_view title);
std::string window_section_header(int number);

// The number value of a short text: leading blanks, an optional sign or "$"
// for hexadecimal, digits up to the first other byte.
int number_value(std::string_view text);
// "00" to "99". Only defined for 0 to 99.
std::string two_digits(int number);
// The line with the two characters after its first "WINDOW" (in any case)
// replaced by the two-digit form of the number.
std::string with_number(std::string_view line, int number);

// The window title that a window definition file's first line gives: the
// text after "//", trimmed; empty when the line does not begin with "//".
std::string title_from_first_line(std::string_view line);

// --- Settings and gauge lines of a section ---------------------------------

// A line "name=value" of a section, as the hosts read it: the name before
// the first "=" and the value after it, both trimmed.
struct Setting {
  std::string_view name;
  std::string_view value;
};
// The setting of a key (line_key); none where it holds no "=" or its name
// is empty.
std::optional<Setting> setting_of(std::string_view key);

// Gauge numbers are two digits: 0 to kHighestGaugeNumber.
inline constexpr int kHighestGaugeNumber = 99;
// The number of a gauge line's name: "GAUGE" and exactly two digits (a to z
// in any case), the form the hosts read; none for any other name.
std::optional<int> gauge_number(std::string_view name);
// The name "GAUGE**" (any case): a gauge line whose number install gives.
bool is_gauge_placeholder(std::string_view name);
// The line with the two characters after its first "GAUGE" (in any case)
// replaced by the two-digit form of the number.
std::string with_gauge_number(std::string_view line, int number);

// A window definition file's line that would start a section of its own
// in the panel file (its key begins with "["): install refuses such a file,
// since the window's section would end there and removal would leave the
// rest behind.
bool is_section_line(std::string_view line, bool first_line);

}  // namespace sembrix::panelcfg
