// Whether the tests run on Wine.
#pragma once

namespace sembrix::testing {

// True when the program runs on Wine, not on Windows itself: the few
// places where Wine is known to differ (a replaced file keeps its old letter
// case, read-only files can be opened for writing by root) check it.
bool running_under_wine();

}  // namespace sembrix::testing
