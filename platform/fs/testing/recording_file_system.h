// A file system for tests: passes every call to another file system and
// records, at this layer, each operation that changes what is on the disk,
// in the order made; from the record it builds every state that a power cut
// could leave, under this model of what reaches the disk when:
//
// - A file's content is on the disk once the file is flushed (a WriteFile
//   closed); before that, and after a write that follows the flush, it may
//   be anything (not whole).
// - An operation on a name (made, linked, exchanged, renamed, removed) is
//   on the disk once its folder is flushed (flush_folder). Those made in a
//   folder since its last flush may reach the disk in any order, any number
//   of them: a cut leaves any subset of them, applied in any order (an
//   operation whose name is missing by then does nothing). That holds also
//   the stricter model in which they reach the disk in the order made, any
//   first part of them.
// - A flush returns once what it flushes is on the disk; a file's content
//   and a folder's names are independent of each other otherwise.
//
// A replace is recorded as what it does where the system exchanges two
// names in one step: the exchange, then the removal of the old file's name;
// a link_or_copy as a link, or as a new file written and flushed where it
// made a copy; a folder made (Folder::create_folder) as a name made in its
// folder for a file whose content, none, is on the disk, and a folder
// removed as a name removed. Calls that fail are recorded as doing nothing (the tests that
// use this record runs in which nobody else touches the files).
//
// The calls that change nothing on the disk go on as FileSystemWrapper
// passes them. It may be called from several threads at once (it passes the
// inner file system's calls_at_once): each operation is recorded once its call has
// returned, so the record holds them in the order they returned. Where two
// calls overlap in time, that order is one they could have taken one after
// the other; what it cannot show is an overlap within one folder or one
// file (a name made in a folder while that folder is being flushed), which
// the runs recorded here never make: one file's and one folder's calls come
// from one thread at a time; but for a journaled run's own folder, where
// several workers make names and one flush serves them all. There a name
// made while the flush ran may be recorded before the flush's return and
// taken as flushed; each worker waits, before its replace, for a flush that
// began after its names were made, and that one is recorded after them.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"

namespace sembrix::platform {

struct RecordedOp {
  enum class Kind { Create, Write, FlushFile, Link, Exchange, Rename, Unlink, FlushFolder, Reported, MakeFolder };
  Kind kind = Kind::Create;
  // The name acted on: made (a file or a folder), linked, removed, the
  // first of an exchange, a rename's old name; the folder flushed; the file
  // whose outcome was told.
  std::string path;
  std::string other;  // the second name of an exchange; a rename's new name
  int file = -1;      // the file made, written, flushed or linked
  std::string bytes;  // what was written
  // Where a write put its bytes in place of ones written before
  // (WriteFile::fill_in); kAtEnd where it wrote at the file's end.
  static constexpr std::uint64_t kAtEnd = static_cast<std::uint64_t>(-1);
  std::uint64_t at = kAtEnd;
};

// What a name holds in one state a power cut leaves.
struct CutContent {
  bool exists = false;  // the name leads to a file
  bool whole = false;   // and that file's content is known to be on the disk
  std::string bytes;    // that content
  bool operator<(const CutContent& other) const {
    if (exists != other.exists) return exists < other.exists;
    if (whole != other.whole) return whole < other.whole;
    return bytes < other.bytes;
  }
};

class RecordingFileSystem : public FileSystemWrapper {
 public:
  explicit RecordingFileSystem(FileSystem& inner) : FileSystemWrapper(inner) {}

  // A file that exists at `path` before the run, `content` on the disk.
  void existing(const std::string& path, const std::string& content);
  // The rewrite of `path` has told its outcome.
  void reported(const std::string& path);
  // The record; read it once the calls have ended.
  const std::vector<RecordedOp>& ops() const { return ops_; }

  // Every content that a power cut after the first `cut` operations of the
  // record may leave at `path`, one for each state of the model.
  std::set<CutContent> after_power_cut(std::size_t cut, const std::string& path) const;

  // A folder opened here takes each call on a file in it as this file
  // system's call on the file's path (the folder's path, "/", the name), so
  // that the record names every file by its path.
  ErrorCode open_folder(const std::string& path, std::unique_ptr<Folder>& folder) override;
  ErrorCode create_new(const std::string& path, const FileIdentity* like, std::unique_ptr<WriteFile>& file) override;
  ErrorCode remove(const std::string& path) override;
  ErrorCode move(const std::string& from, const std::string& to) override;
  ErrorCode link_or_copy(const std::string& from, const FileIdentity& from_id, const std::string& to,
                         FileIdentity& made) override;
  ErrorCode replace(const std::string& from, const FileIdentity& from_id, const std::string& to,
                    const FileIdentity& to_was) override;
  ErrorCode flush_folder(const std::string& path) override;
  // Called by the folders this opens.
  ErrorCode made_folder(const std::string& path, ErrorCode code);
  ErrorCode removed_folder(const std::string& path, ErrorCode code);

  // Called by the files this makes.
  void record(RecordedOp op);
  int new_file();

 private:
  mutable std::mutex mutex_;  // for everything below
  std::vector<RecordedOp> ops_;
  std::map<std::string, int> names_;             // as the calls left them, for link_or_copy's source
  std::map<std::string, int> existing_names_;    // before the run
  std::map<int, std::string> existing_content_;  // on the disk before the run
  int next_file_ = 0;
};

}  // namespace sembrix::platform
