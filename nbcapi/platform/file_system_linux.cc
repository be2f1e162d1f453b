#include "nbcapi/platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace nb::platform {

char PathSeparator() { return '/'; }

bool IsPathSeparator(char c) { return c == '/'; }

std::string SystemErrorText(int error) {
  char buffer[256];
  // The GNU strerror_r: the text may be a static one instead of `buffer`.
  return strerror_r(error, buffer, sizeof buffer);
}

std::FILE* OpenForWritingNoTruncate(const std::string& path, int* error) {
  // Non-blocking only for the open itself: a FIFO without a reader then fails
  // with ENXIO instead of hanging the caller.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "w");  // fdopen never truncates
  if (file == nullptr) {
    *error = errno;
    ::close(fd);
  }
  return file;
}

PathKind KindOf(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  return PathKind::kOther;
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool DirectoryIdentity(const std::string& path, unsigned long long* device,
                       unsigned long long* inode) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *device = static_cast<unsigned long long>(st.st_dev);
  *inode = static_cast<unsigned long long>(st.st_ino);
  return true;
}

int MakeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

bool ListDirectory(const std::string& directory, std::vector<DirEntry>* entries) {
  entries->clear();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), &::closedir);
  if (!dir) return false;
  while (struct dirent* e = ::readdir(dir.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    PathKind kind = PathKind::kOther;
    switch (e->d_type) {
      case DT_DIR: kind = PathKind::kDirectory; break;
      case DT_REG: kind = PathKind::kFile; break;
      case DT_UNKNOWN:
      case DT_LNK: kind = KindOf(directory + "/" + name); break;
      default: break;
    }
    entries->push_back({std::move(name), kind});
  }
  return true;
}

bool ReadWholeFile(const std::string& path, size_t max_bytes, std::string* contents) {
  contents->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[8192];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { ok = false; break; }
    if (n == 0) break;
    if (contents->size() + static_cast<size_t>(n) > max_bytes) { ok = false; break; }
    contents->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) contents->clear();
  return ok;
}

}  // namespace nb::platform
