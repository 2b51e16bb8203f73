/*
 * Puts a count and a possible planned failure in front of another file system. The overridden
 * calls, apart from the identity() of a file, ask FaultFileSystem::hit() first and go on to the
 * wrapped object when it returns 0; close() goes on even when it does not. Folders and files that
 * open well are wrapped in turn and keep a reference to the same FaultFileSystem, so calls by path
 * and calls on a handle share one set of counts and faults. That FaultFileSystem must therefore
 * outlive the handles opened through it.
 */
#include "platform/fs/testing/fault_file_system.h"

namespace sembrix::platform {
namespace {

// Reads and closes are counted; identity() goes straight to the inner file, so asking for it never
// shifts which call is the nth.
class FaultReadFile final : public ReadFile {
 public:
  FaultReadFile(FaultFileSystem& faults, std::unique_ptr<ReadFile> inner) : faults_(faults), inner_(std::move(inner)) {}

  ErrorCode read(char* buffer, std::size_t capacity, std::size_t& got) override {
    // Cleared before the fault check, so that a read failed here reports no bytes instead of the
    // caller's old value.
    got = 0;
    if (const ErrorCode fault = faults_.hit(FsOp::Read); fault != 0) return fault;
    return inner_->read(buffer, capacity, got);
  }
  ErrorCode identity(FileIdentity& id) override { return inner_->identity(id); }
  ErrorCode close() override {
    // The inner close runs whatever hit() answers, so an injected failure does not leave the file
    // open. When both fail, the injected code is the one returned.
    const ErrorCode fault = faults_.hit(FsOp::Close);
    const ErrorCode closed = inner_->close();
    return fault != 0 ? fault : closed;
  }

 private:
  FaultFileSystem& faults_;
  std::unique_ptr<ReadFile> inner_;
};

// write(), write_blank() and fill_in() all count as FsOp::Write. After one call of each, in that
// order, the count is 3, and a fault set beforehand with nth 3 would have failed the fill_in().
class FaultWriteFile final : public WriteFile {
 public:
  FaultWriteFile(FaultFileSystem& faults, std::unique_ptr<WriteFile> inner)
      : faults_(faults), inner_(std::move(inner)) {}

  ErrorCode write(const char* data, std::size_t size) override {
    // Returning before the inner call is what makes a failed write leave the file's bytes as they
    // were.
    if (const ErrorCode fault = faults_.hit(FsOp::Write); fault != 0) return fault;
    return inner_->write(data, size);
  }
  ErrorCode write_blank(const char* data, std::size_t size, std::uint64_t& at) override {
    // On a fault `at` is not set, so a caller must look at the code before using it.
    if (const ErrorCode fault = faults_.hit(FsOp::Write); fault != 0) return fault;
    return inner_->write_blank(data, size, at);
  }
  ErrorCode fill_in(std::uint64_t at, const char* data, std::size_t size) override {
    if (const ErrorCode fault = faults_.hit(FsOp::Write); fault != 0) return fault;
    return inner_->fill_in(at, data, size);
  }
  ErrorCode identity(FileIdentity& id) override { return inner_->identity(id); }
  ErrorCode close() override {
    // Shares the Close count with files open for reading: closing a reader and then a writer makes
    // two calls of the same kind.
    const ErrorCode fault = faults_.hit(FsOp::Close);
    const ErrorCode closed = inner_->close();
    return fault != 0 ? fault : closed;
  }

 private:
  FaultFileSystem& faults_;
  std::unique_ptr<WriteFile> inner_;
};

// Covers calls by name within one open folder. FolderWrapper holds the inner folder and does the
// work; this class adds the hit() before it. It raises the counts that the path calls raise, so a
// test can plan a fault without knowing which of the two ways the code under test takes.
class FaultFolder final : public FolderWrapper {
 public:
  FaultFolder(FaultFileSystem& faults, std::unique_ptr<Folder> inner)
      : FolderWrapper(std::move(inner)), faults_(faults) {}

