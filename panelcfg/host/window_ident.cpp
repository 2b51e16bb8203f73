/*
 * Finds the windows of a panel file that share an ident. IdentSearch takes the file's lines in
 * order through see, gathering titles and matching windows separately, and shares joins the two
 * once the lines are in. windows_with_ident drives it over a file, and ident_notices words what it
 * finds.
 */
#include "panelcfg/host/window_ident.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "panelcfg/files/panel_file.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/format/text_file.h"
#include "panelcfg/format/text_encodings.h"

namespace sembrix::panelcfg {
namespace {

// The value of a line "ident = VALUE" (key in any case), nullopt for any
// other line.
std::optional<std::string_view> ident_value(std::string_view key) {
  // The whole key is compared, so "identity=3" is no ident line.
  const std::size_t equals = key.find('=');
  if (equals == std::string_view::npos || upper(trim(key.substr(0, equals))) != "IDENT") return std::nullopt;
  return trim(key.substr(equals + 1));
}

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string window_ident(const WindowBody& body) {
  std::string ident;
  bool first = true;
  body.each_line([&](std::string_view line) {
    const std::string_view key = line_key(line, first);
    first = false;
    // each_line cannot be stopped early, so later lines are passed over here. An ident line
    // without a value leaves `ident` empty, and the search goes on.
    if (!ident.empty()) return;
    if (const auto value = ident_value(key)) ident = std::string(*value);
  });
  return ident;
}

bool same_ident(std::string_view a, std::string_view b) {
  a = trim(a);
  b = trim(b);
  if (all_digits(a) && all_digits(b)) {
    // Compared as text without leading zeros, so no length can overflow: "010010" becomes "10010".
    // For "000" find_first_not_of gives npos, and the min keeps one "0".
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size() - 1));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size() - 1));
    return a == b;
  }
  // Two empty idents do not match, so windows without one are never taken for the same.
  return !a.empty() && upper(a) == upper(b);
}

void IdentSearch::see(std::string_view line) {
  const std::string_view key = line_key(line, first_);
  first_ = false;
  // The walk must see each line first, since the section the line belongs to depends on it. A
  // header of no window leaves section_ empty, and the idents below it are ignored.
  if (walk_.see(key)) {
    section_ = walk_.window_header();
    return;
  }
  if (walk_.in_first_titles()) {
    // The first entry of a number gives the title; later ones do not replace it.
    if (const auto number = entry_number(key); number && !titles_.count(*number)) {
      const std::size_t equals = key.find('=');
      titles_[*number] = equals == std::string_view::npos ? std::string() : text_of(trim(key.substr(equals + 1)));
    }
    return;
  }
  if (!section_) return;
  // An ident that differs leaves section_ set, so a later ident line of the same section can still
  // match.
  if (const auto value = ident_value(key); value && same_ident(*value, ident_)) {
    shares_.push_back({*section_, {}});
    section_.reset();  // one notice for each window
  }
}

std::vector<IdentShare> IdentSearch::shares(std::optional<int> except) const {
  std::vector<IdentShare> shares;
  for (const IdentShare& found : shares_) {
    // With `except` empty no window equals it, and none is left out.
    if (found.window == except) continue;
    shares.push_back(found);
    if (const auto title = titles_.find(found.window); title != titles_.end()) shares.back().title = title->second;
  }
  return shares;
}

std::vector<IdentShare> windows_with_ident(platform::FileSystem& fs, const std::string& panel_path,
                                           std::string_view ident, std::optional<int> except) {
  if (trim(ident).empty()) return {};
  PendingError error;
  LineReader reader(fs, error);
  open_panel_file(reader, fs, error, panel_path);
  IdentSearch search(ident);
  while (!reader.at_end()) search.see(reader.next_line());
  reader.close();
  // The error is taken and not passed on: a caller gets the windows found, without word of a
  // failed read.
  error.take();
  return search.shares(except);
}

std::string ident_notice(std::string_view ident, const IdentShare& share) {
  std::string notice = "ident " + std::string(trim(ident)) + " is also " + window_entry_name(share.window);
  if (!share.title.empty()) notice += " '" + share.title + "'";
  return notice;
}

std::vector<std::string> ident_notices(platform::FileSystem& fs, const std::string& panel_path, std::string_view ident,
                                       int number) {
  std::vector<std::string> notices;
  for (const IdentShare& share : windows_with_ident(fs, panel_path, ident, number))
    notices.push_back(ident_notice(ident, share));
  return notices;
}

}  // namespace sembrix::panelcfg
