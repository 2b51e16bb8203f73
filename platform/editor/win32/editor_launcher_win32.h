// How the Windows launcher hands a path to Notepad.
#pragma once

#include <string>

namespace sembrix::platform {

// The program's command-line parameters for one argument: the whole text in
// double quotes, with each quote and the backslashes before it (or before the
// closing quote) escaped, so that the program reads it back as one argument
// however many blanks and quotes it holds. An empty text gives no
// parameters at all.
std::wstring quoted_argument(const std::wstring& argument);

}  // namespace sembrix::platform
