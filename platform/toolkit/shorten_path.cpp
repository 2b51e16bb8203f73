#include "platform/toolkit/shorten_path.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace sembrix::toolkit {

namespace {

const std::string kDots = "...";

// The offsets in the text where a character starts, and its end.
std::vector<std::size_t> character_starts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(text.size());
  return starts;
}

// The largest n in [0, most] for which fits(n) holds, fits being true for
// every n up to some bound and false beyond it; 0 where none fits.
template <class Fits>
std::size_t longest(std::size_t most, const Fits& fits) {
  std::size_t low = 0, high = most;
  while (low < high) {
    const std::size_t mid = (low + high + 1) / 2;
    if (fits(mid)) low = mid;
    else high = mid - 1;
  }
  return low;
}

}  // namespace

std::string shorten_path(const std::string& path, int room, const TextWidth& width) {
  auto fits = [&](const std::string& text) { return width(text) <= room; };
  if (fits(path)) return path;
  const std::vector<std::size_t> starts = character_starts(path);
  const std::size_t characters = starts.size() - 1;
  const std::size_t cut = path.find_last_of("/\\");
  if (cut != std::string::npos && cut > 0 && fits(kDots + path.substr(cut))) {
    const std::string name = path.substr(cut);  // with its separator
    // The longest start of the folder that fits.
    std::size_t folder_characters = 0;
    while (starts[folder_characters] < cut) ++folder_characters;
    const std::size_t kept =
        longest(folder_characters, [&](std::size_t n) { return fits(path.substr(0, starts[n]) + kDots + name); });
    return path.substr(0, starts[kept]) + kDots + name;
  }
  auto middle = [&](std::size_t n) {
    const std::size_t head = (n + 1) / 2, tail = n / 2;
    return path.substr(0, starts[head]) + kDots + path.substr(starts[characters - tail]);
  };
  return middle(longest(characters > 0 ? characters - 1 : 0, [&](std::size_t n) { return fits(middle(n)); }));
}

std::string wrap_path(const std::string& path, int room, const TextWidth& width) {
  // The path's pieces: each name with the separator after it.
  std::vector<std::string> pieces;
  for (std::size_t start = 0; start < path.size();) {
    const std::size_t cut = path.find_first_of("/\\", start);
    const std::size_t end = cut == std::string::npos ? path.size() : cut + 1;
    pieces.push_back(path.substr(start, end - start));
    start = end;
  }
  std::string wrapped, line;
  auto end_line = [&] {
    if (line.empty()) return;
    wrapped += (wrapped.empty() ? "" : "\n") + line;
    line.clear();
  };
  for (const std::string& piece : pieces) {
    if (width(line + piece) <= room) {
      line += piece;
      continue;
    }
    end_line();
    // A piece too wide for a line of its own, cut between its characters.
    std::string rest = piece;
    while (width(rest) > room) {
      const std::vector<std::size_t> starts = character_starts(rest);
      const std::size_t characters = starts.size() - 1;
      const std::size_t kept = std::max<std::size_t>(
          1, longest(characters, [&](std::size_t n) { return width(rest.substr(0, starts[n])) <= room; }));
      line = rest.substr(0, starts[kept]);
      end_line();
      rest = rest.substr(starts[kept]);
    }
    line = rest;
  }
  end_line();
  return wrapped;
}

}  // namespace sembrix::toolkit
