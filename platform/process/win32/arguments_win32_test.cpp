#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "platform/process/arguments.h"
#include "tests/support/wine.h"

namespace sembrix::platform {
namespace {

// A standard handle put in place for the life of the object.
class StandardHandle {
 public:
  StandardHandle(DWORD which, HANDLE handle) : which_(which), saved_(GetStdHandle(which)) {
    SetStdHandle(which, handle);
  }
  ~StandardHandle() { SetStdHandle(which_, saved_); }
  StandardHandle(const StandardHandle&) = delete;
  StandardHandle& operator=(const StandardHandle&) = delete;

 private:
  DWORD which_;
  HANDLE saved_;
};

// A screen buffer of this process's console (made for the test where it has
// none), standing in for the console a user starts the program in.
class TestConsole {
 public:
  TestConsole() : allocated_(AllocConsole() != FALSE) {
    output_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
  }
  ~TestConsole() {
    if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
    if (allocated_) FreeConsole();
  }
  TestConsole(const TestConsole&) = delete;
  TestConsole& operator=(const TestConsole&) = delete;

  HANDLE output() const { return output_; }
  COORD cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output_, &info);
    return info.dwCursorPosition;
  }
  // The characters the console shows from `at` on.
  std::wstring shown(COORD at, DWORD count) const {
    std::wstring text(count, L'\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(output_, text.data(), count, at, &read);
    text.resize(read);
    return text;
  }

 private:
  bool allocated_;
  HANDLE output_ = INVALID_HANDLE_VALUE;
};

TEST(Utf8Console, AConsoleShowsTheCharactersOfTheUtf8Text) {
  // Wine's console without a display passes the text on to the terminal
  // and keeps no screen to read back: cli/console_test.sh looks there.
  if (sembrix::testing::running_under_wine()) GTEST_SKIP() << "no console screen to read under Wine";
  TestConsole console;
  if (console.output() == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console to be had";
  // A code page in which the UTF-8 bytes of "é" are two other characters.
  const UINT code_page = GetConsoleOutputCP();
  SetConsoleOutputCP(1252);
  const COORD start = console.cursor();
  {
    const StandardHandle out(STD_OUTPUT_HANDLE, console.output());
    const Utf8Console utf8;
    std::cout << "Caf\xC3\xA9 \xC3\xB1" << std::flush;
    // A character split between two writes.
    std::cout << "-\xC3" << std::flush;
    std::cout << "\xA9-" << std::flush;
  }
  EXPECT_EQ(console.shown(start, 9), L"Caf\u00E9 \u00F1-\u00E9-");
  SetConsoleOutputCP(code_page);
}

TEST(Utf8Console, AStreamThatGoesToAPipeIsLeftAsItIs) {
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  std::streambuf* const before = std::cout.rdbuf();
  {
    const StandardHandle out(STD_OUTPUT_HANDLE, write_end);
    const Utf8Console utf8;
    EXPECT_EQ(std::cout.rdbuf(), before);
  }
  EXPECT_EQ(std::cout.rdbuf(), before);
  CloseHandle(read_end);
  CloseHandle(write_end);
}

}  // namespace
}  // namespace sembrix::platform
