#include "panelcfg/files/folder_files.h"

#include "panelcfg/files/panel_file.h"

namespace sembrix::panelcfg {

using platform::ErrorCode;
using platform::Links;

FolderFiles::FolderFiles(platform::FileSystem& fs, platform::Folder& folder, platform::Folder* host,
                         std::string temp_path, Links links)
    : FileSystemWrapper(fs), folder_(folder), host_(host), temp_path_(std::move(temp_path)), links_(links) {
  std::string parent;
  split_path(temp_path_, parent, temp_name_);
}

ErrorCode FolderFiles::open_folder(const std::string& path, std::unique_ptr<platform::Folder>& folder) {
  return folder_.open_folder(path, Links::NotFollowed, folder);
}

ErrorCode FolderFiles::list_folder(const std::string&, std::vector<platform::FolderEntry>& entries) {
  return folder_.list(entries);
}

ErrorCode FolderFiles::open_read(const std::string& path, std::unique_ptr<platform::ReadFile>& file) {
  return folder_of(path).open_read(name_of(path), links_, file);
}

ErrorCode FolderFiles::open_settings(const std::string& path, std::unique_ptr<platform::ReadFile>& file) {
  return folder_of(path).open_read(name_of(path), Links::NotFollowed, file);
}

ErrorCode FolderFiles::look(const std::string& path, platform::NameKind& kind) {
  return folder_of(path).look(name_of(path), kind);
}

bool FolderFiles::listed_absent(const std::string& path) { return folder_of(path).listed_absent(name_of(path)); }

ErrorCode FolderFiles::create_new(const std::string& path, const platform::FileIdentity* like,
                                  std::unique_ptr<platform::WriteFile>& file) {
  return folder_of(path).create_new(name_of(path), like, file);
}

ErrorCode FolderFiles::may_write(const std::string& path) { return folder_of(path).may_write(name_of(path)); }

ErrorCode FolderFiles::remove(const std::string& path) { return folder_of(path).remove(name_of(path)); }

ErrorCode FolderFiles::move(const std::string& from, const std::string& to) { return folder_.move(from, to); }

ErrorCode FolderFiles::link_or_copy(const std::string& from, const platform::FileIdentity& from_id,
                                    const std::string& to, platform::FileIdentity& made) {
  return folder_of(from).link_or_copy(name_of(from), from_id, folder_of(to), name_of(to), made);
}

ErrorCode FolderFiles::replace(const std::string& from, const platform::FileIdentity& from_id, const std::string& to,
                               const platform::FileIdentity& to_was) {
  return folder_.replace(from, from_id, to, to_was);
}

ErrorCode FolderFiles::flush_folder(const std::string&) { return folder_.flush(); }

ErrorCode FolderFiles::lock(const std::string& path, std::chrono::milliseconds wait,
                            std::unique_ptr<platform::FileLock>& held) {
  return folder_of(path).lock(name_of(path), wait, held);
}

}  // namespace sembrix::panelcfg
