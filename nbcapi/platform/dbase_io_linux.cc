#include "nbcapi/platform/dbase_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace nb::dbase {

namespace {

// The fault seam (dbase_io.cc), failing like the system.
bool InjectFault() {
  if (!InjectWriteFault()) return false;
  errno = EIO;
  return true;
}

int Fd(FileHandle file) { return static_cast<int>(file); }

bool Identify(const struct stat& st, FileIdentity* identity) {
  identity->volume = static_cast<uint64_t>(st.st_dev);
  identity->file = static_cast<uint64_t>(st.st_ino);
  identity->size = static_cast<int64_t>(st.st_size);
  identity->regular = S_ISREG(st.st_mode);
  return true;
}

}  // namespace

OpenResult OpenFile(const std::string& path, FileAccess access, FileCreation creation,
                    FileHandle* file) {
  *file = kNoFile;
  int flags = (access == FileAccess::kReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
  if (creation == FileCreation::kNew) flags |= O_CREAT | O_EXCL;
  if (creation == FileCreation::kAlways) flags |= O_CREAT;
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    if (errno == ENOENT) return OpenResult::kMissing;
    if (errno == EACCES || errno == EROFS || errno == EPERM) return OpenResult::kDenied;
    return OpenResult::kFailed;
  }
  *file = fd;
  return OpenResult::kOpened;
}

bool CloseFile(FileHandle file) { return file == kNoFile || ::close(Fd(file)) == 0; }

bool IdentifyFile(FileHandle file, FileIdentity* identity) {
  struct stat st;
  return ::fstat(Fd(file), &st) == 0 && Identify(st, identity);
}

bool IdentifyPath(const std::string& path, FileIdentity* identity) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && Identify(st, identity);
}

FileHandle CreateUniqueFile(const std::string& prefix, std::string* path) {
  std::string name = prefix + "XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return kNoFile;
  *path = name;
  return fd;
}

void CopyPermissions(FileHandle from, FileHandle to) {
  struct stat st;
  if (::fstat(Fd(from), &st) == 0) ::fchmod(Fd(to), st.st_mode & 07777);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RenameOpenFile(FileHandle* /*file*/, const std::string& from, const std::string& to) {
  if (InjectFault()) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;  // the handle follows the file
}

bool TruncateFile(FileHandle file, int64_t size) {
  if (InjectFault()) return false;
  return ::ftruncate(Fd(file), static_cast<off_t>(size)) == 0;
}

bool PreadAll(FileHandle file, void* buf, size_t size, int64_t offset) {
  auto* p = static_cast<uint8_t*>(buf);
  while (size > 0) {
    ssize_t n = ::pread(Fd(file), p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

bool PwriteAll(FileHandle file, const void* buf, size_t size, int64_t offset) {
  if (InjectFault()) return false;
  auto* p = static_cast<const uint8_t*>(buf);
  while (size > 0) {
    ssize_t n = ::pwrite(Fd(file), p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

int64_t FileSize(FileHandle file) {
  struct stat st;
  if (::fstat(Fd(file), &st) != 0) return -1;
  return st.st_size;
}

namespace {

// Open file description locks: advisory, per handle.
bool SetLock(FileHandle file, int64_t byte, short type, int cmd) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(byte);
  fl.l_len = 1;
  for (;;) {
    if (::fcntl(Fd(file), cmd, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool TryLockByte(FileHandle file, int64_t byte, LockKind kind) {
  if (kind == LockKind::kNone) return true;
  return SetLock(file, byte, kind == LockKind::kRead ? F_RDLCK : F_WRLCK, F_OFD_SETLK);
}

bool LockByte(FileHandle file, int64_t byte, LockKind kind) {
  if (kind == LockKind::kNone) return true;
  return SetLock(file, byte, kind == LockKind::kRead ? F_RDLCK : F_WRLCK, F_OFD_SETLKW);
}

void UnlockByte(FileHandle file, int64_t byte) { SetLock(file, byte, F_UNLCK, F_OFD_SETLK); }

}  // namespace nb::dbase
