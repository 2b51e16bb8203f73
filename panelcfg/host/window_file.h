// The window definition file: the window's title from its first line, its
// lines as the body of the window section an install appends, and its
// blocks, lines for sections the panel file already has.
//
// The format, as a user writes it from an add-on's readme:
//
//   //Ground Handling               the first line: "//" and the title
//   size_mm=40,40                   the window's own lines, as always
//   gauge00=rcb_groundhandling4!Icon_Pushback, 0,0,40,40
//
//   +[Window00]                     a block: lines for the panel's [Window00]
//   gauge**=rcb_groundhandling4!Icon_Pushback, 350,10,12,12
//
//   +[VCockpit01]                   another, for its virtual cockpit
//   gauge**=rcb_groundhandling4!Sound
//
// A block starts at a line "+[SECTION]" (the section's name in any letter
// case, blanks around it) and runs to the next one or the end of the file;
// the lines before the first block are the window's own. A file without
// such a line is the window's body whole, as it always was. In a block,
// every line is "name=value"; blank lines and comments ("//", ";") are
// passed over; "gauge**" asks install for the section's next gauge number.
// Refused before any panel file is touched, each with its line: a header
// that names no section or has text after its "]", a block for the window
// titles section (it takes only the window's own entry), a block line that
// is not name=value or holds a NUL byte, more gauge lines for one section
// than gauge00 to gauge99 hold, and, as always, any line that would start
// a section of its own (its key begins with "[").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

struct WindowFileTitle {
  bool readable = false;          // the file was opened, its first line read, and closed
  std::string title;              // empty when the first line gives none
  platform::ErrorCode error = 0;  // why it is not readable
};

// Reads the first line of a window definition file and takes its title.
// With Links::NotFollowed (the window file found in the host, which another
// user may have made a link to a file of theirs), a link at the path is
// refused (platform::kIsLink); a file the user named is read as named.
WindowFileTitle read_window_title(platform::FileSystem& fs, const std::string& path,
                                  platform::Links links = platform::Links::Followed);

// The most text a window definition file may hold: it is held whole, read
// once for any number of installs.
inline constexpr std::size_t kMostWindowFileBytes = 1024 * 1024;

// A block of a window definition file: the lines for one section of the
// panel file.
struct WindowBlock {
  std::string section;             // its name as the first header of it gives it, trimmed
  std::size_t header_line = 0;     // that header's line, from 1
  std::vector<std::string> lines;  // its name=value lines as written, trimmed, in order
};

// The lines of a window definition file, read once for any number of
// installs.
struct WindowBody {
  std::string file;
  // Every line followed by a LF, which no line holds (a LF ends one).
  std::string lines;
  platform::ErrorCode error = 0;  // the first failure reading it
  bool too_large = false;         // it holds more than kMostWindowFileBytes; no line kept
  // The first line (from 1) that would start a section of its own in the
  // panel file (is_section_line); 0 where none does. Install refuses it.
  std::size_t section_header_line = 0;
  // The blocks, one for each section named (the blocks of one section
  // joined in order), in the order the file first names them.
  std::vector<WindowBlock> blocks;
  // Why install refuses the blocks: "line 7: ..."; empty where it does not.
  std::string block_refusal;
  bool refused() const { return section_header_line > 0 || !block_refusal.empty(); }

  template <class Take>
  void each_line(Take take) const {
    std::string_view rest = lines;
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
      take(rest.substr(0, end));
    }
  }
};
// With `links` as for read_window_title().
WindowBody read_window_body(platform::FileSystem& fs, const std::string& file,
                            platform::Links links = platform::Links::Followed);

}  // namespace sembrix::panelcfg
