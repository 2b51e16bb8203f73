// The program entry: the application object, the one main window, and the
// event loop until the window is closed.
#include "app/sembrix_icon.h"
#include "app/tform1.h"
#include "platform/editor/editor_launcher.h"
#include "platform/fs/file_system.h"
#include "platform/toolkit/toolkit.h"

int main(int, char** argv) {
  using namespace sembrix;
  auto application = toolkit::create_application(argv[0]);
  application->set_icon(app::kMainIcon);
  app::TForm1 form(*application, platform::native_file_system(), platform::native_editor_launcher());
  app::Form1 = &form;
  application->run(form.form());
  app::Form1 = nullptr;
  return 0;
}
