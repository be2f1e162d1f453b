#include "nbcapi/platform/stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/poll_wait.h"

namespace nb {

StopSignal::StopSignal() : handle_(-1), set_handle_(-1) {
  if (TakeInjectedFailure()) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    handle_ = fds[0];
    set_handle_ = fds[1];
  }
}

StopSignal::~StopSignal() {
  if (handle_ >= 0) close(handle_);
  if (set_handle_ >= 0) close(set_handle_);
}

bool StopSignal::Valid() const { return handle_ >= 0; }

void StopSignal::Set() {
  if (set_handle_ < 0) return;
  // One byte is enough; a full pipe (EAGAIN) means the signal is already up.
  const char one = 1;
  while (write(set_handle_, &one, 1) < 0 && errno == EINTR) {
  }
}

void StopSignal::Clear() {
  if (handle_ < 0) return;
  char buf[64];
  while (true) {
    ssize_t n = read(handle_, buf, sizeof buf);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
}

bool StopSignal::IsSet() const { return WaitMs(0); }

bool StopSignal::WaitMs(int64_t ms) const {
  if (handle_ < 0) return false;
  Deadline deadline(ms);
  pollfd p{handle_, POLLIN, 0};
  return PollUntil(&p, 1, deadline) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace nb
