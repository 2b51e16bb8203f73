#include "platform/fs/testing/fault_file_system.h"

namespace sembrix::platform {
namespace {

class FaultReadFile final : public ReadFile {
 public:
  FaultReadFile(FaultFileSystem& faults, std::unique_ptr<ReadFile> inner)
      : faults_(faults), inner_(std::move(inner)) {}

  ErrorCode read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = 0;
    if (const ErrorCode fault = faults_.hit(FsOp::Read); fault != 0) return fault;
    return inner_->read(buffer, capacity, got);
  }
  ErrorCode identity(FileIdentity& id) override { return inner_->identity(id); }
  ErrorCode close() override {
    const ErrorCode fault = faults_.hit(FsOp::Close);
    const ErrorCode closed = inner_->close();
    return fault != 0 ? fault : closed;
  }

 private:
  FaultFileSystem& faults_;
  std::unique_ptr<ReadFile> inner_;
};

class FaultWriteFile final : public WriteFile {
 public:
  FaultWriteFile(FaultFileSystem& faults, std::unique_ptr<WriteFile> inner)
      : faults_(faults), inner_(std::move(inner)) {}

  ErrorCode write(const char* data, std::size_t size) override {
    if (const ErrorCode fault = faults_.hit(FsOp::Write); fault != 0) return fault;
    return inner_->write(data, size);
  }
  ErrorCode identity(FileIdentity& id) override { return inner_->identity(id); }
  ErrorCode close() override {
    const ErrorCode fault = faults_.hit(FsOp::Close);
    const ErrorCode closed = inner_->close();
    return fault != 0 ? fault : closed;
  }

 private:
  FaultFileSystem& faults_;
  std::unique_ptr<WriteFile> inner_;
};

}  // namespace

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
    case FsOp::Count: break;
  }
  return "?";
}

void FaultFileSystem::fail(FsOp op, int nth, ErrorCode code) {
  const auto index = static_cast<std::size_t>(op);
  faults_[index] = Fault{nth, counts_[index], code};
}

void FaultFileSystem::clear_faults() { faults_.fill(Fault{}); }

void FaultFileSystem::reset_counts() {
  // A pending nth-call fault stays the same call from now.
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    faults_[i].base -= counts_[i];
    counts_[i] = 0;
  }
}

ErrorCode FaultFileSystem::hit(FsOp op) {
  const auto index = static_cast<std::size_t>(op);
  const int call = ++counts_[index];
  const Fault& fault = faults_[index];
  if (fault.nth == 0 || (fault.nth > 0 && call - fault.base == fault.nth)) return fault.code;
  return 0;
}

ErrorCode FaultFileSystem::list_folder(const std::string& path, std::vector<FolderEntry>& entries) {
  entries.clear();
  if (const ErrorCode fault = hit(FsOp::List); fault != 0) return fault;
  return inner_.list_folder(path, entries);
}

ErrorCode FaultFileSystem::open_read(const std::string& path, std::unique_ptr<ReadFile>& file) {
  file.reset();
  if (const ErrorCode fault = hit(FsOp::Open); fault != 0) return fault;
  std::unique_ptr<ReadFile> inner;
  const ErrorCode error = inner_.open_read(path, inner);
  if (error == 0) file = std::make_unique<FaultReadFile>(*this, std::move(inner));
  return error;
}

ErrorCode FaultFileSystem::create_new(const std::string& path, const FileIdentity* like,
                                      std::unique_ptr<WriteFile>& file) {
  file.reset();
  if (const ErrorCode fault = hit(FsOp::Create); fault != 0) return fault;
  std::unique_ptr<WriteFile> inner;
  const ErrorCode error = inner_.create_new(path, like, inner);
  if (error == 0) file = std::make_unique<FaultWriteFile>(*this, std::move(inner));
  return error;
}

ErrorCode FaultFileSystem::may_write(const std::string& path) {
  if (const ErrorCode fault = hit(FsOp::MayWrite); fault != 0) return fault;
  return inner_.may_write(path);
}

ErrorCode FaultFileSystem::remove(const std::string& path) {
  if (const ErrorCode fault = hit(FsOp::Remove); fault != 0) return fault;
  return inner_.remove(path);
}

ErrorCode FaultFileSystem::move(const std::string& from, const std::string& to) {
  if (const ErrorCode fault = hit(FsOp::Move); fault != 0) return fault;
  return inner_.move(from, to);
}

ErrorCode FaultFileSystem::link_or_copy(const std::string& from, const FileIdentity& from_id,
                                        const std::string& to, FileIdentity& made) {
  if (const ErrorCode fault = hit(FsOp::LinkOrCopy); fault != 0) return fault;
  return inner_.link_or_copy(from, from_id, to, made);
}

ErrorCode FaultFileSystem::replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                                   const FileIdentity& to_was) {
  if (const ErrorCode fault = hit(FsOp::Replace); fault != 0) return fault;
  return inner_.replace(from, from_id, to, to_was);
}

ErrorCode FaultFileSystem::flush_folder(const std::string& path) {
  if (const ErrorCode fault = hit(FsOp::FlushFolder); fault != 0) return fault;
  return inner_.flush_folder(path);
}

ErrorCode FaultFileSystem::lock(const std::string& path, std::chrono::milliseconds wait,
                                std::unique_ptr<FileLock>& held) {
  held.reset();
  if (const ErrorCode fault = hit(FsOp::Lock); fault != 0) return fault;
  return inner_.lock(path, wait, held);
}

}  // namespace sembrix::platform
