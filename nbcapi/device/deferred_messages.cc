#include "nbcapi/device/deferred_messages.h"

#include "nbcapi/common/messages.h"
#include "nbcapi/platform/message_presenter.h"

namespace nb {

DeferredMessages::~DeferredMessages() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (!thread_.joinable()) return;
  // The thread may be showing a message that only this thread can show (the
  // Java UI thread): serve it while waiting for the end.
  WaitServingMessages(
      [this] {
        std::lock_guard<std::mutex> lock(mu_);
        return finished_;
      },
      -1);
  thread_.join();
}

void DeferredMessages::Post(int number, unsigned flags) {
  std::lock_guard<std::mutex> lock(mu_);
  queue_.emplace_back(number, flags);
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  cv_.notify_one();
}

void DeferredMessages::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) {
      finished_ = true;
      return;
    }
    auto [number, flags] = queue_.front();
    queue_.pop_front();
    lock.unlock();
    ProgError(number, flags);
    lock.lock();
  }
}

}  // namespace nb
