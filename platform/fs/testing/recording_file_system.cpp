/*
 * Passes changes on to a target file system and logs those that succeeded, then works out from the
 * log what a path could hold after a power cut. Files are known by number, not by path, so content
 * follows a file through links, renames and exchanges. record() adds to the log and updates the
 * current names in one step under the mutex. after_power_cut() replays the start of the log:
 * flushed changes count as done, while name changes not yet flushed are tried in every
 * combination. Files there from the start have to be made known through existing() for their
 * content to be known.
 */
#include "platform/fs/testing/recording_file_system.h"

#include <functional>

namespace sembrix::platform {
namespace {

using Kind = RecordedOp::Kind;

// The folder part of a path, as the calls were given it.
std::string folder_of(const std::string& path) {
  // "a/b" gives "a", and "b" gives an empty string. Folders are later compared as text, so the
  // same folder has to be spelled the same way in all calls.
  const std::size_t cut = path.find_last_of(kPathSeparators);
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool is_name_op(Kind kind) {
  // These change a folder's entries and so wait for a flush of the folder; writes and file flushes
  // concern a file's content instead.
  return kind == Kind::Create || kind == Kind::MakeFolder || kind == Kind::Link || kind == Kind::Exchange ||
         kind == Kind::Rename || kind == Kind::Unlink;
}

// Applies one operation on names; one whose name is missing (or, for a
// link or a rename, whose new name is taken) does nothing, as the call
// would have failed.
void apply_op(std::map<std::string, int>& names, const RecordedOp& op) {
  switch (op.kind) {
    case Kind::Create:
    // Assigns, so a name already there gets the new file's number; the link below uses emplace,
    // which keeps the old one.
    case Kind::MakeFolder: names[op.path] = op.file; break;
    case Kind::Link: names.emplace(op.path, op.file); break;
    case Kind::Exchange: {
      const auto a = names.find(op.path), b = names.find(op.other);
      // Only the numbers trade places: with a at 1 and b at 2, a ends at 2 and b at 1, and each
      // file's content goes along with its number.
      if (a != names.end() && b != names.end()) std::swap(a->second, b->second);
      break;
    }
    case Kind::Rename: {
      const auto a = names.find(op.path);
      if (a != names.end() && names.count(op.other) == 0) {
        // Kept aside because erasing the entry makes `a` invalid.
        const int file = a->second;
        names.erase(a);
        names[op.other] = file;
      }
      break;
    }
    case Kind::Unlink: names.erase(op.path); break;
    case Kind::Write:
    case Kind::FlushFile:
    case Kind::FlushFolder:
    case Kind::Reported: break;
  }
}

// Logs under the number given when the file was created, so a later rename does not matter. Each
// call is logged after the inner one succeeded; a failed one leaves no trace in the log.
class RecordingWriteFile final : public WriteFile {
 public:
  RecordingWriteFile(RecordingFileSystem& fs, std::unique_ptr<WriteFile> inner, int file)
      : fs_(fs), inner_(std::move(inner)), file_(file) {}
  ErrorCode write(const char* data, std::size_t size) override {
    const ErrorCode code = inner_->write(data, size);
    // The bytes are copied into the log, so the caller may reuse its buffer.
    if (code == 0) fs_.record({Kind::Write, {}, {}, file_, std::string(data, size)});
    return code;
  }
  ErrorCode write_blank(const char* data, std::size_t size, std::uint64_t& at) override {
    const ErrorCode code = inner_->write_blank(data, size, at);
    // Logged with the bytes of `data` but without the position; `at` only goes back to the caller,
    // and fill_in() is the call that logs one.
    if (code == 0) fs_.record({Kind::Write, {}, {}, file_, std::string(data, size)});
    return code;
  }
  ErrorCode fill_in(std::uint64_t at, const char* data, std::size_t size) override {
    const ErrorCode code = inner_->fill_in(at, data, size);
    // The position makes the replay overwrite bytes in place rather than append them.
    if (code == 0) fs_.record({Kind::Write, {}, {}, file_, std::string(data, size), at});
    return code;
  }
  ErrorCode identity(FileIdentity& id) override { return inner_->identity(id); }
  ErrorCode close() override {
    const ErrorCode code = inner_->close();
    // A close that succeeds counts as the flush of the file: from this entry on the replay takes
    // the content as being on the disk.
    if (code == 0) fs_.record({Kind::FlushFile, {}, {}, file_, {}});
    return code;
  }

 private:
  RecordingFileSystem& fs_;
  std::unique_ptr<WriteFile> inner_;
  int file_;
};

// A folder of the recording file system: opened, listed and entered as the
// inner file system's own folder is, and every call on a file in it made as
// the recording file system's call on the file's path.
class RecordingFolder final : public FolderWrapper {
 public:
  RecordingFolder(RecordingFileSystem& files, std::unique_ptr<Folder> real, std::string path)
      : FolderWrapper(std::move(real)), files_(files), path_(std::move(path)) {}

  const std::string& path() const override { return path_; }
  ErrorCode open_folder(const std::string& name, Links links, std::unique_ptr<Folder>& folder) override {
    folder.reset();
    std::unique_ptr<Folder> real;
    if (ErrorCode code = FolderWrapper::open_folder(name, links, real)) return code;
    // The real subfolder does the opening and listing, while the joined path is what calls made
    // inside it will be logged under.
    folder = std::make_unique<RecordingFolder>(files_, std::move(real), at(name));
    return 0;
  }
  ErrorCode create_new(const std::string& name, const FileIdentity* like, std::unique_ptr<WriteFile>& file) override {
    return files_.create_new(at(name), like, file);
  }
  ErrorCode may_write(const std::string& name) override { return files_.may_write(at(name)); }
  ErrorCode remove(const std::string& name) override { return files_.remove(at(name)); }
  ErrorCode create_folder(const std::string& name) override {
    // The real folder makes the call first, as an argument; made_folder() then logs it if the code
    // is 0 and hands the code back.
    return files_.made_folder(at(name), FolderWrapper::create_folder(name));
  }
  ErrorCode remove_folder(const std::string& name) override {
    return files_.removed_folder(at(name), FolderWrapper::remove_folder(name));
  }
  ErrorCode move(const std::string& from, const std::string& to) override { return files_.move(at(from), at(to)); }
  ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, Folder& into, const std::string& to,
                         FileIdentity& made) override {
    // Only the path of `into` is used, so the link is made and logged as a call between two full
    // paths.
    return files_.link_or_copy(at(from), from_id, into.path() + "/" + to, made);
  }
  ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                    const FileIdentity& to_was) override {
    return files_.replace(at(from), from_id, at(to), to_was);
  }
  ErrorCode flush() override { return files_.flush_folder(path_); }
  ErrorCode lock(const std::string& name, std::chrono::milliseconds wait, std::unique_ptr<FileLock>& held) override {
    return files_.lock(at(name), wait, held);
  }

