// sembrix-floor: the least file work that the batch and the scan can do, to
// measure them against.
//
//   sembrix-floor [--sync-folder] LIST
//     For each path read from LIST (one a line): read the whole file, write
//     its bytes to a new file beside it, flush that file to the disk and
//     rename it over the original. The content does not change. With
//     --sync-folder it also flushes the folder after the rename, which is
//     what makes the rename itself survive a power cut.
//   sembrix-floor --walk FOLDER
//     Walks FOLDER with opendir/readdir, following no links, and opens and
//     reads the first 4 KiB of every file named panel.cfg in any letter case.
//
// Prints the number of files and the seconds taken.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool sync_folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool replace_in_place(const std::string& path, std::vector<char>& buffer, bool sync_folder) {
  const int in = ::open(path.c_str(), O_RDONLY);
  if (in < 0) return false;
  std::size_t size = 0;
  for (;;) {
    if (buffer.size() - size < 65536) buffer.resize(buffer.size() * 2 + 65536);
    const ssize_t got = ::read(in, buffer.data() + size, buffer.size() - size);
    if (got < 0) { ::close(in); return false; }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(in);
  const std::string temp = path + ".floor";
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < size;) {
    const ssize_t put = ::write(out, buffer.data() + done, size - done);
    ok = put > 0;
    if (ok) done += static_cast<std::size_t>(put);
  }
  ok = ok && ::fsync(out) == 0;
  ok = ::close(out) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  return ok && (!sync_folder || sync_folder_of(path));
}

int loop(const char* list_file, bool sync_folder) {
  std::ifstream list(list_file);
  std::vector<std::string> paths;
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) paths.push_back(line);
  std::vector<char> buffer;
  const auto start = std::chrono::steady_clock::now();
  std::size_t failed = 0;
  for (const std::string& path : paths)
    if (!replace_in_place(path, buffer, sync_folder)) ++failed;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%zu %.6f\n", paths.size() - failed, took.count());
  if (failed != 0) std::fprintf(stderr, "sembrix-floor: %zu files failed: %s\n", failed, std::strerror(errno));
  return failed == 0 ? 0 : 1;
}

// Depth first, one folder open at a time per level; a link is never
// followed (d_type, or lstat where the file system gives no type).
void walk(const std::string& folder, char* head, std::size_t& files) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    std::string path = folder + '/' + name;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::lstat(path.c_str(), &info) != 0) continue;
      type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
    }
    if (type == DT_DIR) {
      walk(path, head, files);
    } else if (type == DT_REG && ::strcasecmp(name, "panel.cfg") == 0) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      if (fd < 0) continue;
      if (::read(fd, head, 4096) >= 0) ++files;
      ::close(fd);
    }
  }
  ::closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--walk") == 0) {
    char head[4096];
    std::size_t files = 0;
    const auto start = std::chrono::steady_clock::now();
    walk(argv[2], head, files);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%zu %.6f\n", files, took.count());
    return 0;
  }
  const bool sync_folder = argc == 3 && std::strcmp(argv[1], "--sync-folder") == 0;
  if (argc != 2 && !sync_folder) {
    std::fprintf(stderr, "usage: sembrix-floor [--sync-folder] LIST\n       sembrix-floor --walk FOLDER\n");
    return 2;
  }
  return loop(argv[argc - 1], sync_folder);
}
