#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/fs/file_system.h"
#include "tests/support/file_attributes.h"
#include "tests/support/held_open.h"
#include "tests/support/temp_dir.h"

namespace sembrix::platform {
namespace {

using sembrix::testing::TempDir;
using namespace std::chrono_literals;

FileSystem& fs() { return native_file_system(); }

std::wstring wide(const std::string& utf8) {
  std::wstring text(utf8.size() + 1, L'\0');
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), static_cast<int>(text.size()));
  text.resize(size > 0 ? size - 1 : 0);
  if (text.size() >= MAX_PATH - 12) {
    for (wchar_t& c : text)
      if (c == L'/') c = L'\\';
    text = L"\\\\?\\" + text;  // the test's own paths are absolute
  }
  return text;
}

// Makes every folder on the way, with the system's own calls: the
// standard library stops at MAX_PATH here.
void make_folders(const std::string& path) {
  for (std::size_t cut = path.find_first_of("/\\", 3);; cut = path.find_first_of("/\\", cut + 1)) {
    const std::string folder = path.substr(0, cut);
    if (!::CreateDirectoryW(wide(folder).c_str(), nullptr)) {
      ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << folder;
    }
    if (cut == std::string::npos) break;
  }
}

void set_attributes(const std::string& path, DWORD attributes) {
  ASSERT_TRUE(::SetFileAttributesW(wide(path).c_str(), attributes)) << path;
}

void write(FileSystem& files, const std::string& path, const std::string& bytes) {
  std::unique_ptr<WriteFile> file;
  ASSERT_EQ(files.create_new(path, nullptr, file), 0) << path;
  ASSERT_EQ(file->write(bytes.data(), bytes.size()), 0);
  ASSERT_EQ(file->close(), 0);
}

std::string read(FileSystem& files, const std::string& path) {
  std::unique_ptr<ReadFile> file;
  if (files.open_read(path, file) != 0) return "<cannot open>";
  std::string bytes;
  char buffer[7];  // small, so reads are taken in pieces
  for (std::size_t got = 1; got != 0;) {
    if (file->read(buffer, sizeof buffer, got) != 0) return "<cannot read>";
    bytes.append(buffer, got);
  }
  EXPECT_EQ(file->close(), 0);
  return bytes;
}

std::map<std::string, EntryKind> listing(const std::string& folder) {
  std::vector<FolderEntry> entries;
  EXPECT_EQ(fs().list_folder(folder, entries), 0) << folder;
  std::map<std::string, EntryKind> kinds;
  for (const FolderEntry& entry : entries) kinds[entry.name] = entry.kind;
  return kinds;
}

using sembrix::testing::HeldOpen;

// The file at `path` as a handle on it shows it.
FileIdentity id(const std::string& path) {
  std::unique_ptr<ReadFile> file;
  FileIdentity identity;
  EXPECT_EQ(fs().open_read(path, file), 0) << path;
  if (file) {
    EXPECT_EQ(file->identity(identity), 0) << path;
  }
  return identity;
}

TEST(Win32FileSystem, ListsEntriesPassingOverHiddenAndSystemOnes) {
  TempDir dir;
  dir.write("panel.cfg", "x");
  dir.write("hidden/panel.cfg", "x");
  dir.write("system/panel.cfg", "x");
  dir.write("hidden.cfg", "x");
  dir.write("system.cfg", "x");
  dir.write("readonly.cfg", "x");
  dir.make_folder("sub");
  set_attributes(dir.at("hidden"), FILE_ATTRIBUTE_HIDDEN);
  set_attributes(dir.at("system"), FILE_ATTRIBUTE_SYSTEM);
  set_attributes(dir.at("hidden.cfg"), FILE_ATTRIBUTE_HIDDEN);
  set_attributes(dir.at("system.cfg"), FILE_ATTRIBUTE_SYSTEM);
  set_attributes(dir.at("readonly.cfg"), FILE_ATTRIBUTE_READONLY);

  const std::map<std::string, EntryKind> expected{
      {"panel.cfg", EntryKind::File}, {"readonly.cfg", EntryKind::File}, {"sub", EntryKind::Folder}};
  EXPECT_EQ(listing(dir.path()), expected);
  EXPECT_EQ(listing(dir.path() + "\\"), expected);  // a separator at the end changes nothing
  EXPECT_TRUE(listing(dir.at("sub")).empty());

  std::vector<FolderEntry> entries;
  const ErrorCode missing = fs().list_folder(dir.at("missing"), entries);
  EXPECT_TRUE(fs().is_not_found(missing)) << missing;
  EXPECT_TRUE(entries.empty());
}