  ErrorCode list(std::vector<FolderEntry>& entries) override {
    // Emptied first, so that a failed listing cannot be taken for the entries of an earlier one.
    entries.clear();
    if (const ErrorCode fault = faults_.hit(FsOp::List); fault != 0) return fault;
    return FolderWrapper::list(entries);
  }
  ErrorCode open_folder(const std::string& name, Links links, std::unique_ptr<Folder>& folder) override {
    folder.reset();
    if (const ErrorCode fault = faults_.hit(FsOp::OpenFolder); fault != 0) return fault;
    // The inner folder lands in a local first, so the caller's pointer is set only on success and
    // then holds the wrapper, never the bare folder. Wrapping again here keeps folders at any
    // depth counted.
    std::unique_ptr<Folder> opened;
    const ErrorCode error = FolderWrapper::open_folder(name, links, opened);
    if (error == 0) folder = std::make_unique<FaultFolder>(faults_, std::move(opened));
    return error;
  }
  ErrorCode open_read(const std::string& name, Links links, std::unique_ptr<ReadFile>& file) override {
    file.reset();
    if (const ErrorCode fault = faults_.hit(FsOp::Open); fault != 0) return fault;
    std::unique_ptr<ReadFile> opened;
    const ErrorCode error = FolderWrapper::open_read(name, links, opened);
    // Wrapped so that later reads and the close are counted too, not just the opening.
    if (error == 0) file = std::make_unique<FaultReadFile>(faults_, std::move(opened));
    return error;
  }
  ErrorCode create_new(const std::string& name, const FileIdentity* like, std::unique_ptr<WriteFile>& file) override {
    file.reset();
    if (const ErrorCode fault = faults_.hit(FsOp::Create); fault != 0) return fault;
    std::unique_ptr<WriteFile> made;
    const ErrorCode error = FolderWrapper::create_new(name, like, made);
    if (error == 0) file = std::make_unique<FaultWriteFile>(faults_, std::move(made));
    return error;
  }
  ErrorCode may_write(const std::string& name) override {
    if (const ErrorCode fault = faults_.hit(FsOp::MayWrite); fault != 0) return fault;
    return FolderWrapper::may_write(name);
  }
  ErrorCode remove(const std::string& name) override {
    if (const ErrorCode fault = faults_.hit(FsOp::Remove); fault != 0) return fault;
    return FolderWrapper::remove(name);
  }
  ErrorCode create_folder(const std::string& name) override {
    // Folders and files share the Create count, as they share Remove below. With
    // fail(FsOp::Create, 2), a create_folder() followed by a create_new() fails the create_new().
    if (const ErrorCode fault = faults_.hit(FsOp::Create); fault != 0) return fault;
    return FolderWrapper::create_folder(name);
  }
  ErrorCode remove_folder(const std::string& name) override {
    if (const ErrorCode fault = faults_.hit(FsOp::Remove); fault != 0) return fault;
    return FolderWrapper::remove_folder(name);
  }
  ErrorCode move(const std::string& from, const std::string& to) override {
    if (const ErrorCode fault = faults_.hit(FsOp::Move); fault != 0) return fault;
    return FolderWrapper::move(from, to);
  }
  ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, Folder& into, const std::string& to,
                         FileIdentity& made) override {
    // Counted once, on the folder that holds `from`; on a fault neither `into` nor `made` is
    // touched.
    if (const ErrorCode fault = faults_.hit(FsOp::LinkOrCopy); fault != 0) return fault;
    return FolderWrapper::link_or_copy(from, from_id, into, to, made);
  }
  ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                    const FileIdentity& to_was) override {
    if (const ErrorCode fault = faults_.hit(FsOp::Replace); fault != 0) return fault;
    return FolderWrapper::replace(from, from_id, to, to_was);
  }
  ErrorCode flush() override {
    if (const ErrorCode fault = faults_.hit(FsOp::FlushFolder); fault != 0) return fault;
    return FolderWrapper::flush();
  }
  ErrorCode lock(const std::string& name, std::chrono::milliseconds wait, std::unique_ptr<FileLock>& held) override {
    held.reset();
    if (const ErrorCode fault = faults_.hit(FsOp::Lock); fault != 0) return fault;
    // The lock itself is handed out unwrapped: taking it is counted, letting it go is not.
    return FolderWrapper::lock(name, wait, held);
  }

