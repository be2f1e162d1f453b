#include "nbcapi/platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace nb {
namespace {

using file_io_internal::InjectFault;
using file_io_internal::ReadsDenied;
using file_io_internal::WritesDenied;

int WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    if (InjectFault()) return EIO;
    // Large writes pass the fault point once per chunk, so a sweep can stop
    // a file half written.
    size_t chunk = std::min<size_t>(data.size() - done, 64 * 1024);
    ssize_t n = ::write(fd, data.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

std::string DirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int ReadWholeFile(const std::string& path, std::string* out) {
  out->clear();
  if (ReadsDenied(path)) return EACCES;
  // O_NONBLOCK: the open of a FIFO without a writer returns at once; it
  // changes nothing for a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st;
  int kind_error = ::fstat(fd, &st) != 0 ? errno
                   : S_ISDIR(st.st_mode) ? EISDIR
                   : !S_ISREG(st.st_mode) ? EINVAL
                   : st.st_size > static_cast<off_t>(kMaxWholeFile) ? EFBIG
                                                                   : 0;
  if (kind_error != 0) {
    ::close(fd);
    return kind_error;
  }
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      out->clear();
      return err;
    }
    if (n == 0) break;
    if (out->size() + static_cast<size_t>(n) > kMaxWholeFile) {  // grew meanwhile
      ::close(fd);
      out->clear();
      return EFBIG;
    }
    out->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return 0;
}

int ReplaceFileAtomically(const std::string& path, std::string_view data, FileMode mode) {
  static std::atomic<unsigned> counter{0};
  if (InjectFault()) return EIO;
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // 0666: the umask applies, as to any new file.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int err = 0;
  if (mode == kKeepFileMode || mode == kKeepModeElsePrivate) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      if (::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
    } else if (mode == kKeepModeElsePrivate && ::fchmod(fd, 0600) != 0) {
      err = errno;
    }
  } else if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    err = errno;
  }
  if (err == 0) err = WriteAll(fd, data);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && InjectFault()) err = EIO;
  if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(tmp.c_str());
  return err;
}

bool PathExists(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

bool IsWritablePath(const std::string& path) {
  if (WritesDenied(path)) return false;
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) return false;
  std::string dir = DirName(path);
  while (::access(dir.c_str(), F_OK) != 0) {
    std::string up = DirName(dir);
    if (up == dir) break;
    dir = up;
  }
  return ::access(dir.c_str(), W_OK) == 0;
}

int MakeDirectories(const std::string& dir, FileMode mode) {
  if (dir.empty()) return EINVAL;
  std::string partial;
  size_t pos = 0;
  while (pos <= dir.size()) {
    size_t slash = dir.find('/', pos);
    if (slash == std::string::npos) slash = dir.size();
    partial = dir.substr(0, slash);
    pos = slash + 1;
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return errno;
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

FileLock::FileLock(const std::string& lock_path, FileMode mode) {
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    error_ = errno;
    return;
  }
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error_ = errno;
    ::close(fd);
    return;
  }
  handle_ = fd;
}

FileLock::~FileLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // closing releases the flock
}

}  // namespace nb