TEST(Win32FileSystem, FolderNamesOutsideTheCodePageWork) {
  TempDir dir;
  // Greek, Japanese and an accented Latin letter: no single ANSI code page
  // holds all three.
  const std::string folder =
      "\xCE\xB1\xCE\xB5\xCF\x81\xCE\xBF\xCF\x83\xCE\xBA\xCE\xAC\xCF\x86\xCE\xBF\xCF\x82 "
      "\xE9\xA3\x9B\xE8\xA1\x8C\xE6\xA9\x9F \x43\x61\x66\xC3\xA9";
  dir.make_folder(folder);
  EXPECT_EQ(listing(dir.path()), (std::map<std::string, EntryKind>{{folder, EntryKind::Folder}}));
  const std::string path = dir.at(folder) + "\\panel.cfg";
  write(fs(), path, "[Window Titles]\r\n");
  EXPECT_EQ(read(fs(), path), "[Window Titles]\r\n");
  EXPECT_EQ(dir.read(folder + "/panel.cfg"), "[Window Titles]\r\n");  // the same file, seen from outside
}

TEST(Win32FileSystem, PathsLongerThanMaxPathWork) {
  TempDir dir;
  std::string relative = "aircraft";
  while (relative.size() < 400) relative += "/a-rather-long-folder-name";
  const std::string folder = dir.at(relative);
  make_folders(folder);
  ASSERT_GT(folder.size(), 400u);
  const std::string panel = folder + "/panel.cfg", staging = folder + "/staging";

  write(fs(), panel, "old");
  write(fs(), staging, "new");
  EXPECT_EQ(listing(folder).size(), 2u);
  FileIdentity made;
  ASSERT_EQ(fs().link_or_copy(staging, id(staging), folder + "/copy", made), 0);
  ASSERT_EQ(fs().replace(staging, id(staging), panel, id(panel)), 0);
  EXPECT_EQ(read(fs(), panel), "new");
  ASSERT_EQ(fs().move(folder + "/copy", folder + "/moved"), 0);
  EXPECT_EQ(fs().remove(folder + "/moved"), 0);
  EXPECT_EQ(listing(folder), (std::map<std::string, EntryKind>{{"panel.cfg", EntryKind::File}}));
  std::unique_ptr<FileLock> held;
  EXPECT_EQ(fs().lock(folder + "/tivak.tmp", 0ms, held), 0);
}

TEST(Win32FileSystem, NamesMatchWithoutRegardToCase) {
  TempDir dir;
  dir.write("aircraft/a/PANEL.CFG", "content");
  EXPECT_EQ(read(fs(), dir.at("aircraft/a/panel.cfg")), "content");
  EXPECT_EQ(read(fs(), dir.at("AIRCRAFT/A/Panel.Cfg")), "content");
  // The listing keeps the name as stored.
  EXPECT_EQ(listing(dir.at("aircraft/a")), (std::map<std::string, EntryKind>{{"PANEL.CFG", EntryKind::File}}));
}

TEST(Win32FileSystem, ReplacePutsTheNewFileInPlace) {
  TempDir dir;
  dir.write("panel.cfg", "old");
  dir.write("new", "new");
  ASSERT_EQ(fs().replace(dir.at("new"), id(dir.at("new")), dir.at("panel.cfg"), id(dir.at("panel.cfg"))), 0);
  EXPECT_EQ(dir.read("panel.cfg"), "new");
  EXPECT_FALSE(dir.exists("new"));
  // A move never replaces; a replace needs a target.
  dir.write("other", "other");
  EXPECT_NE(fs().move(dir.at("other"), dir.at("panel.cfg")), 0);
  FileIdentity made;
  EXPECT_NE(fs().link_or_copy(dir.at("other"), id(dir.at("other")), dir.at("panel.cfg"), made), 0);
  EXPECT_TRUE(fs().is_not_found(fs().replace(dir.at("other"), id(dir.at("other")), dir.at("missing"), {})));
  EXPECT_EQ(dir.read("panel.cfg"), "new");
  EXPECT_EQ(dir.read("other"), "other");
}

