// Text that comes from the disk or the user (a folder's name, a reason that
// names a file) as it is printed for a person or a program that reads lines:
// nothing in it can end a line, move the cursor or reach the terminal as a
// command. The command line's output and messages and the window's messages
// print names through it alone.
#pragma once

#include <string>
#include <string_view>

namespace sembrix::panelcfg {

// The bytes with every character that does not print written as a
// backslash escape, as `ls -b` writes names: \a \b \t \n \v \f \r by their
// letters, any other control character (C0, DEL, and the C1 controls
// U+0080-U+009F) and every byte that is not part of valid UTF-8 as a
// backslash and three octal digits per byte (\033, \377, \302\233), and so
// are the bidirectional controls (U+200E, U+200F, U+061C, U+202A to U+202E,
// U+2066 to U+2069: \342\200\256), which would show a name in another order. A
// backslash is doubled, so that the escapes read back unambiguously, except
// where it is the path separator (Windows, whose names never hold a control
// character). Valid UTF-8 that prints stays as it is, so the result is
// always valid UTF-8 without a control character.
std::string shown_name(std::string_view bytes);

// A name as the window's messages show it: as shown_name, but with each
// backslash kept single, as the window's list shows it, so that a message
// names a folder or an alias as the list beside it does
// ("no panel file at gone\panel" on every system).
std::string shown_in_window(std::string_view bytes);

}  // namespace sembrix::panelcfg
