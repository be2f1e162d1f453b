/*
 * Turns positioned reads and writes, rename, truncate, file size and record locks into calls with
 * simple results. The three writing calls first pass through one process-wide countdown, so a test
 * can make a chosen one fail with EIO before the file is touched. The lock calls share one fcntl
 * loop that starts again after a signal.
 */
#include "nbcapi/platform/dbase_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace nb::dbase {

namespace {

std::atomic<int> g_fail_countdown{0};
std::atomic<bool> g_fault_injected{false};

// True when this write is the one to fail.
bool InjectFault() {
  int n = g_fail_countdown.load(std::memory_order_relaxed);
  if (n <= 0) return false;
  // fetch_sub returns the value before the decrement, so of several threads racing here only the
  // one that takes the counter from 1 to 0 fails. Armed with 3, the calls see 3, 2 and 1, and the
  // third fails.
  if (g_fail_countdown.fetch_sub(1) != 1) return false;
  g_fault_injected = true;
  errno = EIO;
  return true;
}

}  // namespace

void FailNthWriteForTesting(int n) {
  g_fault_injected = false;
  g_fail_countdown = n;
}

bool WriteFaultInjectedForTesting() { return g_fault_injected.load(); }

bool RenameFile(const char* from, const char* to) {
  if (InjectFault()) return false;
  return std::rename(from, to) == 0;
}

bool TruncateFile(int fd, off_t size) {
  if (InjectFault()) return false;
  return ftruncate(fd, size) == 0;
}

bool PreadAll(int fd, void* buf, size_t size, off_t offset) {
  auto* p = static_cast<uint8_t*>(buf);
  while (size > 0) {
    ssize_t n = pread(fd, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file; the part already read stays in buf.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

bool PwriteAll(int fd, const void* buf, size_t size, off_t offset) {
  if (InjectFault()) return false;
  auto* p = static_cast<const uint8_t*>(buf);
  while (size > 0) {
    ssize_t n = pwrite(fd, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

int64_t FileSize(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

namespace {

bool SetLock(int fd, off_t byte, short type, int cmd) {
  // The zero fill matters: open file description locks need l_pid to be 0.
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  for (;;) {
    if (fcntl(fd, cmd, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool TryLockByte(int fd, off_t byte, LockKind kind) {
  if (kind == LockKind::kNone) return true;
  return SetLock(fd, byte, kind == LockKind::kRead ? F_RDLCK : F_WRLCK, F_OFD_SETLK);
}

bool LockByte(int fd, off_t byte, LockKind kind) {
  if (kind == LockKind::kNone) return true;
  return SetLock(fd, byte, kind == LockKind::kRead ? F_RDLCK : F_WRLCK, F_OFD_SETLKW);
}

void UnlockByte(int fd, off_t byte) { SetLock(fd, byte, F_UNLCK, F_OFD_SETLK); }

}  // namespace nb::dbase
