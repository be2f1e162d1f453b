/*
 * Keeps a mutex-guarded flag that waiters test themselves, so a Set that comes before the wait
 * still counts.
 */
#include "nbcapi/platform/event.h"

namespace nb {

void Event::Set() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    set_ = true;
  }
  if (auto_reset_) {
    cv_.notify_one();
  } else {
    cv_.notify_all();
  }
}

void Event::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> lock(mu_);
  return set_;
}

bool Event::Wait(int64_t ms) { return WaitUntil(Deadline(ms)); }

bool Event::WaitUntil(const Deadline& deadline) {
  std::unique_lock<std::mutex> lock(mu_);
  if (deadline.Infinite()) {
    cv_.wait(lock, [this] { return set_; });
  } else if (!cv_.wait_until(lock, deadline.RealTimePoint(), [this] { return set_; })) {
    return false;
  }
  // Cleared under the lock the wait returned with, so one Set lets a single waiter through.
  if (auto_reset_) set_ = false;
  return true;
}

}  // namespace nb
