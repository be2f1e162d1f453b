// Indications back to back while requests and list work run: the simulator
// sends rings, idles and charges as fast as the link confirms them, and a
// second thread runs configuration requests, reads the two call lists and
// deletes what it read. Every indication arrives exactly once, every request
// gets its answer, and memory stays flat.
//
// The test command runs a few seconds at a small time scale. The long run:
//   NB_LOAD_SECONDS=600 NB_LOAD_SCALE=1 \
//     build/gcc/tests/robustness/robustness_load_test --gtest_filter='*Load*'
// (seconds of real time; the figures print as "LOAD ..." lines).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "nbcapi/jni/call_list_entries.h"
#include "nbcapi/jni/config_entries.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/platform/clock.h"
#include "tests/support/nbsim_harness.h"

namespace nb::testing {
namespace {

double EnvNumber(const char* name, double fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atof(v) : fallback;
}

// VmRSS of /proc/self/status in kB; -1 when it cannot be read.
long RssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The sanitizers keep freed memory aside (quarantine, shadow) and RSS grows
// with the work done; there the leak checker speaks for memory instead.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NB_LOAD_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(NB_LOAD_SANITIZED)
constexpr bool kRssMeaningful = false;
#else
constexpr bool kRssMeaningful = true;
#endif

// The numbers a test sends are unique: "0301" and a running count.
std::string NumberOf(int i) { return "0301" + std::to_string(100000 + i); }

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scale_ = EnvNumber("NB_LOAD_SCALE", 0.05);
    seconds_ = EnvNumber("NB_LOAD_SECONDS", 4);
    Clock::SetScaleForTesting(scale_);
    NbSim::Options options;
    options.time_scale = scale_;
    std::string error;
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
    sim_.MapTo(1);
    ASSERT_EQ(Library().InitPort(1), 0);
  }
  void TearDown() override {
    Library().Exit();
    sim_.Stop();
    Clock::SetScaleForTesting(0);
  }

  // Reads both lists and deletes the records it read: the physical records
  // 1..n are the n read, since new ones are appended after them.
  void Harvest() {
    std::vector<IncomingCallRow> calls;
    if (GetAnruferListe(1 << 20, &calls) == 0 && !calls.empty()) {
      for (const IncomingCallRow& row : calls) ++calls_seen_[row.number];
      int r = LoescheAnruferDaten(0, static_cast<uint32_t>(calls.size()));
      if (r != static_cast<int>(calls.size())) ++list_failures_;
    }
    std::vector<ChargeRow> charges;
    int n = GetVerbindungsdaten(1 << 20, 1 << 20, &charges);
    if (n > 0) {
      for (const ChargeRow& row : charges) ++charges_seen_[row.number];
      if (LoescheVerbindungsDaten(0, static_cast<uint32_t>(charges.size())) != 0) {
        ++list_failures_;
      }
    } else if (n != -1) {
      ++list_failures_;
    }
  }

  double scale_ = 0.05, seconds_ = 4;
  NbSim sim_;
  std::map<std::string, int> calls_seen_, charges_seen_;
  int list_failures_ = 0;
};

TEST_F(LoadTest, IndicationsBackToBackWhileRequestsAndListsRun) {
  const long rss_start = RssKb();
  long rss_middle = -1;
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::atomic<int> sim_errors{0};

  // The device's side: a ring, an idle and a charge per round; the
  // simulator queues them and sends each once the last one is confirmed, so
  // the queue is kept short here to follow the link's pace.
  NbSim* sim = &sim_;
  std::thread device([&] {
    for (int i = 0; !stop.load(); ++i) {
      const std::string ext = std::to_string(i % 4);
      if (sim->Command("ring " + ext + " " + NumberOf(i)) != "ok" ||
          sim->Command("idle " + ext) != "ok" ||
          sim->Command("charge " + ext + " " + NumberOf(i) + " 3 75") != "ok") {
        ++sim_errors;
        break;
      }
      sent.store(i + 1);
      while (!stop.load()) {
        Json state = sim->State();
        if (state["counters"]["indications_queued"].AsInt() < 6) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  });

  int requests = 0, request_failures = 0;
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::milliseconds(static_cast<int64_t>(seconds_ * 1000));
  bool middle_taken = false;
  while (std::chrono::steady_clock::now() < end) {
    std::array<std::string, 4> periods;
    ExtValues d{}, e{};
    if (GetRingLock(&periods) != 0) ++request_failures;
    if (GetMisc(&d, &e) != 0) ++request_failures;
    requests += 2;
    Harvest();
    if (!middle_taken && std::chrono::steady_clock::now() > start + (end - start) / 2) {
      rss_middle = RssKb();
      middle_taken = true;
    }
  }
  stop.store(true);
  device.join();
  ASSERT_EQ(sim_errors.load(), 0);

  // Every queued indication goes out and is confirmed; then the rest is read.
  const int total = sent.load();
  auto drained = [&] {
    Json c = sim_.State()["counters"];
    return c["indications_queued"].AsInt() == 0 &&
           c["confirmations_received"].AsInt() >= c["indications_sent"].AsInt();
  };
  for (int i = 0; i < 2000 && !drained(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(drained());
  Harvest();
  const long rss_end = RssKb();
  Json counters = sim_.State()["counters"];

  std::printf("LOAD seconds %.0f scale %.2f | rounds %d | indications sent %lld | calls read "
              "%zu charges read %zu | requests %d failed %d | confirmations missing %lld | RSS "
              "kB start %ld middle %ld end %ld\n",
              seconds_, scale_, total, static_cast<long long>(counters["indications_sent"].AsInt()),
              calls_seen_.size(), charges_seen_.size(), requests, request_failures,
              static_cast<long long>(counters["confirmations_missing"].AsInt()), rss_start,
              rss_middle, rss_end);

  EXPECT_GT(total, 10) << "the load did not run";
  EXPECT_EQ(request_failures, 0) << "of " << requests;
  EXPECT_EQ(list_failures_, 0);
  EXPECT_EQ(counters["confirmations_missing"].AsInt(), 0);
  // Each number exactly once in each list.
  int missing_calls = 0, missing_charges = 0, doubled = 0;
  for (int i = 0; i < total; ++i) {
    const std::string n = NumberOf(i);
    const int c = calls_seen_.count(n) ? calls_seen_[n] : 0;
    const int g = charges_seen_.count(n) ? charges_seen_[n] : 0;
    missing_calls += c == 0;
    missing_charges += g == 0;
    doubled += (c > 1) + (g > 1);
  }
  EXPECT_EQ(missing_calls, 0);
  EXPECT_EQ(missing_charges, 0);
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(calls_seen_.size(), static_cast<size_t>(total));
  EXPECT_EQ(charges_seen_.size(), static_cast<size_t>(total));
  // Flat memory: the second half of the run adds little (a few MB at most,
  // whatever the run's length).
  ASSERT_GT(rss_middle, 0);
  if (kRssMeaningful) EXPECT_LT(rss_end - rss_middle, 4096) << "kB";
}

}  // namespace
}  // namespace nb::testing
