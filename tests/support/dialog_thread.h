// A stand-in for the Java program's event dispatch thread and its message
// hook, for tests of what the library does while messages are raised.
//
// The thread runs tasks one after another, as the event dispatch thread runs
// events. The hook it installs behaves like NbCapi.showMessage: called on
// this thread it shows the message at once (records it); called on any other
// thread it hands the message over and waits until this thread has shown it,
// as invokeAndWait does. Unlike invokeAndWait that wait is bounded: a message
// not shown in time counts as a deadlock and the raising thread goes on with
// the cautious answer, so a test of a deadlock fails instead of hanging.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nb::testing {

class DialogThread {
 public:
  // `handover_limit_ms`: real milliseconds a hand-over waits before it counts
  // as a deadlock.
  explicit DialogThread(int64_t handover_limit_ms = 5000);
  // Removes the hook and ends the thread.
  ~DialogThread();
  DialogThread(const DialogThread&) = delete;
  DialogThread& operator=(const DialogThread&) = delete;

  // Runs `body` on this thread inside an entry point of the library, as the
  // JNI entry guard does for a call made on the event dispatch thread, and
  // waits until it has returned.
  void RunEntry(const std::function<void()>& body);

  // The texts shown, in order (all of them on this thread).
  std::vector<std::string> Shown();
  // Hand-overs given up: each is a message the raising thread waited for in
  // vain while this thread could not show it.
  int Deadlocks();

 private:
  struct Task {
    std::function<void()> run;
    bool done = false;
    bool cancelled = false;
  };
  void Loop();
  int Hook(const std::string& caption, const std::string& text, unsigned flags);
  void Post(const std::shared_ptr<Task>& task);

  const int64_t handover_limit_ms_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<Task>> tasks_;
  std::vector<std::string> shown_;
  int deadlocks_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace nb::testing
