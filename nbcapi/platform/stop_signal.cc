/*
 * Keeps the raised state as bytes waiting in a non-blocking pipe. Set writes a byte and Clear
 * drains them, while the waits only poll the read end, so one Set wakes every waiter. When the
 * pipe could not be made, Set and Clear do nothing and a wait returns false at once, even one
 * without limit.
 */
#include "nbcapi/platform/stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/poll_wait.h"

namespace nb {
namespace {

std::atomic<int> g_failures_to_inject{0};

bool InjectFailure() {
  int left = g_failures_to_inject.load();
  while (left > 0) {
    // A failed exchange reloads left, so a count of 2 fails exactly two signals even when
    // constructors race.
    if (g_failures_to_inject.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

}  // namespace

void FailNextStopSignalsForTesting(int count) { g_failures_to_inject.store(count); }

StopSignal::StopSignal() {
  if (InjectFailure()) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
}

StopSignal::~StopSignal() {
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
}

void StopSignal::Set() {
  if (write_fd_ < 0) return;
  // One byte is enough; a full pipe (EAGAIN) means the signal is already up.
  const char one = 1;
  while (write(write_fd_, &one, 1) < 0 && errno == EINTR) {
  }
}

void StopSignal::Clear() {
  if (read_fd_ < 0) return;
  char buf[64];
  while (true) {
    ssize_t n = read(read_fd_, buf, sizeof buf);
    // Several Set calls leave several bytes; reading goes on until the empty pipe gives EAGAIN.
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
}

bool StopSignal::IsSet() const { return WaitMs(0); }

bool StopSignal::WaitMs(int64_t ms) const {
  if (read_fd_ < 0) return false;
  Deadline deadline(ms);
  pollfd p{read_fd_, POLLIN, 0};
  return PollUntil(&p, 1, deadline) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace nb
