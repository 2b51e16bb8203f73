#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/editor/win32/editor_launcher_win32.h"

namespace sembrix::platform {
namespace {

// How a program reads its command line back: the system's own splitting.
std::vector<std::wstring> split(const std::wstring& parameters) {
  int count = 0;
  const std::wstring line = L"notepad.exe " + parameters;
  LPWSTR* parts = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> arguments(parts + 1, parts + count);
  LocalFree(parts);
  return arguments;
}

TEST(QuotedArgument, ReadsBackAsTheWholePath) {
  const std::wstring cases[] = {
      L"aircraft\\trainer\\panel.cfg",
      L"aircraft\\My Plane\\panel.cfg",
      L"C:\\Program Files\\Host\\tivak.cfg",
      L"with \"quotes\" inside",
      L"ends in a backslash\\",
      L"two backslashes before a quote\\\\\"x",
      L"tab\tand  two blanks",
      L"\x65e5\x672c\\panel.cfg",
      std::wstring(300, L'a') + L"\\panel.cfg",  // longer than 255: nothing is cut
  };
  for (const std::wstring& path : cases) {
    const std::vector<std::wstring> read = split(quoted_argument(path));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], path);
  }
}

TEST(QuotedArgument, AnEmptyPathGivesNoParameters) { EXPECT_EQ(quoted_argument(L""), L""); }

}  // namespace
}  // namespace sembrix::platform
