/*
 * Checks time scaling, deadlines and events against the real steady clock. At a scale of 0.1 a
 * wait of 1000 ms takes about 100 real ms, which keeps the tests short. The scale is shared by the
 * whole process, so each test that sets it passes 0 at its end.
 */
#include "nbcapi/platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "nbcapi/platform/event.h"

namespace nb {
namespace {

using std::chrono::steady_clock;

double RealMsSince(steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(steady_clock::now() - start).count();
}

TEST(ClockTest, ScaleCompressesSleepsAndTimeouts) {
  Clock::SetScaleForTesting(0.1);
  auto start = steady_clock::now();
  int64_t scaled_start = Clock::NowMs();
  Clock::SleepMs(1000);
  double real = RealMsSince(start);
  EXPECT_GE(real, 100.0);
  EXPECT_LT(real, 700.0);  // unscaled it would be 1000 ms; room for a busy machine
  // Elapsed time reads back in the same scaled milliseconds.
  EXPECT_GE(Clock::NowMs() - scaled_start, 1000);
  Clock::SetScaleForTesting(0);
}

TEST(ClockTest, DeadlineCountsDownAndNegativeNeverExpires) {
  Clock::SetScaleForTesting(0.1);
  Deadline d(500);
  EXPECT_FALSE(d.Expired());
  EXPECT_GT(d.RemainingMs(), 0);
  EXPECT_LE(d.RemainingMs(), 500);
  // Sleeps 100 scaled ms past the deadline of 500.
  Clock::SleepMs(600);
  EXPECT_TRUE(d.Expired());
  EXPECT_EQ(d.RemainingMs(), 0);
  Deadline forever(-1);
  EXPECT_FALSE(forever.Expired());
  EXPECT_EQ(forever.RemainingMs(), -1);
  Clock::SetScaleForTesting(0);
}

TEST(EventTest, ManualResetStaysSetForEveryWaiter) {
  Event e(Event::Reset::kManual);
  EXPECT_FALSE(e.Wait(0));
  e.Set();
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(e.Wait(0));
  e.Clear();
  EXPECT_FALSE(e.IsSet());
}

TEST(EventTest, AutoResetReleasesOneWaiter) {
  Event e(Event::Reset::kAuto);
  e.Set();
  EXPECT_TRUE(e.Wait(0));
  EXPECT_FALSE(e.Wait(0));
}

TEST(EventTest, TimedWaitTimesOutThenWakesOnSet) {
  Clock::SetScaleForTesting(0.1);
  Event e;
  auto start = steady_clock::now();
  EXPECT_FALSE(e.Wait(1000));
  // 1000 scaled ms are 100 real ms; 95 leaves a little room for rounding.
  EXPECT_GE(RealMsSince(start), 95.0);
  std::thread setter([&] {
    Clock::SleepMs(200);
    e.Set();
  });
  start = steady_clock::now();
  EXPECT_TRUE(e.Wait(10000));
  // The full timeout would take 1000 real ms, so less than 900 shows that Set ended the wait, not
  // the timeout.
  EXPECT_LT(RealMsSince(start), 900.0);
  setter.join();
  Clock::SetScaleForTesting(0);
}

}  // namespace
}  // namespace nb
