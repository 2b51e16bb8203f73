// The `ident=` by which gauges open and close a panel's windows: the
// window definition file's, and the windows of a panel that already have
// it, so that an install can tell the user the host will open one of them
// in its place.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panelcfg/format/rules.h"
#include "panelcfg/host/window_file.h"
#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

// The value of the first `ident=` line of the window's body (the key in any
// case, blanks around it aside); empty when it has none.
std::string window_ident(const WindowBody& body);

// Two idents name the same window: numbers by their value ("10010" and
// "010010"), names without regard to the case of a to z.
bool same_ident(std::string_view a, std::string_view b);

struct IdentShare {
  int window = 0;
  std::string title;  // its entry's title as text; empty when no entry names it
};

// The search of windows_with_ident, a line at a time, for a reading of the
// panel file's lines that goes its own way (an install's pass over the
// lines it writes).
class IdentSearch {
 public:
  explicit IdentSearch(std::string_view ident) : ident_(ident) {}
  // The file's next line (a long line's stand-in will do: an ident's key
  // and value are read from its first bytes).
  void see(std::string_view line);
  // The windows found, but `except`, in the file's order.
  std::vector<IdentShare> shares(std::optional<int> except) const;

 private:
  std::string ident_;
  bool first_ = true;
  std::map<int, std::string> titles_;  // of the first window titles section
  // Where the lines stand (SectionWalk: the titles of the first window
  // titles section, the ident of every window section).
  SectionWalk walk_;
  std::optional<int> section_;  // the window section the line stands in, until its ident is found
  std::vector<IdentShare> shares_;
};

// The windows of the panel file whose section's ident is `ident`, but the
// window `except` (the one just installed), in the file's order.
std::vector<IdentShare> windows_with_ident(platform::FileSystem& fs, const std::string& panel_path,
                                           std::string_view ident, std::optional<int> except);

// "ident 10010 is also window03 'GPS'".
std::string ident_notice(std::string_view ident, const IdentShare& share);

// The notices for a panel file that has just taken the window as window
// `number`: one for each other window of the window file's ident.
std::vector<std::string> ident_notices(platform::FileSystem& fs, const std::string& panel_path, std::string_view ident,
                                       int number);

}  // namespace sembrix::panelcfg
