// Messages that must not be shown on the thread where they arise (a link's
// reader thread: a modal box there would stop the link from reading). They
// are shown one after another by a thread of their own, started on the first
// message and joined when the object goes.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace nb {

class DeferredMessages {
 public:
  DeferredMessages() = default;
  // Shows what is still queued, then joins the thread.
  ~DeferredMessages();
  DeferredMessages(const DeferredMessages&) = delete;
  DeferredMessages& operator=(const DeferredMessages&) = delete;

  // Queues ProgError(number, flags); returns at once. Any thread.
  void Post(int number, unsigned flags);

 private:
  void Run();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::pair<int, unsigned>> queue_;
  bool stopping_ = false;
  bool finished_ = false;  // Run has returned
  std::thread thread_;
};

}  // namespace nb
