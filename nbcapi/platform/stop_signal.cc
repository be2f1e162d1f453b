#include "nbcapi/platform/stop_signal.h"

#include <atomic>

namespace nb {
namespace {

std::atomic<int> g_failures_to_inject{0};

}  // namespace

void FailNextStopSignalsForTesting(int count) { g_failures_to_inject.store(count); }

bool StopSignal::TakeInjectedFailure() {
  int left = g_failures_to_inject.load();
  while (left > 0) {
    if (g_failures_to_inject.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

}  // namespace nb
