#include <algorithm>

#include "platform/toolkit/scaling.h"
#include "platform/toolkit/toolkit.h"

namespace sembrix::toolkit {

namespace {

// Floor division, so that halves go upwards for negative values too.
int floor_div(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int scale_length(int value, int numerator, int denominator) {
  // round(v * n / d) with halves up = floor((2 v n + d) / 2 d)
  const long long twice = 2LL * value * numerator + denominator;
  return floor_div(twice, 2LL * denominator);
}

Bounds scale_edges(const Bounds& e, int numerator, int denominator) {
  const int left = scale_length(e.left, numerator, denominator);
  const int top = scale_length(e.top, numerator, denominator);
  const int right = scale_length(e.left + e.width, numerator, denominator);
  const int bottom = scale_length(e.top + e.height, numerator, denominator);
  return {left, top, right - left, bottom - top};
}

int screen_scale(int screen_width, int pixels_per_inch, int client_width, int client_height, Extent frame,
                 const Bounds& work_area) {
  if (pixels_per_inch > kDesignPixelsPerInch)
    screen_width = std::max(screen_width, scale_length(kDesignScreenWidth, pixels_per_inch, kDesignPixelsPerInch));
  auto fits = [&](int width) {
    return scale_length(client_width, width, kDesignScreenWidth) + frame.width <= work_area.width &&
           scale_length(client_height, width, kDesignScreenWidth) + frame.height <= work_area.height;
  };
  if (fits(screen_width) || screen_width <= 1) return std::max(screen_width, 1);
  // The scaled sizes grow with the width: the largest width that fits, by
  // halving the range between one that fits and one that does not.
  int low = 1, high = screen_width;  // high does not fit
  if (!fits(low)) return low;
  while (high - low > 1) {
    const int mid = low + (high - low) / 2;
    (fits(mid) ? low : high) = mid;
  }
  return low;
}

Position fit_on_screen(int left, int top, int outer_width, int outer_height, const Bounds& area) {
  auto fit = [](int at, int size, int area_start, int area_size) {
    at = std::min(at, area_start + area_size - size);  // the far edge inside
    return std::max(at, area_start);                   // the near edge inside, before all
  };
  return {fit(left, outer_width, area.left, area.width), fit(top, outer_height, area.top, area.height)};
}

int points_to_pixels(int points) { return scale_length(points, 96, 72); }

ScreenOptions four_by_three_screen(int width) {
  ScreenOptions screen;
  screen.screen_width = width;
  screen.work_area = Bounds{0, 0, width, width * 3 / 4};
  return screen;
}

std::string title_from_executable(const std::string& executable_path) {
  std::string name = executable_path;
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const auto dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  for (std::size_t i = 0; i < name.size(); ++i) name[i] = i == 0 ? upper_ascii(name[i]) : lower_ascii(name[i]);
  return name;
}

}  // namespace sembrix::toolkit
