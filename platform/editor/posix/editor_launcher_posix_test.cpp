#include "platform/editor/posix/editor_launcher_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/temp_dir.h"

namespace sembrix::platform {
namespace {

using sembrix::testing::TempDir;

// A folder of fake programs, each an executable script unless said otherwise.
struct FakeBin {
  TempDir dir;
  void program(const std::string& name, mode_t mode = 0755) const {
    dir.write(name, "#!/bin/sh\nexit 0\n");
    ::chmod(dir.at(name).c_str(), mode);
  }
};

TEST(EditorCommand, FirstKnownEditorOnTheSearchPathElseTheOpener) {
  struct Case {
    const char* what;
    std::vector<std::string> first_folder, second_folder;
    std::string path;
    // indexes: 0 = program in the first folder, 1 = in the second; name
    int folder;
    std::string program;  // empty: nothing is started
  };
  const Case cases[] = {
      {"the list's order wins over the folders' order", {"kate"}, {"gedit"}, "a b.cfg", 1, "gedit"},
      {"an earlier folder wins for the same editor", {"kate"}, {"kate"}, "x", 0, "kate"},
      {"an empty document starts the editor bare", {"mousepad"}, {}, "", 0, "mousepad"},
      {"without editors the opener opens a file", {"xdg-open"}, {}, "aircraft/a/panel.cfg", 0, "xdg-open"},
      {"without editors an empty document is not opened", {"xdg-open"}, {}, "", 0, ""},
      {"nothing at all", {}, {}, "tivak.cfg", 0, ""},
  };
  for (const Case& c : cases) {
    FakeBin first, second;
    for (const auto& name : c.first_folder) first.program(name);
    for (const auto& name : c.second_folder) second.program(name);
    const auto command = editor_command(first.dir.path() + "::" + second.dir.path(), c.path);
    if (c.program.empty()) {
      EXPECT_TRUE(command.empty()) << c.what;
      continue;
    }
    std::vector<std::string> expected = {(c.folder == 0 ? first : second).dir.at(c.program)};
    if (!c.path.empty()) expected.push_back(c.path);
    EXPECT_EQ(command, expected) << c.what;
  }
}

TEST(EditorCommand, TheUsersOwnEditorFirstWithItsWords) {
  FakeBin bin;
  for (const char* name : {"gedit", "myedit", "other"}) bin.program(name);
  bin.program("not-runnable", 0644);
  struct Case {
    const char* what;
    std::vector<std::string> chosen;    // $VISUAL, $EDITOR
    std::vector<std::string> expected;  // before the path
  };
  const Case cases[] = {
      {"none chosen", {"", ""}, {bin.dir.at("gedit")}},
      {"$VISUAL with its words", {"  myedit --new-window\t-x ", "other"}, {bin.dir.at("myedit"), "--new-window", "-x"}},
      {"$EDITOR where $VISUAL is unset", {"", "other"}, {bin.dir.at("other")}},
      {"$EDITOR where $VISUAL names nothing that runs", {"not-runnable", "other"}, {bin.dir.at("other")}},
      {"a path", {bin.dir.at("myedit"), ""}, {bin.dir.at("myedit")}},
      {"a path that does not run", {bin.dir.at("not-runnable"), ""}, {bin.dir.at("gedit")}},
      {"a name not found", {"no-such-editor", "also-missing"}, {bin.dir.at("gedit")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> expected = c.expected;
    expected.push_back("a b.cfg");
    EXPECT_EQ(editor_command(bin.dir.path(), "a b.cfg", c.chosen), expected);
    EXPECT_EQ(editor_command(bin.dir.path(), "", c.chosen), c.expected);
  }
}

TEST(KnownEditors, NamesEverythingLookedForInOrder) {
  const std::vector<std::string>& editors = known_editors();
  ASSERT_GE(editors.size(), 4u);
  EXPECT_EQ(editors[0], "$VISUAL");
  EXPECT_EQ(editors[1], "$EDITOR");
  EXPECT_EQ(editors[2], "gedit");
  EXPECT_EQ(editors.back(), "xdg-open");
}

TEST(EditorCommand, PassesOverFilesThatCannotRun) {
  FakeBin bin;
  bin.program("gedit", 0644);   // not executable
  bin.dir.make_folder("kate");  // a folder
  bin.program("geany");
  EXPECT_EQ(editor_command(bin.dir.path(), "p"), (std::vector<std::string>{bin.dir.at("geany"), "p"}));
}

TEST(StartDetached, PassesThePathWholeAsOneArgumentWithoutAShell) {
  TempDir dir;
  const std::string out = dir.at("args.txt");
  ::setenv("SEMBRIX_TEST_ARGS", out.c_str(), 1);
  dir.write("bin/gedit", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$SEMBRIX_TEST_ARGS\"\n");
  ::chmod(dir.at("bin/gedit").c_str(), 0755);
  // Blanks, quotes, ";" and "$(...)" stay inside the one argument, and the
  // whole path of more than 255 characters arrives.
  const std::string path =
      dir.at("a b 'q' \"d\"; $(touch pwned)/" + std::string(200, 'x') + "/" + std::string(100, 'y') + ".cfg");
  ASSERT_GT(path.size(), 300u);

  const auto command = editor_command(dir.at("bin"), path);
  ASSERT_EQ(command.size(), 2u);
  EXPECT_TRUE(start_detached(command));

  // The editor runs on its own; wait for it to leave its trace.
  const std::string expected = "1\n" + path + "\n";
  std::string written;
  for (int i = 0; i < 500 && written != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (dir.exists("args.txt")) written = dir.read("args.txt");
  }
  EXPECT_EQ(written, expected);
  EXPECT_NE(::access("pwned", F_OK), 0);
}

TEST(StartDetached, TellsWhenTheProgramCannotRun) {
  FakeBin bin;
  bin.dir.write("broken", "#!/no/such/interpreter\n");  // exec fails: no interpreter
  ::chmod(bin.dir.at("broken").c_str(), 0755);
  EXPECT_FALSE(start_detached({bin.dir.at("broken"), "x"}));
  EXPECT_FALSE(start_detached({bin.dir.at("missing")}));
  EXPECT_FALSE(start_detached({}));
  EXPECT_TRUE(start_detached({"/bin/true"}));
}

}  // namespace
}  // namespace sembrix::platform