TEST(Win32FileSystem, AReadOnlyFileIsNeitherReplacedNorRemoved) {
  TempDir dir;
  dir.write("panel.cfg", "old");
  dir.write("new", "new");
  sembrix::testing::set_read_only(dir.at("panel.cfg"));
  const ErrorCode replaced =
      fs().replace(dir.at("new"), id(dir.at("new")), dir.at("panel.cfg"), id(dir.at("panel.cfg")));
  EXPECT_EQ(replaced, ERROR_ACCESS_DENIED);
  EXPECT_EQ(fs().may_write(dir.at("panel.cfg")), kReadOnly);
  EXPECT_EQ(fs().remove(dir.at("panel.cfg")), ERROR_ACCESS_DENIED);
  EXPECT_EQ(dir.read("panel.cfg"), "old");
  EXPECT_EQ(dir.read("new"), "new");
  EXPECT_EQ(fs().describe(replaced).find("error "), std::string::npos) << fs().describe(replaced);
  sembrix::testing::set_read_only(dir.at("panel.cfg"), false);
}

TEST(Win32FileSystem, AFileHeldByAnotherProgramIsLeftAsItWas) {
  TempDir dir;
  dir.write("panel.cfg", "old");
  dir.write("new", "new");
  const FileIdentity read_as = id(dir.at("panel.cfg"));
  const HeldOpen host(dir.at("panel.cfg"));
  ASSERT_TRUE(host.held());
  const ErrorCode replaced = fs().replace(dir.at("new"), id(dir.at("new")), dir.at("panel.cfg"), read_as);
  EXPECT_NE(replaced, 0);
  EXPECT_FALSE(fs().describe(replaced).empty());
  EXPECT_NE(fs().remove(dir.at("panel.cfg")), 0);
  EXPECT_EQ(dir.read("panel.cfg"), "old");
  EXPECT_EQ(dir.read("new"), "new");
}

