#include "tests/support/dialog_thread.h"

#include <chrono>

#include "nbcapi/platform/message_presenter.h"

namespace nb::testing {

DialogThread::DialogThread(int64_t handover_limit_ms)
    : handover_limit_ms_(handover_limit_ms), thread_([this] { Loop(); }) {
  SetMessageHook([this](const std::string& caption, const std::string& text, unsigned flags) {
    return Hook(caption, text, flags);
  });
}

DialogThread::~DialogThread() {
  SetMessageHook(nullptr);
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void DialogThread::Loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    std::shared_ptr<Task> task = tasks_.front();
    tasks_.pop_front();
    if (task->cancelled) continue;
    lock.unlock();
    task->run();
    lock.lock();
    task->done = true;
    cv_.notify_all();
  }
}

void DialogThread::Post(const std::shared_ptr<Task>& task) {
  std::lock_guard<std::mutex> lock(mu_);
  tasks_.push_back(task);
  cv_.notify_all();
}

void DialogThread::RunEntry(const std::function<void()>& body) {
  auto task = std::make_shared<Task>();
  task->run = [&body] {
    EntryPointScope inside(true);
    body();
  };
  Post(task);
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [&] { return task->done; });
}

int DialogThread::Hook(const std::string&, const std::string& text, unsigned flags) {
  const int cautious = IsQuestion(flags) ? kIdNo : kIdOk;
  if (std::this_thread::get_id() == thread_.get_id()) {
    std::lock_guard<std::mutex> lock(mu_);
    shown_.push_back(text);
    return cautious;
  }
  auto task = std::make_shared<Task>();
  task->run = [this, text] {
    std::lock_guard<std::mutex> lock(mu_);
    shown_.push_back(text);
  };
  Post(task);
  std::unique_lock<std::mutex> lock(mu_);
  if (!cv_.wait_for(lock, std::chrono::milliseconds(handover_limit_ms_),
                    [&] { return task->done; })) {
    task->cancelled = true;
    ++deadlocks_;
  }
  return cautious;
}

std::vector<std::string> DialogThread::Shown() {
  std::lock_guard<std::mutex> lock(mu_);
  return shown_;
}

int DialogThread::Deadlocks() {
  std::lock_guard<std::mutex> lock(mu_);
  return deadlocks_;
}

}  // namespace nb::testing
