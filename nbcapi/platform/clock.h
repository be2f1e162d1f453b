// The one clock every pause, time-out and wait of the project goes through.
//
// All durations in the code are written in the device's milliseconds, as the
// protocol states them. The factor NBCAPI_TIME_SCALE (default 1, read once per
// process) compresses them: a wait of 2000 ms at scale 0.05 lasts 100 ms of real
// time. Monotonic time is reported back in the same scaled milliseconds, so that
// "elapsed" and "time-out" agree whatever the scale.
#pragma once

#include <chrono>
#include <cstdint>

namespace nb {

class Clock {
 public:
  // The factor from NBCAPI_TIME_SCALE; values that do not parse or are not in
  // (0, 100] count as 1.
  static double Scale();

  // Real duration of `ms` scaled milliseconds (at least 0).
  static std::chrono::nanoseconds Real(int64_t ms);

  // Scaled milliseconds since an arbitrary fixed point (monotonic).
  static int64_t NowMs();

  // Pauses the calling thread for `ms` scaled milliseconds.
  static void SleepMs(int64_t ms);

  // For tests only: overrides the factor for this process (0 restores the
  // environment's value).
  static void SetScaleForTesting(double scale);
};

// One deadline kept across the retries of a blocking operation.
class Deadline {
 public:
  // Expires `ms` scaled milliseconds from now; a negative value never expires.
  explicit Deadline(int64_t ms);

  bool Expired() const;
  // Scaled milliseconds left (0 once expired, -1 if it never expires).
  int64_t RemainingMs() const;
  // Real time point for condition-variable waits.
  std::chrono::steady_clock::time_point RealTimePoint() const { return real_end_; }
  bool Infinite() const { return infinite_; }

 private:
  bool infinite_;
  std::chrono::steady_clock::time_point real_end_;
};

}  // namespace nb
