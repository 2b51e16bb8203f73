// sembrix-floor: the least file work that the batch and the scan can do, to
// measure them against.
//
//   sembrix-floor [--sync-folder] [--threads N] LIST
//     For each path read from LIST (one a line): read the whole file, write
//     its bytes to a new file beside it, flush that file to the disk and
//     rename it over the original. The content does not change. With
//     --sync-folder it also flushes the folder after the rename, which is
//     what makes the rename itself survive a power cut. With --threads N,
//     N threads take the paths one at a time from a shared counter, so that
//     up to N flushes wait on the disk at once (N = 1, the default, is the
//     plain loop on the main thread).
//   sembrix-floor --walk [--threads N] FOLDER
//     Walks FOLDER with opendir/readdir, following no links, and opens and
//     reads the first 4 KiB of every file named panel.cfg in any letter case.
//     With --threads N, N threads share a queue of folders still to read:
//     each takes a folder, reads it, queues the folders in it and reads the
//     panel files in it; the files are met in no particular order. N = 1,
//     the default, is the depth-first walk on the main thread.
//
// Prints the number of files and the seconds taken.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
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
    if (got < 0) {
      ::close(in);
      return false;
    }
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

int loop(const char* list_file, bool sync_folder, unsigned threads) {
  std::ifstream list(list_file);
  std::vector<std::string> paths;
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) paths.push_back(line);
  std::atomic<std::size_t> next{0}, failed{0};
  std::atomic<int> last_error{0};
  auto work = [&] {
    std::vector<char> buffer;
    for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
      if (replace_in_place(paths[i], buffer, sync_folder)) continue;
      last_error = errno;
      ++failed;
    }
  };
  const auto start = std::chrono::steady_clock::now();
  if (threads <= 1) {
    work();
  } else {
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
    for (std::thread& worker : workers) worker.join();
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%zu %.6f\n", paths.size() - failed, took.count());
  if (failed != 0)
    std::fprintf(stderr, "sembrix-floor: %zu files failed: %s\n", failed.load(), std::strerror(last_error));
  return failed == 0 ? 0 : 1;
}

// A folder entry's type without following a link (d_type, or lstat where
// the file system gives no type).
unsigned char entry_type(const dirent& entry, const std::string& path) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return DT_UNKNOWN;
  return S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
}

bool read_head(const std::string& path, char* head) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::read(fd, head, 4096) >= 0;
  ::close(fd);
  return ok;
}

// Reads one folder as the scan does: every panel file's head is read (and
// counted in `files`), and each subfolder handed to `subfolder` as it comes,
// while the folder is still open.
template <class Files, class Subfolder>
void read_folder(const std::string& folder, char* head, Files& files, Subfolder subfolder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    std::string path = folder + '/' + name;
    const unsigned char type = entry_type(*entry, path);
    if (type == DT_DIR) {
      subfolder(std::move(path));
    } else if (type == DT_REG && ::strcasecmp(name, "panel.cfg") == 0) {
      if (read_head(path, head)) ++files;
    }
  }
  ::closedir(dir);
}

// Depth first, one folder open at a time per level.
void walk(const std::string& folder, char* head, std::size_t& files) {
  read_folder(folder, head, files, [&](std::string path) { walk(path, head, files); });
}

// The folders still to read, shared by the walk's threads. The walk is over
// when the queue is empty and no thread is reading a folder (which could
// queue more).
class FolderQueue {
 public:
  explicit FolderQueue(std::string root) { folders_.push_back(std::move(root)); }
  // The next folder, waiting while others may still queue one; false when
  // the walk is over.
  bool take(std::string& folder) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !folders_.empty() || busy_ == 0; });
    if (folders_.empty()) return false;
    folder = std::move(folders_.front());
    folders_.pop_front();
    ++busy_;
    return true;
  }
  // The folders found in the one just read, and that one done.
  void done(std::vector<std::string>& found) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::string& folder : found) folders_.push_back(std::move(folder));
      --busy_;
    }
    found.clear();
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> folders_;
  unsigned busy_ = 0;
};

std::size_t parallel_walk(const std::string& root, unsigned threads) {
  FolderQueue queue(root);
  std::atomic<std::size_t> files{0};
  auto work = [&] {
    char head[4096];
    std::string folder;
    std::vector<std::string> found;
    while (queue.take(folder)) {
      read_folder(folder, head, files, [&](std::string path) { found.push_back(std::move(path)); });
      queue.done(found);
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  return files;
}

}  // namespace

int usage() {
  std::fprintf(stderr,
               "usage: sembrix-floor [--sync-folder] [--threads N] LIST\n"
               "       sembrix-floor --walk [--threads N] FOLDER\n");
  return 2;
}

int main(int argc, char** argv) {
  bool walk_mode = false, sync_folder = false;
  unsigned threads = 1;
  int i = 1;
  for (; i < argc - 1; ++i) {
    if (std::strcmp(argv[i], "--walk") == 0) {
      walk_mode = true;
    } else if (std::strcmp(argv[i], "--sync-folder") == 0) {
      sync_folder = true;
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 2 < argc) {
      char* end = nullptr;
      const unsigned long n = std::strtoul(argv[++i], &end, 10);
      if (*end != '\0' || n == 0 || n > 1024) return usage();
      threads = static_cast<unsigned>(n);
    } else {
      return usage();
    }
  }
  if (i != argc - 1 || (walk_mode && sync_folder)) return usage();
  if (!walk_mode) return loop(argv[i], sync_folder, threads);

  char head[4096];
  std::size_t files = 0;
  const auto start = std::chrono::steady_clock::now();
  if (threads <= 1) {
    walk(argv[i], head, files);
  } else {
    files = parallel_walk(argv[i], threads);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%zu %.6f\n", files, took.count());
  return 0;
}