 private:
  // Joined with "/", so that folder_of() of the result gives path_ back for a plain name. That is
  // how the replay matches changes made here with the path_ that flush() logs.
  std::string at(const std::string& name) const { return path_ + "/" + name; }

  RecordingFileSystem& files_;
  std::string path_;
};

}  // namespace

int RecordingFileSystem::new_file() {
  // Takes the mutex itself, and std::mutex cannot be locked twice by one thread, so callers must
  // not hold it. The same goes for record().
  const std::lock_guard<std::mutex> lock(mutex_);
  return next_file_++;
}

void RecordingFileSystem::existing(const std::string& path, const std::string& content) {
  const int file = new_file();
  const std::lock_guard<std::mutex> lock(mutex_);
  // Stored apart from the log, as already on the disk: the file is there even for a cut at 0. It
  // also goes into names_, so that a later link can find its number.
  existing_names_[path] = file;
  existing_content_[file] = content;
  names_[path] = file;
}

// A mark in the log for a point in the run; it changes neither names nor contents in the replay.
void RecordingFileSystem::reported(const std::string& path) { record({Kind::Reported, path, {}, -1, {}}); }

void RecordingFileSystem::record(RecordedOp op) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Has to come before the move on the next line, which leaves `op` without its strings.
  apply_op(names_, op);
  ops_.push_back(std::move(op));
}

