// The program entry: the application object, the one main window, and the
// event loop until the window is closed. The one argument the program reads
// is the host's main folder to work in; its help and its version are
// answered before any window is made, so they need no display; without
// one, the window program says so in one line and ends with status 1.
#include <optional>
#include <string>
#include <vector>

#include "app/sembrix_icon.h"
#include "app/start_request.h"
#include "app/tform1.h"
#include "platform/editor/editor_launcher.h"
#include "platform/fs/file_system.h"
#include "platform/process/arguments.h"
#include "platform/process/program_text.h"
#include "platform/toolkit/toolkit.h"

int main(int argc, char** argv) {
  using namespace sembrix;
  platform::fail_writes_past_file_size_limit();
  const app::StartRequest start = app::parse_start(platform::program_arguments(argc, argv));
  switch (start.kind) {
    case app::StartRequest::Kind::Help: platform::show_program_text("Sembrix", app::help_text()); return app::kExitDone;
    case app::StartRequest::Kind::Version:
      platform::show_program_text("Sembrix", app::version_text());
      return app::kExitDone;
    case app::StartRequest::Kind::Error:
      platform::show_program_text("Sembrix", "sembrix: " + start.error + "\n\n" + app::help_text());
      return app::kExitUsage;
    case app::StartRequest::Kind::Window: break;
  }
  auto application = toolkit::create_application(
      argv[0], "sembrix: no display; sembrix-cli does the same from a terminal, or run it under xvfb-run");
  application->set_icon(app::kMainIcon);
  app::TForm1 form(*application, platform::native_file_system(), platform::native_editor_launcher(), start.host_folder);
  application->run(form.form());
  return 0;
}
