// Small waiting helpers for tests that watch other threads.
#pragma once

#include <chrono>
#include <thread>

namespace nb::testing {

// Real milliseconds since `start`.
inline double RealMsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Checks `pred` every 2 ms until it holds (true) or `real_ms` of real time
// passed (false).
template <typename Pred>
bool Eventually(Pred pred, int real_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace nb::testing