ErrorCode RecordingFileSystem::create_new(const std::string& path, const FileIdentity* like,
                                          std::unique_ptr<WriteFile>& file) {
  std::unique_ptr<WriteFile> inner;
  const ErrorCode code = target().create_new(path, like, inner);
  if (code != 0) return code;
  const int made = new_file();
  // Logged before the caller gets the handle, so a file's Create stands ahead of its writes.
  record({Kind::Create, path, {}, made, {}});
  file = std::make_unique<RecordingWriteFile>(*this, std::move(inner), made);
  return 0;
}

ErrorCode RecordingFileSystem::remove(const std::string& path) {
  const ErrorCode code = target().remove(path);
  if (code == 0) record({Kind::Unlink, path, {}, -1, {}});
  return code;
}

ErrorCode RecordingFileSystem::move(const std::string& from, const std::string& to) {
  const ErrorCode code = target().move(from, to);
  if (code == 0) record({Kind::Rename, from, to, -1, {}});
  return code;
}

ErrorCode RecordingFileSystem::link_or_copy(const std::string& from, const FileIdentity& from_id, const std::string& to,
                                            FileIdentity& made) {
  const ErrorCode code = target().link_or_copy(from, from_id, to, made);
  if (code != 0) return code;
  // The identities tell a true link from a copy. A link gets the number of its source, so whatever
  // is known of the content holds under both names.
  if (made.same_file(from_id)) {
    // Stays -1 when the log does not know the source. The link then gets a fresh number without
    // content, and the replay reports it as existing but not whole.
    int file = -1;
    {
      // The block ends the lock before new_file() and record() take it again.
      const std::lock_guard<std::mutex> lock(mutex_);
      const auto source = names_.find(from);
      if (source != names_.end()) file = source->second;
    }
    record({Kind::Link, to, {}, file < 0 ? new_file() : file, {}});
  } else {
    // A copy, flushed before the call returned: its bytes as read back.
    const int copy = new_file();
    std::string bytes;
    std::unique_ptr<ReadFile> read;
    if (target().open_read(to, read) == 0) {
      char buffer[4096];
      for (std::size_t got = 0; read->read(buffer, sizeof buffer, got) == 0 && got > 0;) bytes.append(buffer, got);
    }
    // Three entries, so a cut can fall between them. The content counts as flushed after the
    // third, but the new name still waits for a flush of its folder.
    record({Kind::Create, to, {}, copy, {}});
    record({Kind::Write, {}, {}, copy, bytes});
    record({Kind::FlushFile, {}, {}, copy, {}});
  }
  return 0;
}

ErrorCode RecordingFileSystem::replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                                       const FileIdentity& to_was) {
  const ErrorCode code = target().replace(from, from_id, to, to_was);
  if (code != 0) return code;
  // Logged as two steps so that a cut can separate them. With `from` at 2 and `to` at 1, the
  // exchange puts `to` at 2 and the unlink drops `from`; if the unlink alone reached the disk,
  // `to` is still at 1.
  record({Kind::Exchange, from, to, -1, {}});
  record({Kind::Unlink, from, {}, -1, {}});
  return 0;
}

ErrorCode RecordingFileSystem::open_folder(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  std::unique_ptr<Folder> real;
  if (ErrorCode code = target().open_folder(path, real)) return code;
  folder = std::make_unique<RecordingFolder>(*this, std::move(real), path);
  return 0;
}

ErrorCode RecordingFileSystem::made_folder(const std::string& path, ErrorCode code) {
  // The folder gets a number like a file, under which the replay can mark it whole.
  if (code == 0) record({Kind::MakeFolder, path, {}, new_file(), {}});
  return code;
}

ErrorCode RecordingFileSystem::removed_folder(const std::string& path, ErrorCode code) {
  if (code == 0) record({Kind::Unlink, path, {}, -1, {}});
  return code;
}

ErrorCode RecordingFileSystem::flush_folder(const std::string& path) {
  const ErrorCode code = target().flush_folder(path);
  // Logged only on success, since this entry is what makes the replay treat the folder's earlier
  // name changes as being on the disk.
  if (code == 0) record({Kind::FlushFolder, path, {}, -1, {}});
  return code;
}

