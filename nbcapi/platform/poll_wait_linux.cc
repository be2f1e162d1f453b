#include "nbcapi/platform/poll_wait.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace nb {

int PollUntil(pollfd* fds, nfds_t count, const Deadline& deadline) {
  while (true) {
    timespec ts{};
    timespec* timeout = nullptr;
    if (!deadline.Infinite()) {
      auto left = deadline.RealTimePoint() - std::chrono::steady_clock::now();
      if (left < std::chrono::steady_clock::duration::zero()) {
        left = std::chrono::steady_clock::duration::zero();
      }
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
      timeout = &ts;
    }
    int n = ppoll(fds, count, timeout, nullptr);
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

}  // namespace nb
