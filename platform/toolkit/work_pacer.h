// When long work lets the user-interface events through and when its
// progress dialog opens. The work asks at each report; the backend does
// what the answer says.
#pragma once

#include <chrono>
#include <string>

#include "platform/toolkit/toolkit.h"

namespace sembrix::toolkit {

class WorkPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // The events are let through at most this often, so that the window
  // repaints and the dialog answers without slowing the work.
  static constexpr std::chrono::milliseconds kPumpInterval{20};

  enum class Step {
    Nothing,     // carry on with the work
    Pump,        // let the events through; no dialog yet
    OpenDialog,  // open the dialog with this report, then let the events through
    Show,        // show this report in the open dialog, then let the events through
  };

  // `delay`: how long the work runs before its dialog opens.
  WorkPacer(std::chrono::milliseconds delay, Clock::time_point start)
      : delay_(delay), start_(start), last_pump_(start) {}

  // What to do at a report given at `now`; every step but Nothing counts
  // as the events let through at `now`.
  Step at_report(Clock::time_point now);

 private:
  std::chrono::milliseconds delay_;
  Clock::time_point start_;
  Clock::time_point last_pump_;
  bool dialog_open_ = false;
};

// Long work whose reports a WorkPacer paces, from the moment the object is
// made. A backend's work says how its dialog opens, shows a report and how
// the events are let through.
class PacedWork : public Work {
 public:
  explicit PacedWork(std::chrono::milliseconds delay) : pacer_(delay, WorkPacer::Clock::now()) {}
  void report(const std::string& text, int done) final;

 protected:
  // Opens the progress dialog showing this first report.
  virtual void open_dialog(const std::string& text, int done) = 0;
  virtual void show_report(const std::string& text, int done) = 0;
  // Lets the queued events through, but not the main window's input.
  virtual void pump() = 0;

 private:
  WorkPacer pacer_;
};

}  // namespace sembrix::toolkit