// `cut` is how many log entries came before the power went: 0 leaves just the existing files, and
// a number past the end means the whole log. The result holds each distinct state the path could
// be found in.
std::set<CutContent> RecordingFileSystem::after_power_cut(std::size_t cut, const std::string& path) const {
  // Held to the end, because `pending` points into ops_ and a new entry could move its elements.
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::string folder = folder_of(path);
  if (cut > ops_.size()) cut = ops_.size();

  // Each file's content as far as it is known to be on the disk at the cut.
  struct Content {
    std::string written;  // every byte written so far
    bool whole = false;   // flushed, and not written since
  };
  std::map<int, Content> contents;
  for (const auto& [file, bytes] : existing_content_) contents[file] = {bytes, true};
  // The folder's operations on names: those before its last flush are on
  // the disk; those after it may be, in any number and order.
  std::map<std::string, int> names;
  for (const auto& [name, file] : existing_names_)
    if (folder_of(name) == folder) names[name] = file;
  std::vector<const RecordedOp*> pending;
  for (std::size_t i = 0; i < cut; ++i) {
    const RecordedOp& op = ops_[i];
    if (op.kind == Kind::Write && op.at != RecordedOp::kAtEnd) {
      // Overwrites in place: "abcd" with "XY" at 1 becomes "aXYd". The position must not lie past
      // the bytes written so far, or std::string throws.
      contents[op.file].written.replace(static_cast<std::size_t>(op.at), op.bytes.size(), op.bytes);
      contents[op.file].whole = false;
    } else if (op.kind == Kind::Write) {
      contents[op.file].written += op.bytes;
      // A write after a flush makes the content uncertain again until the next flush.
      contents[op.file].whole = false;
    } else if (op.kind == Kind::FlushFile) {
      // For a file never written to, this creates the entry, so an empty flushed file is whole
      // with no bytes.
      contents[op.file].whole = true;
    } else if (op.kind == Kind::FlushFolder && op.path == folder) {
      // Applied in log order, as a flush leaves no doubt about what came before it.
      for (const RecordedOp* done : pending) apply_op(names, *done);
      pending.clear();
    } else if (is_name_op(op.kind) && folder_of(op.path) == folder) {
      pending.push_back(&op);
    }
    // A folder has no bytes to flush, so it is whole as soon as it is made. This stands outside
    // the chain above because making a folder is a name change as well and has to be queued there
    // too.
    if (op.kind == Kind::MakeFolder) contents[op.file].whole = true;
  }

  std::set<CutContent> found;
  const auto look = [&](const std::map<std::string, int>& state) {
    CutContent content;
    const auto at = state.find(path);
    if (at != state.end()) {
      content.exists = true;
      const auto known = contents.find(at->second);
      // Bytes are reported only for a whole file; otherwise just its existence is. The set merges
      // equal results reached in different ways.
      if (known != contents.end() && known->second.whole) {
        content.whole = true;
        content.bytes = known->second.written;
      }
    }
    found.insert(content);
  };
  // Every order of every subset of the pending operations.
  std::vector<bool> used(pending.size(), false);
  // Looks at the state as it is, then adds each change not yet used and goes deeper. Two pending
  // changes give 1 + 2 + 2 = 5 looks, three give 16 and four give 65, so the work grows very fast
  // with the number of changes left unflushed.
  const std::function<void(const std::map<std::string, int>&)> extend = [&](const std::map<std::string, int>& state) {
    look(state);
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (used[i]) continue;
      used[i] = true;
      // Works on a copy, so going back a level needs only the flag cleared.
      std::map<std::string, int> next = state;
      apply_op(next, *pending[i]);
      extend(next);
      used[i] = false;
    }
  };
  // Starts from the flushed names alone, so the case where no pending change reached the disk is
  // included. For an unflushed replace() of one flushed file by another, `to` comes out with the
  // old or the new content, and never missing.
  extend(names);
  return found;
}

}  // namespace sembrix::platform