 private:
  FaultFileSystem& faults_;
};

}  // namespace

// Gives a printable name for test messages. The switch has no default, so a compiler that warns
// about unhandled enum values can point out a kind added without a name; Count, or a value outside
// the enum, ends as "?".
const char* fs_op_name(FsOp op) {
  switch (op) {
    case FsOp::List: return "list";
    case FsOp::Open: return "open";
    case FsOp::Create: return "create";
    case FsOp::Read: return "read";
    case FsOp::Write: return "write";
    case FsOp::Close: return "close";
    case FsOp::Remove: return "remove";
    case FsOp::Move: return "move";
    case FsOp::LinkOrCopy: return "link_or_copy";
    case FsOp::Replace: return "replace";
    case FsOp::FlushFolder: return "flush_folder";
    case FsOp::Lock: return "lock";
    case FsOp::MayWrite: return "may_write";
    case FsOp::OpenFolder: return "open_folder";
    case FsOp::Count: break;
  }
  return "?";
}

void FaultFileSystem::fail(FsOp op, int nth, ErrorCode code) {
  const auto index = static_cast<std::size_t>(op);
  // Stores the present count as the base, which makes `nth` relative to now. With 1 call already
  // made and nth 2, base is 1, so call 2 passes (2 - 1 = 1) and call 3 fails (3 - 1 = 2).
  faults_[index] = Fault{nth, counts_[index], code};
}

// A default Fault has nth -1, which matches no call. The counts stay, so calls() goes on from
// where it was.
void FaultFileSystem::clear_faults() { faults_.fill(Fault{}); }

void FaultFileSystem::reset_counts() {
  // A pending nth-call fault stays the same call from now.
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    // Base and count move down together, and the base has to move first, while the old count is
    // still there. With base 3, nth 2 and 4 calls made, base becomes -1; the next call is number
    // 1, and 1 - (-1) = 2 makes it fail, just as call 5 would have.
    faults_[i].base -= counts_[i].load();
    counts_[i] = 0;
  }
}

// The one place where calls are numbered and faults chosen. A return of 0 means go on, so a fault
// set with code 0 fails nothing.
ErrorCode FaultFileSystem::hit(FsOp op) {
  // Runs before the count goes up, so a hook that calls fail(op, 1) here fails this very call:
  // with 4 calls made the base is 4, and this call becomes number 5.
  before(op);
  const auto index = static_cast<std::size_t>(op);
  // The atomic increment gives each call its own number even from several threads, so no two calls
  // can both be the nth.
  const int call = ++counts_[index];
  const Fault& fault = faults_[index];
  // With nth above 0 the fault hits a single call, since later ones have a larger difference. With
  // nth 0 it keeps hitting until it is cleared or replaced.
  if (fault.nth == 0 || (fault.nth > 0 && call - fault.base == fault.nth)) return fault.code;
  return 0;
}

ErrorCode FaultFileSystem::open_folder(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  if (const ErrorCode fault = hit(FsOp::OpenFolder); fault != 0) return fault;
  std::unique_ptr<Folder> opened;
  const ErrorCode error = FileSystemWrapper::open_folder(path, opened);
  // The wrapper gets this object, not the target, so calls made inside the folder come back to
  // hit() here.
  if (error == 0) folder = std::make_unique<FaultFolder>(*this, std::move(opened));
  return error;
}

