// Scaling a layout to the screen: every length times the screen width over
// the design width, to the nearest whole number, halves upwards; and keeping
// the window on the screen.
#pragma once

#include <optional>

#include "platform/toolkit/toolkit.h"

namespace sembrix::toolkit {

// The width of the screen the layouts are designed for.
inline constexpr int kDesignScreenWidth = 800;

// value * numerator / denominator, rounded to the nearest whole number with
// halves upwards; denominator > 0.
int scale_length(int value, int numerator, int denominator);

// Scales the left and top edges and the right and bottom edges against the
// parent's origin; width and height are the differences of the scaled edges.
Bounds scale_edges(const Bounds& edges, int numerator, int denominator);

// The pixels per inch the layouts are designed at.
inline constexpr int kDesignPixelsPerInch = 96;

// The width the layout is scaled for, as the numerator over
// kDesignScreenWidth: the screen's width, or where the system's pixels
// per inch are more than 96 and their ratio to 96 asks for more (a small
// screen at a high resolution), that: the window's texts are never smaller
// beside the system's own than at 96 on an 800 screen. Less where the window so scaled would not stand whole in the
// work area, its frame counted (a very wide screen): then the largest
// width at which it does. Never below 1. (The product of the two would
// make the window as wide as the screen at 125% and above.)
int screen_scale(int screen_width, int pixels_per_inch, int client_width, int client_height, Extent frame,
                 const Bounds& work_area);

// The outer top-left corner of a window of the outer size given, placed at
// (left, top) where it stands wholly in the screen's work area there; where
// it would not, moved just as far as it takes to stand in it. A window
// larger than the work area keeps its top-left corner (and so its title
// bar) in it.
struct Position {
  int left = 0, top = 0;
  bool operator==(const Position& o) const { return left == o.left && top == o.top; }
};
Position fit_on_screen(int left, int top, int outer_width, int outer_height, const Bounds& work_area);

// Points at 96 pixels per inch to pixels: 10 points are 13 pixels.
int points_to_pixels(int points);

// What a backend's application object takes in place of what the system
// gives, so that tests and the render tool can lay the window out for any
// screen and open the progress dialog when they choose.
struct ScreenOptions {
  // Stands in for the primary screen's width.
  std::optional<int> screen_width{};
  // Stands in for the work area of the screen the window opens on.
  std::optional<Bounds> work_area{};
  // Stands in for the system's pixels per inch (Application::pixels_per_inch).
  std::optional<int> pixels_per_inch{};
  // Stands in for the time long work runs before its progress dialog opens
  // (kProgressDelayMs), in milliseconds.
  std::optional<int> progress_delay_ms{};
};

// A screen of that width and three quarters of it in height (640 x 480,
// 800 x 600, 1024 x 768), all of it the work area: the screen the window
// tests and the render tool lay the window out for.
ScreenOptions four_by_three_screen(int width);

}  // namespace sembrix::toolkit
