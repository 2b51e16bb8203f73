/*
 * Runs the fault file system over the native one in temporary folders, and checks the counting,
 * the planned failures and what passes through unchanged. A table of calls, one per listed kind,
 * drives the first test through the same sequence of faults for each entry. The second test looks
 * at the files left behind by failed calls. The last puts a target with recognisable answers under
 * the wrappers, then counts calls from several threads at once.
 */
#include "platform/fs/testing/fault_file_system.h"
#include "platform/fs/testing/recording_file_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace sembrix::platform {
namespace {

using sembrix::testing::TempDir;

// The file at `path` as a handle on it shows it, around the fault file system.
FileIdentity identity_of(const std::string& path) {
  std::unique_ptr<ReadFile> file;
  FileIdentity id;
  EXPECT_EQ(native_file_system().open_read(path, file), 0);
  // The expectation above does not stop the function, as a fatal one needs a void return; without
  // this check a failed open would end in a null pointer call instead of a test failure.
  if (file) {
    EXPECT_EQ(file->identity(id), 0);
  }
  return id;
}

// One call of each kind, on fresh files named after `n` so that calls can
// be repeated; the setup goes around the fault file system, uncounted.
struct OpCase {
  // The kind whose count `call` raises by exactly one. Calls needed first, such as creating the
  // file to write to, go through `fs` too but raise other kinds, so they do not disturb the
  // numbers checked.
  FsOp op;
  std::function<ErrorCode(FaultFileSystem&, const TempDir&, const std::string& n)> call;
};

const std::vector<OpCase>& op_cases() {
  // Built once and shared. The lambdas keep no state; what differs between calls comes in through
  // `n`.
  static const std::vector<OpCase> cases{
      {FsOp::List,
       [](FaultFileSystem& fs, const TempDir& dir, const std::string&) {
         std::vector<FolderEntry> entries;
         return fs.list_folder(dir.path(), entries);
       }},
      {FsOp::Open,
       [](FaultFileSystem& fs, const TempDir& dir, const std::string& n) {
         dir.write(n, "x");
         std::unique_ptr<ReadFile> file;
         return fs.open_read(dir.at(n), file);
       }},
      {FsOp::Create,
       [](FaultFileSystem& fs, const TempDir& dir, const std::string& n) {
         std::unique_ptr<WriteFile> file;
         return fs.create_new(dir.at(n), nullptr, file);
       }},
      {FsOp::Read,
       [](FaultFileSystem& fs, const TempDir& dir, const std::string& n) {
         dir.write(n, "x");
         std::unique_ptr<ReadFile> file;
         // Raises Open, not Read, so the read below is the only call of its kind.
         EXPECT_EQ(fs.open_read(dir.at(n), file), 0);
         char buffer[8];
         std::size_t got = 0;
         return file->read(buffer, sizeof buffer, got);
       }},
      {FsOp::Write,
       [](FaultFileSystem& fs, const TempDir& dir, const std::string& n) {
         std::unique_ptr<WriteFile> file;
         EXPECT_EQ(fs.create_new(dir.at(n), nullptr, file), 0);
         return file->write("abc", 3);
       }},
      {FsOp::Close,
       [](FaultFileSystem& fs, const TempDir& dir, const std::string& n) {
         std::unique_ptr<WriteFile> file;
         EXPECT_EQ(fs.create_new(dir.at(n), nullptr, file), 0);
         // The file's first and only close. Cases that merely drop their handle add nothing to the
         // Close count, as the wrappers count close() calls and not destruction.
         return file->close();
       }},
      {FsOp::Remove,
       [](FaultFileSystem& fs, const TempDir& dir, const std::string& n) {
         dir.write(n, "x");
         return fs.remove(dir.at(n));
       }},
      {FsOp::Move,
       [](FaultFileSystem& fs, const TempDir& dir, const std::string& n) {
         dir.write(n, "x");
         return fs.move(dir.at(n), dir.at(n + ".moved"));
       }},
      {FsOp::LinkOrCopy,
       [](FaultFileSystem& fs, const TempDir& dir, const std::string& n) {
         dir.write(n, "x");
         FileIdentity made;
         return fs.link_or_copy(dir.at(n), identity_of(dir.at(n)), dir.at(n + ".linked"), made);
       }},
      {FsOp::Replace,
       [](FaultFileSystem& fs, const TempDir& dir, const std::string& n) {
         dir.write(n, "new");
         dir.write(n + ".old", "old");
         // Both identities are read around `fs`, so the Replace case makes no Open call through
         // it.
         return fs.replace(dir.at(n), identity_of(dir.at(n)), dir.at(n + ".old"), identity_of(dir.at(n + ".old")));
       }},
      {FsOp::Lock,
       [](FaultFileSystem& fs, const TempDir& dir, const std::string& n) {
         std::unique_ptr<FileLock> held;
         return fs.lock(dir.at(n), std::chrono::milliseconds(0), held);
       }},
      {FsOp::MayWrite,
       [](FaultFileSystem& fs, const TempDir& dir, const std::string& n) {
         dir.write(n, "x");
         return fs.may_write(dir.at(n));
       }},
  };
  return cases;
}

TEST(FaultFileSystem, FailsTheChosenCallOfEachKindAndCountsEveryCall) {
  for (const OpCase& c : op_cases()) {
    SCOPED_TRACE(fs_op_name(c.op));
    TempDir dir;
    FaultFileSystem fs(native_file_system());
    int name = 0;
    // Each call gets the next name, f0, f1 and so on, so that a call never meets the files of an
    // earlier one, whether that one failed or not.
    const auto call = [&] { return c.call(fs, dir, "f" + std::to_string(name++)); };

    EXPECT_EQ(call(), 0);  // counted before the fault: not part of `nth`
    // Set after 1 call, so base is 1: call 2 passes, call 3 is the second from now and fails, and
    // call 4 passes again because the fault hits once. The total of 4 includes the failed call.
    fs.fail(c.op, 2, ENOSPC);
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(call(), ENOSPC);
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(fs.calls(c.op), 4);

    // Calls 5 and 6 fail whatever their number. Clearing lets call 7 through without setting the
    // count back, hence the total of 7.
    fs.fail(c.op, 0, EIO);
    EXPECT_EQ(call(), EIO);
    EXPECT_EQ(call(), EIO);
    fs.clear_faults();
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(fs.calls(c.op), 7);

    // Planned at a count of 7 and still pending at the reset, which moves the base from 7 to 0
    // with the count. The new call 1 passes and call 2 fails.
    fs.fail(c.op, 2, EROFS);
    fs.reset_counts();
    EXPECT_EQ(fs.calls(c.op), 0);
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(call(), EROFS);
    EXPECT_EQ(fs.calls(c.op), 2);
  }
}

TEST(FaultFileSystem, AFailedCallLeavesTheFilesAlone) {
  TempDir dir;
  FaultFileSystem fs(native_file_system());
  dir.write("keep", "kept");
  fs.fail(FsOp::Remove, 0);
  fs.fail(FsOp::Move, 0);
  fs.fail(FsOp::Create, 0);
  EXPECT_EQ(fs.remove(dir.at("keep")), EIO);
  EXPECT_EQ(fs.move(dir.at("keep"), dir.at("moved")), EIO);
  std::unique_ptr<WriteFile> file;
  // "keep" already exists, so EIO rather than an error about the name shows that the fault came
  // before the target was asked.
  EXPECT_EQ(fs.create_new(dir.at("keep"), nullptr, file), EIO);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(dir.read("keep"), "kept");
  EXPECT_FALSE(dir.exists("moved"));

  fs.clear_faults();
  ASSERT_EQ(fs.create_new(dir.at("out"), nullptr, file), 0);
  ASSERT_EQ(file->write("a", 1), 0);
  // One write was made before, yet nth 1 means the next one: "b" fails and "c" goes through.
  fs.fail(FsOp::Write, 1);
  EXPECT_EQ(file->write("b", 1), EIO);
  ASSERT_EQ(file->write("c", 1), 0);
  // The fault is used up by the first close, so the second reaches the real file. Its bad handle
  // error proves that the failed close had closed it.
  fs.fail(FsOp::Close, 1);
  EXPECT_EQ(file->close(), EIO);
#if defined(_WIN32)
  EXPECT_EQ(file->close(), 6);  // ERROR_INVALID_HANDLE: the failed close released the file
#else
  EXPECT_EQ(file->close(), EBADF);  // the failed close released the file
#endif
  // "a" and "c" without "b": the failed write left no bytes and did not stop the later one.
  EXPECT_EQ(dir.read("out"), "ac");
}

// What a wrapper does not change goes on as its target answers it, how many
// calls may wait at once included, unless the wrapper says otherwise: the
// fault file system takes one call at a time unless the test lets it take
// as many as its target, and then counts every call from every thread.
TEST(FileSystemWrapper, PassesWhatItDoesNotChangeAndTheFaultFileSystemSaysHowManyCallsItTakes) {
  // Answers with values picked to be easy to tell apart, so that a matching result must have come
  // from here and not from a wrapper's own default.
  struct Target final : FileSystemWrapper {
    using FileSystemWrapper::FileSystemWrapper;
    unsigned calls_at_once() const override { return 7; }
    bool hold_outlives_file() const override { return true; }
    std::string describe(ErrorCode code) const override { return "code " + std::to_string(code); }
  };
  Target target(native_file_system());
  const FaultFileSystem one_at_a_time(target);
  const FaultFileSystem as_target(target, FaultCalls::AsTarget);
  const RecordingFileSystem recording(target);
  // OneAtATime is the default and hides the target's 7; the other two wrappers let it show.
  EXPECT_EQ(one_at_a_time.calls_at_once(), 1u);
  EXPECT_EQ(as_target.calls_at_once(), 7u);
  EXPECT_EQ(recording.calls_at_once(), 7u);
  for (const FileSystem* fs :
       {static_cast<const FileSystem*>(&one_at_a_time), static_cast<const FileSystem*>(&as_target),
        static_cast<const FileSystem*>(&recording)}) {
    EXPECT_TRUE(fs->hold_outlives_file());
    EXPECT_EQ(fs->describe(5), "code 5");
  }

  TempDir dir;
  FaultFileSystem counted(native_file_system(), FaultCalls::AsTarget);
  constexpr int kThreads = 8, kCalls = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) {
        std::vector<FolderEntry> entries;
        // The result is not checked, as this part is about the count. Each thread fills its own
        // `entries`; only `counted` and `dir` are shared.
        counted.list_folder(dir.path(), entries);
      }
    });
  }
  // All threads must be done before the count is read and before the objects they refer to go
  // away. 8 threads with 500 calls each must give 4000, which a lost increment would miss.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counted.calls(FsOp::List), kThreads * kCalls);
}

}  // namespace
}  // namespace sembrix::platform
