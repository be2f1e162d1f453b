// The write-fault seam both twins pass.
#include "nbcapi/platform/dbase_io.h"

#include <atomic>

namespace nb::dbase {
namespace {

std::atomic<int> g_fail_countdown{0};
std::atomic<bool> g_fault_injected{false};

}  // namespace

bool InjectWriteFault() {
  int n = g_fail_countdown.load(std::memory_order_relaxed);
  if (n <= 0) return false;
  if (g_fail_countdown.fetch_sub(1) != 1) return false;
  g_fault_injected = true;
  return true;
}

void FailNthWriteForTesting(int n) {
  g_fault_injected = false;
  g_fail_countdown = n;
}

bool WriteFaultInjectedForTesting() { return g_fault_injected.load(); }

}  // namespace nb::dbase
