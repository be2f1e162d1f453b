#include "nbcapi/platform/poll_wait.h"

#include <windows.h>

#include <chrono>

namespace nb {

int WaitForAnyUntil(const WaitHandle* handles, size_t count, const Deadline& deadline) {
  while (true) {
    DWORD ms = INFINITE;
    if (!deadline.Infinite()) {
      auto left = deadline.RealTimePoint() - std::chrono::steady_clock::now();
      // Rounded up, so a wait never ends before its deadline.
      auto ceil = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      if (ceil < 0) ceil = 0;
      ms = ceil >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ceil);
    }
    DWORD r = WaitForMultipleObjects(static_cast<DWORD>(count), handles, FALSE, ms);
    if (r < WAIT_OBJECT_0 + count) return static_cast<int>(r - WAIT_OBJECT_0);
    if (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + count) {
      return static_cast<int>(r - WAIT_ABANDONED_0);
    }
    if (r == WAIT_TIMEOUT) {
      // The system's timer may end a wait a little early: only the project's
      // clock says when the deadline has passed.
      if (deadline.Expired()) return -1;
      continue;
    }
    return -2;
  }
}

}  // namespace nb
