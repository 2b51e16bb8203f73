// How the Windows launcher hands a path to Notepad.
#pragma once

#include <memory>
#include <string>

#include "platform/editor/editor_launcher.h"

namespace sembrix::platform {

// The program's command-line parameters for one argument: the whole text in
// double quotes, with each quote and the backslashes before it (or before the
// closing quote) escaped, so that the program reads it back as one argument
// however many blanks and quotes it holds. An empty text gives no
// parameters at all.
std::wstring quoted_argument(const std::wstring& argument);

// The program the native launcher starts: found by the system's usual
// search for programs.
inline constexpr const wchar_t* kNotepad = L"notepad.exe";

// A launcher that starts `program` through the shell as the native one
// starts Notepad (tests give a stand-in).
std::unique_ptr<EditorLauncher> shell_editor_launcher(const std::wstring& program);

}  // namespace sembrix::platform