ErrorCode FaultFileSystem::list_folder(const std::string& path, std::vector<FolderEntry>& entries) {
  entries.clear();
  if (const ErrorCode fault = hit(FsOp::List); fault != 0) return fault;
  return FileSystemWrapper::list_folder(path, entries);
}

ErrorCode FaultFileSystem::open_read(const std::string& path, std::unique_ptr<ReadFile>& file) {
  file.reset();
  if (const ErrorCode fault = hit(FsOp::Open); fault != 0) return fault;
  std::unique_ptr<ReadFile> inner;
  const ErrorCode error = FileSystemWrapper::open_read(path, inner);
  if (error == 0) file = std::make_unique<FaultReadFile>(*this, std::move(inner));
  return error;
}

ErrorCode FaultFileSystem::open_settings(const std::string& path, std::unique_ptr<ReadFile>& file) {
  file.reset();
  // Settings files count as Open together with open_read(), so a planned nth Open may fall on
  // either.
  if (const ErrorCode fault = hit(FsOp::Open); fault != 0) return fault;
  std::unique_ptr<ReadFile> inner;
  const ErrorCode error = FileSystemWrapper::open_settings(path, inner);
  if (error == 0) file = std::make_unique<FaultReadFile>(*this, std::move(inner));
  return error;
}

ErrorCode FaultFileSystem::create_new(const std::string& path, const FileIdentity* like,
                                      std::unique_ptr<WriteFile>& file) {
  // Reset before the fault check: a handle the caller still held is dropped, and after a failure
  // the pointer is null.
  file.reset();
  if (const ErrorCode fault = hit(FsOp::Create); fault != 0) return fault;
  std::unique_ptr<WriteFile> inner;
  const ErrorCode error = FileSystemWrapper::create_new(path, like, inner);
  if (error == 0) file = std::make_unique<FaultWriteFile>(*this, std::move(inner));
  return error;
}

ErrorCode FaultFileSystem::may_write(const std::string& path) {
  if (const ErrorCode fault = hit(FsOp::MayWrite); fault != 0) return fault;
  return FileSystemWrapper::may_write(path);
}

ErrorCode FaultFileSystem::remove(const std::string& path) {
  if (const ErrorCode fault = hit(FsOp::Remove); fault != 0) return fault;
  return FileSystemWrapper::remove(path);
}

ErrorCode FaultFileSystem::move(const std::string& from, const std::string& to) {
  // On a fault the target never sees the call, so both names stay as they are; the same holds for
  // remove() and replace().
  if (const ErrorCode fault = hit(FsOp::Move); fault != 0) return fault;
  return FileSystemWrapper::move(from, to);
}

ErrorCode FaultFileSystem::link_or_copy(const std::string& from, const FileIdentity& from_id, const std::string& to,
                                        FileIdentity& made) {
  if (const ErrorCode fault = hit(FsOp::LinkOrCopy); fault != 0) return fault;
  return FileSystemWrapper::link_or_copy(from, from_id, to, made);
}

ErrorCode FaultFileSystem::replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                                   const FileIdentity& to_was) {
  if (const ErrorCode fault = hit(FsOp::Replace); fault != 0) return fault;
  return FileSystemWrapper::replace(from, from_id, to, to_was);
}

ErrorCode FaultFileSystem::flush_folder(const std::string& path) {
  if (const ErrorCode fault = hit(FsOp::FlushFolder); fault != 0) return fault;
  return FileSystemWrapper::flush_folder(path);
}

ErrorCode FaultFileSystem::lock(const std::string& path, std::chrono::milliseconds wait,
                                std::unique_ptr<FileLock>& held) {
  held.reset();
  if (const ErrorCode fault = hit(FsOp::Lock); fault != 0) return fault;
  return FileSystemWrapper::lock(path, wait, held);
}

}  // namespace sembrix::platform
