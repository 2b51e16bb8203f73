#include "panelcfg/format/shown_text.h"

#include <gtest/gtest.h>

#include "panelcfg/format/text_encodings.h"
#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {
namespace {

TEST(ShownName, EscapesWhatDoesNotPrintAndKeepsTheRest) {
  const std::string backslash = platform::kPathSeparator == '\\' ? "\\" : "\\\\";
  const struct {
    const char* what;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"plain", "aircraft/Delta 172/panel", "aircraft/Delta 172/panel"},
      {"UTF-8 kept", "aircraft/\xC3\x89lan/\xE2\x82\xAC/\xF0\x9F\x9B\xA9",
       "aircraft/\xC3\x89lan/\xE2\x82\xAC/\xF0\x9F\x9B\xA9"},
      {"a line end that would forge a list entry", "p1\n# aircraft/p2", "p1\\n# aircraft/p2"},
      {"the controls with letters", std::string("\a\b\t\n\v\f\r", 7), "\\a\\b\\t\\n\\v\\f\\r"},
      {"ESC, NUL, DEL", std::string("\x1b]0;title\x07x\0y\x7f", 14), "\\033]0;title\\ax\\000y\\177"},
      {"C1 controls as UTF-8",
       "a\xC2\x9B"
       "2Jb\xC2\x85",
       "a\\302\\2332Jb\\302\\205"},
      {"U+00A0 prints",
       "a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b"},
      {"Windows-1252 bytes", "C\xE2mera \xFF", "C\\342mera \\377"},
      {"a sequence cut short at the end", "ab\xE2\x82", "ab\\342\\202"},
      {"a lone continuation byte", "\x80x", "\\200x"},
      {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", "\\300\\257\\355\\240\\200"},
      {"a backslash", "a\\n", "a" + backslash + "n"},
      // Each would show the name in another order ("rlo" + U+202E + "gpj.exe"
      // reads as "rloexe.jpg").
      {"right-to-left override", "rlo\xE2\x80\xAEgpj.exe", "rlo\\342\\200\\256gpj.exe"},
      {"the other embeddings and overrides", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
       "\\342\\200\\252\\342\\200\\253\\342\\200\\254\\342\\200\\255"},
      {"the isolates",
       "\xE2\x81\xA6"
       "a\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
       "\\342\\201\\246a\\342\\201\\247\\342\\201\\250\\342\\201\\251"},
      {"the marks", "\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\342\\200\\216\\342\\200\\217\\330\\234"},
      {"their neighbours print", "\xE2\x80\x94\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
       "\xE2\x80\x94\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shown = shown_name(c.bytes);
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(is_utf8(shown));
    for (const char ch : shown) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F);
  }
}

// The window's messages show a backslash as the window's list does, once,
// and escape all else as the command line does.
TEST(ShownInWindow, KeepsBackslashesSingleAndEscapesTheRest) {
  const struct {
    std::string bytes, shown;
  } cases[] = {
      {"no panel file at gone\\panel", "no panel file at gone\\panel"},
      {"\\\\server\\share\\", "\\\\server\\share\\"},
      {"a\nb\\c\x1b", "a\\nb\\c\\033"},
      {"\xff\\\xC3\xA9", "\\377\\\xC3\xA9"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_in_window(c.bytes), c.shown) << c.bytes;
}

}  // namespace
}  // namespace sembrix::panelcfg
