// sembrix-modify-bench: the window's Modify of every entry of a host's list,
// on Qt's offscreen platform, as a user makes it: the window starts in the
// host folder (its scan), every entry is selected, Modify is pressed (each
// entry's window goes in or out by its mark) and pressed again on every
// entry (each goes back). A message box that comes up is confirmed at once.
//
//   sembrix-modify-bench [--rounds N] HOST
//
// Prints one line per round: the entries, the seconds of the scan and of
// each Modify, and the microseconds per entry of the two Modifies together.
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/tform1.h"
#include "platform/editor/editor_launcher.h"
#include "platform/fs/file_system.h"
#include "platform/process/current_folder.h"
#include "platform/toolkit/qt/qt_toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int usage() {
  std::fputs("usage: sembrix-modify-bench [--rounds N] HOST\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  std::string host;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (!arg.empty() && arg[0] != '-' && host.empty()) {
      host = arg;
    } else {
      return usage();
    }
  }
  if (host.empty() || rounds < 1) return usage();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  if (sembrix::platform::set_current_folder(host) != 0) {
    std::fprintf(stderr, "sembrix-modify-bench: cannot enter %s\n", host.c_str());
    return 1;
  }

  // Every message box is confirmed as it comes up (the progress dialog
  // closes by itself).
  int boxes = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&boxes] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box->buttons().isEmpty()) return;
    ++boxes;
    box->buttons().front()->click();
  });
  answer.start(5);

  std::unique_ptr<sembrix::toolkit::Application> app = sembrix::qt::make_application();
  std::printf("%8s %10s %10s %10s %16s %6s\n", "entries", "scan s", "modify s", "back s", "us per entry", "boxes");
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point started = Clock::now();
    sembrix::app::TForm1 form(*app, sembrix::platform::native_file_system(),
                              sembrix::platform::native_editor_launcher());
    const double scan = seconds_since(started);
    auto* list = sembrix::qt::widget_of(form.form())->findChild<QListWidget*>("ListBox1");
    const int entries = list->count();
    double modify[2] = {0, 0};
    for (double& took : modify) {
      list->selectAll();
      const Clock::time_point pressed = Clock::now();
      form.modifybtnClick(*form.modifybtn);
      took = seconds_since(pressed);
    }
    std::printf("%8d %10.3f %10.3f %10.3f %16.1f %6d\n", entries, scan, modify[0], modify[1],
                entries > 0 ? (modify[0] + modify[1]) * 1e6 / (2.0 * entries) : 0.0, boxes);
    std::fflush(stdout);
  }
  return 0;
}
