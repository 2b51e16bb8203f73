// The files of one open folder as the engine's readers and writers see a
// file system: every name given to it is looked up in that folder, through
// its handle, never again through the path the folder was opened by.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

// A file system view of `folder`: every path given to it is one name in the
// folder. With `host`, the one path `temp_path` is the temporary file in
// that folder instead. Errors are described and judged by `fs`, the file
// system the folders were opened on, which also says how many calls may
// wait at once and how long a hold lasts (FileSystemWrapper passes those
// on); every call on a name goes to the folder. Opening a folder opens one
// in `folder`, never through a link; a file is read through a link only
// where `links` says so: never, for the panel files that the scan, the probe
// and the rewrite read (a panel file that is a link is refused, kIsLink,
// wherever it leads, since a user's link could make another user's file a
// panel that the run reads and writes where the user can read it).
class FolderFiles final : public platform::FileSystemWrapper {
 public:
  FolderFiles(platform::FileSystem& fs, platform::Folder& folder, platform::Folder* host = nullptr,
              std::string temp_path = {}, platform::Links links = platform::Links::NotFollowed);

  platform::ErrorCode open_folder(const std::string& path, std::unique_ptr<platform::Folder>& folder) override;
  platform::ErrorCode list_folder(const std::string& path, std::vector<platform::FolderEntry>& entries) override;
  platform::ErrorCode open_read(const std::string& path, std::unique_ptr<platform::ReadFile>& file) override;
  // Never through a link, whatever `links` says.
  platform::ErrorCode open_settings(const std::string& path, std::unique_ptr<platform::ReadFile>& file) override;
  platform::ErrorCode look(const std::string& path, platform::NameKind& kind) override;
  bool listed_absent(const std::string& path) override;
  platform::ErrorCode create_new(const std::string& path, const platform::FileIdentity* like,
                                 std::unique_ptr<platform::WriteFile>& file) override;
  platform::ErrorCode may_write(const std::string& path) override;
  platform::ErrorCode remove(const std::string& path) override;
  platform::ErrorCode move(const std::string& from, const std::string& to) override;
  platform::ErrorCode link_or_copy(const std::string& from, const platform::FileIdentity& from_id,
                                   const std::string& to, platform::FileIdentity& made) override;
  platform::ErrorCode replace(const std::string& from, const platform::FileIdentity& from_id, const std::string& to,
                              const platform::FileIdentity& to_was) override;
  // Flushes the folder, whatever the path (the rewrite names the panel
  // file's folder).
  platform::ErrorCode flush_folder(const std::string& path) override;
  // The hold on the temporary file, in `host`.
  platform::ErrorCode lock(const std::string& path, std::chrono::milliseconds wait,
                           std::unique_ptr<platform::FileLock>& held) override;

 private:
  bool is_temp(const std::string& path) const { return host_ != nullptr && path == temp_path_; }
  platform::Folder& folder_of(const std::string& path) { return is_temp(path) ? *host_ : folder_; }
  const std::string& name_of(const std::string& path) const { return is_temp(path) ? temp_name_ : path; }

  platform::Folder& folder_;
  platform::Folder* host_;
  std::string temp_path_, temp_name_;
  platform::Links links_;
};

}  // namespace sembrix::panelcfg
