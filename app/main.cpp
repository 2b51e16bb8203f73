// The program entry: the application object, the one main window, and the
// event loop until the window is closed. The one argument the program reads
// is the host's main folder to work in.
#include <optional>
#include <string>
#include <vector>

#include "app/sembrix_icon.h"
#include "app/tform1.h"
#include "platform/editor/editor_launcher.h"
#include "platform/fs/file_system.h"
#include "platform/process/arguments.h"
#include "platform/toolkit/toolkit.h"

int main(int argc, char** argv) {
  using namespace sembrix;
  platform::fail_writes_past_file_size_limit();
  const std::vector<std::string> args = platform::program_arguments(argc, argv);
  std::optional<std::string> host_folder;
  if (!args.empty()) host_folder = args.front();
  auto application = toolkit::create_application(argv[0]);
  application->set_icon(app::kMainIcon);
  app::TForm1 form(*application, platform::native_file_system(), platform::native_editor_launcher(),
                   host_folder);
  application->run(form.form());
  return 0;
}
