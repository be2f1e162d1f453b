/*
 * Converts between scaled milliseconds and real steady-clock time with one shared factor:
 * multiplying on the way in, dividing on the way out. A deadline stores its real end point, so
 * changing the factor later alters the reported remainder but not the moment of expiry.
 */
#include "nbcapi/platform/clock.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace nb {
namespace {

std::atomic<double> g_test_scale{0.0};

double ScaleFromEnvironment() {
  const char* text = std::getenv("NBCAPI_TIME_SCALE");
  if (text == nullptr || *text == '\0') return 1.0;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  // The end check rejects trailing text such as "0.5x"; writing the range test as !(value > 0.0)
  // also rejects NaN.
  if (end == text || *end != '\0' || !(value > 0.0) || value > 100.0) return 1.0;
  return value;
}

}  // namespace

double Clock::Scale() {
  double forced = g_test_scale.load(std::memory_order_relaxed);
  if (forced > 0.0) return forced;
  static const double scale = ScaleFromEnvironment();
  return scale;
}

void Clock::SetScaleForTesting(double scale) { g_test_scale.store(scale); }

std::chrono::nanoseconds Clock::Real(int64_t ms) {
  if (ms <= 0) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(static_cast<int64_t>(static_cast<double>(ms) * 1e6 * Scale()));
}

int64_t Clock::NowMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  double real_ms = std::chrono::duration<double, std::milli>(now).count();
  return static_cast<int64_t>(real_ms / Scale());
}

void Clock::SleepMs(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(Real(ms));
}

// Real clamps a negative ms to zero, so real_end_ is then just the construction time; users of
// RealTimePoint must check Infinite first.
Deadline::Deadline(int64_t ms)
    : infinite_(ms < 0), real_end_(std::chrono::steady_clock::now() + Clock::Real(ms)) {}

bool Deadline::Expired() const {
  return !infinite_ && std::chrono::steady_clock::now() >= real_end_;
}

int64_t Deadline::RemainingMs() const {
  if (infinite_) return -1;
  auto left = real_end_ - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  double ms = std::chrono::duration<double, std::milli>(left).count() / Clock::Scale();
  // A remainder of 0.4 ms reports 1, because 0 means expired.
  return ms < 1.0 ? 1 : static_cast<int64_t>(ms);
}

}  // namespace nb
