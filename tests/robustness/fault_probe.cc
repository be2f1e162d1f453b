/*
 * Counts the process's threads and descriptors through /proc, runs an operation under message
 * capture, then counts again. The counts span the whole process, so unrelated threads starting or
 * ending meanwhile show up too. The report prints the row before checking it, so a failing cell
 * still leaves its figures.
 */
#include "tests/robustness/fault_probe.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "nbcapi/platform/clock.h"
#include "tests/support/message_capture.h"

namespace nb::testing {
namespace {

// `own` entries are the listing's own (its descriptor under /proc/self/fd).
int CountEntries(const char* dir, int own) {
  DIR* d = opendir(dir);
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  // The directory stream's own descriptor is listed too: with 5 open beforehand, n is 6 and the
  // result 5.
  return n - own;
}

}  // namespace

int CountThreads() { return CountEntries("/proc/self/task", 0); }
int CountDescriptors() { return CountEntries("/proc/self/fd", 1); }

Observation Observe(const std::function<int(bool* ok)>& operation) {
  Observation o;
  const int threads = CountThreads();
  const int fds = CountDescriptors();
  {
    // Scoped so that the capture is gone before the recount.
    ScopedMessageCapture shown;
    const int64_t start = Clock::NowMs();
    o.result = operation(&o.ok);
    o.elapsed_ms = Clock::NowMs() - start;
    o.messages = shown.Numbers();
  }
  // Real time, not the scaled Clock, and not part of elapsed_ms; ending threads may need a moment
  // to leave /proc.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while ((CountThreads() != threads || CountDescriptors() != fds) &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  o.thread_delta = CountThreads() - threads;
  o.fd_delta = CountDescriptors() - fds;
  return o;
}

std::string JoinNumbers(const std::vector<int>& numbers) {
  if (numbers.empty()) return "-";
  std::string s;
  for (int n : numbers) s += (s.empty() ? "" : ",") + std::to_string(n);
  return s;
}

void ReportCell(const char* link, const char* mode, const char* operation, const Observation& o,
                int64_t limit_ms) {
  std::printf("FAULT %s | %s | %s | %s (%d) | %lld ms | %s | threads %+d fds %+d\n", link, mode,
              operation, o.ok ? "ok" : "failed", o.result, static_cast<long long>(o.elapsed_ms),
              JoinNumbers(o.messages).c_str(), o.thread_delta, o.fd_delta);
  std::fflush(stdout);
  EXPECT_LE(o.elapsed_ms, limit_ms);
  // A negative delta fails as well.
  EXPECT_EQ(o.thread_delta, 0);
  EXPECT_EQ(o.fd_delta, 0);
}

}  // namespace nb::testing
