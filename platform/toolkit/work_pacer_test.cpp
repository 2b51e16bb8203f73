#include "platform/toolkit/work_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace sembrix::toolkit {
namespace {

using Step = WorkPacer::Step;
using std::chrono::milliseconds;

struct Report {
  int at_ms;  // after the work began
  Step expected;
};

void expect_steps(int delay_ms, const std::vector<Report>& reports) {
  const WorkPacer::Clock::time_point start{};  // any start: only differences count
  WorkPacer pacer(milliseconds(delay_ms), start);
  for (const Report& r : reports)
    EXPECT_EQ(pacer.at_report(start + milliseconds(r.at_ms)), r.expected) << "delay " << delay_ms << ", at " << r.at_ms;
}

TEST(WorkPacer, LetsTheEventsThroughEveryTwentyMillisecondsAndOpensTheDialogAfterTheDelay) {
  expect_steps(500, {
                        {0, Step::Nothing},
                        {19, Step::Nothing},
                        {20, Step::Pump},
                        {39, Step::Nothing},  // 19 after the last pump
                        {45, Step::Pump},
                        {499, Step::Pump},
                        {500, Step::OpenDialog},  // the delay is up, whenever the last pump was
                        {510, Step::Nothing},
                        {520, Step::Show},
                        {521, Step::Nothing},
                        {900, Step::Show},
                    });
}

TEST(WorkPacer, ReportsAfterALongStepOpenTheDialogAtOnce) {
  expect_steps(0, {{0, Step::OpenDialog}, {5, Step::Nothing}, {20, Step::Show}});
  expect_steps(500, {{600, Step::OpenDialog}, {610, Step::Nothing}, {620, Step::Show}});
}

}  // namespace
}  // namespace sembrix::toolkit
