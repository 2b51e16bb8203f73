// A file system for tests: passes every call to another file system, counts
// the calls of each kind, and fails the one chosen call (or every call of a
// kind) with a chosen error code, so that each failure can be shown harmless.
// Every call it does not count (describe, is_not_found, hold_outlives_file)
// goes on as FileSystemWrapper passes it; how many calls it takes at once is
// the test's choice (FaultCalls).
#pragma once

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>

#include "platform/fs/file_system.h"

namespace sembrix::platform {

enum class FsOp : std::size_t {
  List,
  Open,
  Create,
  Read,
  Write,
  Close,
  Remove,
  Move,
  LinkOrCopy,
  Replace,
  FlushFolder,
  Lock,
  MayWrite,
  OpenFolder,
  Count
};
const char* fs_op_name(FsOp op);

// How a FaultFileSystem takes its calls.
enum class FaultCalls {
  // From one thread, one at a time (calls_at_once 1): the nth call of a kind
  // is the same call in every run, as a test that fails one chosen call or
  // acts at one needs. Scans and runs through it work on the calling thread
  // alone.
  OneAtATime,
  // As many at once as its target takes (its calls_at_once): for faults
  // that hit every call of a kind (nth 0), where the order does not matter,
  // so that scans and runs go on their workers as they do on the target.
  // before() is then called from those threads.
  AsTarget,
};

class FaultFileSystem : public FileSystemWrapper {
 public:
  explicit FaultFileSystem(FileSystem& inner, FaultCalls calls = FaultCalls::OneAtATime)
      : FileSystemWrapper(inner), calls_(calls) {}

  // Fails the nth call of `op` from now on (1 is the next), or with nth 0
  // every call. A failing write writes nothing; a failing close still
  // releases the file. Replaces any fault set before for the same kind.
  // Set between runs, never while calls are made.
  void fail(FsOp op, int nth, ErrorCode code = EIO);
  void clear_faults();
  // Calls made of each kind since construction or the last reset.
  int calls(FsOp op) const { return counts_[static_cast<std::size_t>(op)]; }
  void reset_counts();

  // A folder opened here counts and fails its calls as this file system
  // does the path calls of the same kind (opening a folder in it as
  // OpenFolder).
  ErrorCode open_folder(const std::string& path, std::unique_ptr<Folder>& folder) override;
  ErrorCode list_folder(const std::string& path, std::vector<FolderEntry>& entries) override;
  ErrorCode open_read(const std::string& path, std::unique_ptr<ReadFile>& file) override;
  ErrorCode open_settings(const std::string& path, std::unique_ptr<ReadFile>& file) override;
  ErrorCode create_new(const std::string& path, const FileIdentity* like, std::unique_ptr<WriteFile>& file) override;
  ErrorCode may_write(const std::string& path) override;
  ErrorCode remove(const std::string& path) override;
  ErrorCode move(const std::string& from, const std::string& to) override;
  ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, const std::string& to,
                         FileIdentity& made) override;
  ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                    const FileIdentity& to_was) override;
  ErrorCode flush_folder(const std::string& path) override;
  ErrorCode lock(const std::string& path, std::chrono::milliseconds wait, std::unique_ptr<FileLock>& held) override;
  unsigned calls_at_once() const override {
    return calls_ == FaultCalls::AsTarget ? FileSystemWrapper::calls_at_once() : 1;
  }

  // Counts the call and returns the fault's code when this call must fail.
  ErrorCode hit(FsOp op);
  // Called first by every call, of a path or of a folder opened here: a
  // test's hook to act at the instant of a chosen kind of call.
  virtual void before(FsOp) {}

 private:
  struct Fault {
    int nth = -1;  // -1: none; 0: every call; n: the nth call after `base`
    int base = 0;
    ErrorCode code = 0;
  };
  FaultCalls calls_;
  std::array<std::atomic<int>, static_cast<std::size_t>(FsOp::Count)> counts_{};
  std::array<Fault, static_cast<std::size_t>(FsOp::Count)> faults_{};
};

}  // namespace sembrix::platform
