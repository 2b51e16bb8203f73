// The window definition file: the window's title from its first line, and
// its lines as the body of the window section an install appends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

struct WindowFileTitle {
  bool readable = false;  // the file was opened, its first line read, and closed
  std::string title;      // empty when the first line gives none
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

// The lines of a window definition file, read once for any number of
// installs.
struct WindowBody {
  std::string file;
  // Every line followed by a LF, which no line holds (a LF ends one).
  std::string lines;
  platform::ErrorCode error = 0;  // the first failure reading it
  bool too_large = false;  // it holds more than kMostWindowFileBytes; no line kept
  // The first line (from 1) that would start a section of its own in the
  // panel file (is_section_line); 0 where none does. Install refuses it.
  std::size_t section_header_line = 0;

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