TEST(Win32FileSystem, ReasonsAreTheSystemsOwnText) {
  TempDir dir;
  std::unique_ptr<ReadFile> file;
  const ErrorCode missing = fs().open_read(dir.at("missing.cfg"), file);
  EXPECT_EQ(missing, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(fs().is_not_found(missing));
  EXPECT_TRUE(fs().is_not_found(fs().open_read(dir.at("no/such/panel.cfg"), file)));
  const std::string text = fs().describe(missing);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(fs().describe(ERROR_ACCESS_DENIED), text);
}

TEST(Win32FileSystem, LockExcludesAnotherHolderUntilReleased) {
  TempDir dir;
  const std::string temp = dir.at("tivak.tmp");
  std::unique_ptr<FileLock> first, second;
  ASSERT_EQ(fs().lock(temp, 0ms, first), 0);
  EXPECT_NE(fs().lock(temp, 30ms, second), 0);
  EXPECT_EQ(second, nullptr);
  // The holder writes the file through its own handles meanwhile.
  write(fs(), temp, "content");
  EXPECT_EQ(read(fs(), temp), "content");
  first.reset();
  EXPECT_EQ(fs().lock(temp, 0ms, second), 0);
}

// Another process of this program that takes the lock on `temp`, creates
// `ready`, holds the lock for `hold_ms` and then ends. Given `panel`, it
// first does what a rewrite does at its end: links `temp` as `panel` and
// deletes the name `temp`, while still holding the lock; it then gives the
// lock back and takes it again, waiting up to 3 s, for 200 ms.
class LockHolderProcess {
 public:
  LockHolderProcess(const std::string& temp, const std::string& ready, int hold_ms, const std::string& panel = "") {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" --hold-lock \"" + wide(temp) + L"\" \"" + wide(ready) +
                        L"\" " + std::to_wstring(hold_ms);
    if (!panel.empty()) line += L" \"" + wide(panel) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ =
        ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_) != 0;
    if (!started_) start_error_ = ::GetLastError();
  }
  ~LockHolderProcess() { wait(); }
  bool started() const { return started_; }
  DWORD start_error() const { return start_error_; }
  // The exit code, once the process has ended.
  DWORD wait() {
    if (!started_) return 1;
    ::WaitForSingleObject(process_.hProcess, 20000);
    DWORD code = 1;
    ::GetExitCodeProcess(process_.hProcess, &code);
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
    started_ = false;
    return code;
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
  DWORD start_error_ = 0;
};

TEST(Win32FileSystem, LockExcludesAnotherProcessAndIsTakenOnceItEnds) {
  TempDir dir;
  const std::string temp = dir.at("tivak.tmp"), ready = dir.at("ready");
  LockHolderProcess other(temp, ready, 500);
  ASSERT_TRUE(other.started()) << "the other process could not be started: error " << other.start_error();
  for (int i = 0; i < 1000 && !dir.exists("ready"); ++i) ::Sleep(10);
  ASSERT_TRUE(dir.exists("ready")) << "the other process never took the lock";

  std::unique_ptr<FileLock> held;
  EXPECT_NE(fs().lock(temp, 0ms, held), 0);
  EXPECT_EQ(held, nullptr);
  // Waiting long enough, the lock is taken as soon as the other lets go.
  EXPECT_EQ(fs().lock(temp, 10000ms, held), 0);
  EXPECT_NE(held, nullptr);
  EXPECT_EQ(other.wait(), 0u);
}

TEST(Win32FileSystem, LockIsTakenOnceTheHolderHasMadeTheFileAPanelFile) {
  // The holder's last steps: the temporary file becomes the panel file, its
  // own name is deleted, the lock is given back; then it comes back for the
  // next file. A waiter that kept its handle on the old file the whole time
  // must not keep either of them waiting in vain: both get their turn.
  TempDir dir;
  const std::string temp = dir.at("tivak.tmp"), ready = dir.at("ready");
  write(fs(), temp, "new content");
  LockHolderProcess other(temp, ready, 300, dir.at("panel.cfg"));
  ASSERT_TRUE(other.started()) << "the other process could not be started: error " << other.start_error();
  for (int i = 0; i < 1000 && !dir.exists("ready"); ++i) ::Sleep(10);
  ASSERT_TRUE(dir.exists("ready")) << "the other process never took the lock";

  std::unique_ptr<FileLock> held;
  ASSERT_EQ(fs().lock(temp, 3000ms, held), 0);
  write(fs(), temp, "the next rewrite");
  held.reset();
  EXPECT_EQ(other.wait(), 0u);
  EXPECT_EQ(dir.read("panel.cfg"), "new content");
}

TEST(Win32FileSystem, LockFollowsThePathWhenTheHolderRemovesIt) {
  TempDir dir;
  const std::string temp = dir.at("tivak.tmp");
  std::unique_ptr<FileLock> first, second;
  ASSERT_EQ(fs().lock(temp, 0ms, first), 0);
  ASSERT_EQ(fs().remove(temp), 0);  // given up, while still open
  first.reset();
  ASSERT_EQ(fs().lock(temp, 1000ms, second), 0);
  EXPECT_TRUE(dir.exists("tivak.tmp"));
}

TEST(Win32FileSystem, LockNeverHoldsAFileSharedWithAnotherName) {
  // A run stopped between linking the temporary file beside the panel file
  // and removing it leaves both names on one file: the lock drops its name
  // rather than let the next rewrite empty the panel file through it.
  TempDir dir;
  dir.write("panel.cfg", "content");
  FileIdentity made;
  ASSERT_EQ(fs().link_or_copy(dir.at("panel.cfg"), id(dir.at("panel.cfg")), dir.at("tivak.tmp"), made), 0);
  std::unique_ptr<FileLock> held;
  ASSERT_EQ(fs().lock(dir.at("tivak.tmp"), 0ms, held), 0);
  write(fs(), dir.at("tivak.tmp"), "");
  EXPECT_EQ(dir.read("panel.cfg"), "content");
}

// A file planted at the temporary file's name that shares its content with
// a file elsewhere (a second hard link) is never written through: the new
// file is one of its own. A plain leftover is emptied and used.
TEST(Win32FileSystem, CreateNewNeverWritesThroughAPlantedFile) {
  TempDir dir;
  dir.write("victim.cfg", "outside");
  FileIdentity made;
  ASSERT_EQ(fs().link_or_copy(dir.at("victim.cfg"), id(dir.at("victim.cfg")), dir.at("tivak.tmp"), made), 0);
  write(fs(), dir.at("tivak.tmp"), "ours");
  EXPECT_EQ(dir.read("victim.cfg"), "outside");
  EXPECT_EQ(dir.read("tivak.tmp"), "ours");
  EXPECT_EQ(id(dir.at("tivak.tmp")).links, 1u);

  dir.write("leftover", "a long leftover");
  write(fs(), dir.at("leftover"), "new");
  EXPECT_EQ(dir.read("leftover"), "new");

  dir.make_folder("folder");
  std::unique_ptr<WriteFile> file;
  EXPECT_NE(fs().create_new(dir.at("folder"), nullptr, file), 0);
  EXPECT_EQ(file, nullptr);
}

// Right before the replace the target must still be the file read, as it
// was; the new file must be the one named. Else both stay as they are.
TEST(Win32FileSystem, ReplaceRefusesATargetChangedSinceItWasRead) {
  TempDir dir;
  dir.write("panel.cfg", "old");
  dir.write("new", "new");
  const FileIdentity read_as = id(dir.at("panel.cfg"));
  const FileIdentity fresh = id(dir.at("new"));
  dir.write("panel.cfg", "old, and a line appended");
  EXPECT_EQ(fs().replace(dir.at("new"), fresh, dir.at("panel.cfg"), read_as), kChangedByOther);
  EXPECT_EQ(dir.read("panel.cfg"), "old, and a line appended");
  EXPECT_EQ(dir.read("new"), "new");

  const FileIdentity now = id(dir.at("panel.cfg"));
  dir.write("planted", "planted");
  ASSERT_TRUE(::MoveFileExW(wide(dir.at("planted")).c_str(), wide(dir.at("new")).c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(fs().replace(dir.at("new"), fresh, dir.at("panel.cfg"), now), kChangedByOther);
  EXPECT_EQ(dir.read("panel.cfg"), "old, and a line appended");
  EXPECT_EQ(fs().describe(kChangedByOther), "changed by another program during the rewrite; left as it is");
}

// A device under a file's name is not read: it would never end.
TEST(Win32FileSystem, OnlyFilesOnDiskOpenForReading) {
  std::unique_ptr<ReadFile> file;
  EXPECT_EQ(fs().open_read("NUL", file), kNotRegularFile);
  EXPECT_EQ(file, nullptr);
}

}  // namespace
}  // namespace sembrix::platform

// The tests, or with --hold-lock TEMP READY MS [PANEL] the lock holder of the
// tests above.
int main(int argc, char** argv) {
  if ((argc == 5 || argc == 6) && std::string(argv[1]) == "--hold-lock") {
    using namespace sembrix::platform;
    FileSystem& files = native_file_system();
    std::unique_ptr<FileLock> held;
    if (files.lock(argv[2], std::chrono::milliseconds(0), held) != 0) return 2;
    std::unique_ptr<sembrix::platform::WriteFile> ready;
    if (files.create_new(argv[3], nullptr, ready) != 0 || ready->close() != 0) return 3;
    ::Sleep(static_cast<DWORD>(std::atoi(argv[4])));
    if (argc == 6) {
      FileIdentity temp, made;
      std::unique_ptr<sembrix::platform::ReadFile> opened;
      if (files.open_read(argv[2], opened) != 0 || opened->identity(temp) != 0) return 4;
      opened.reset();
      if (files.link_or_copy(argv[2], temp, argv[5], made) != 0 || files.remove(argv[2]) != 0) return 4;
      // Comes back for the next file, as a run with more files does.
      held.reset();
      if (files.lock(argv[2], std::chrono::milliseconds(3000), held) != 0) return 5;
      ::Sleep(200);
    }
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
