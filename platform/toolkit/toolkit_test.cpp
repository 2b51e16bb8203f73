#include <gtest/gtest.h>

#include "platform/toolkit/scaling.h"
#include "platform/toolkit/toolkit.h"

namespace sembrix::toolkit {
namespace {

TEST(ScaleLength, RoundsToNearestWithHalvesUp) {
  struct Case {
    int value, numerator, denominator, expected;
  };
  const Case cases[] = {
      {620, 800, 800, 620}, {620, 1024, 800, 794}, {331, 1024, 800, 424}, {620, 640, 800, 496},
      {331, 640, 800, 265}, {10, 1024, 800, 13},   {8, 640, 800, 6},      {4, 900, 800, 5},  // 4.5 goes up
      {12, 900, 800, 14},   {5, 1, 2, 3},          {1, 1, 2, 1},          {0, 1024, 800, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scale_length(c.value, c.numerator, c.denominator), c.expected)
        << c.value << " * " << c.numerator << " / " << c.denominator;
}

TEST(ScaleEdges, SizeIsTheDifferenceOfTheScaledEdges) {
  struct Case {
    Bounds edges;
    int numerator;
    Bounds expected;
  };
  const Case cases[] = {
      {{16, 80, 449, 225}, 1024, {20, 102, 575, 288}},  // the list at 1024
      {{488, 280, 121, 25}, 640, {390, 224, 97, 20}},   // the Modify button at 640
      // 50..61 at 9/8 is 56.25..68.625, so 56..69: 13, where 11 * 9/8 alone rounds to 12.
      {{50, 50, 11, 11}, 900, {56, 56, 13, 13}},
  };
  for (const Case& c : cases) {
    const Bounds got = scale_edges(c.edges, c.numerator, 800);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
  }
}

TEST(FitOnScreen, MovesJustEnoughToStandInTheWorkArea) {
  struct Case {
    const char* what;
    Bounds area;
    int width, height;
    Position expected;
  };
  const Case cases[] = {
      {"fits where it is", {0, 0, 800, 600}, 626, 360, {166, 151}},
      {"right edge off a 640 screen", {0, 0, 640, 480}, 502, 294, {138, 151}},
      {"bottom edge above a task bar", {0, 0, 640, 440}, 502, 294, {138, 146}},
      {"just fits", {0, 0, 668, 445}, 502, 294, {166, 151}},
      {"wider than the screen keeps its left edge on it", {0, 0, 400, 300}, 502, 294, {0, 6}},
      {"a work area that does not start at 0", {200, 180, 1000, 700}, 502, 294, {200, 180}},
      {"on a screen left of the primary one", {-1280, 0, 1280, 1024}, 502, 294, {-502, 151}},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_on_screen(166, 151, c.width, c.height, c.area), c.expected) << c.what;
}

TEST(ScreenScale, TheScreenWidthWhereTheWholeWindowFitsElseTheLargestThatDoes) {
  struct Case {
    const char* what;
    int screen, ppi;
    Extent frame;
    Bounds area;
    int expected;
  };
  const Case cases[] = {
      {"4:3", 1024, 96, {6, 29}, {0, 0, 1024, 738}, 1024},
      {"16:9 above a task bar", 1920, 96, {6, 29}, {0, 0, 1920, 1040}, 1920},
      {"16:9 at 2560", 2560, 96, {6, 29}, {0, 0, 2560, 1400}, 2560},
      {"a screen narrower than the design", 640, 96, {6, 29}, {0, 0, 640, 480}, 640},
      // 331 * w / 800 rounds to at most 1371 (1400 less the frame) up to w = 3314.
      {"21:9, capped by the height", 3440, 96, {6, 29}, {0, 0, 3440, 1400}, 3314},
      {"32:9, capped by the height", 5120, 96, {6, 29}, {0, 0, 5120, 1400}, 3314},
      // Without the frame the cap would be 3384.
      {"no frame", 3440, 96, {0, 0}, {0, 0, 3440, 1400}, 3384},
      {"a work area narrower than the screen", 1920, 96, {6, 29}, {0, 0, 1000, 1040}, 1283},
      {"nothing fits", 800, 96, {6, 29}, {0, 0, 5, 5}, 1},
      // 144 pixels per inch asks for 1.5 times the design, more than 1024 / 800.
      {"1024 at 144 pixels per inch", 1024, 144, {6, 29}, {0, 0, 1024, 738}, 1200},
      {"800 at 120 pixels per inch", 800, 120, {6, 29}, {0, 0, 800, 560}, 1000},
      // The width asks for more: 2.4 times.
      {"1920 at 144 pixels per inch", 1920, 144, {6, 29}, {0, 0, 1920, 1040}, 1920},
      // 1.5 times would not fit a 640 x 480 screen: capped by its width.
      {"640 at 144 pixels per inch", 640, 144, {6, 29}, {0, 0, 640, 480}, 818},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(screen_scale(c.screen, c.ppi, 620, 331, c.frame, c.area), c.expected);
  }
}

TEST(PointsToPixels, AtNinetySixPixelsPerInch) {
  EXPECT_EQ(points_to_pixels(10), 13);
  EXPECT_EQ(points_to_pixels(8), 11);
  EXPECT_EQ(points_to_pixels(13), 17);
}

TEST(TitleFromExecutable, CutBeforeFirstDotFirstUpperRestLower) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/local/bin/sembrix", "Sembrix"},
      {"SEMBRIX.EXE", "Sembrix"},
      {"C:\\Tools\\sembrix.v2.exe", "Sembrix"},
      {"./my-Tool", "My-tool"},
      {"", ""},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(title_from_executable(path), title) << path;
}

}  // namespace
}  // namespace sembrix::toolkit
