#include "platform/toolkit/work_pacer.h"

namespace sembrix::toolkit {

WorkPacer::Step WorkPacer::at_report(Clock::time_point now) {
  const bool pump_due = now - last_pump_ >= kPumpInterval;
  Step step = Step::Nothing;
  if (!dialog_open_ && now - start_ >= delay_) {
    dialog_open_ = true;
    step = Step::OpenDialog;
  } else if (pump_due) {
    step = dialog_open_ ? Step::Show : Step::Pump;
  }
  if (step != Step::Nothing) last_pump_ = now;
  return step;
}

void PacedWork::report(const std::string& text, int done) {
  switch (pacer_.at_report(WorkPacer::Clock::now())) {
    case WorkPacer::Step::Nothing: return;
    case WorkPacer::Step::Pump: break;
    case WorkPacer::Step::OpenDialog: open_dialog(text, done); break;
    case WorkPacer::Step::Show: show_report(text, done); break;
  }
  pump();
}

}  // namespace sembrix::toolkit
