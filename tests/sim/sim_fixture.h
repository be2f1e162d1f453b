// A simulator on a pseudo-terminal and a codec-only client on its other end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "nbcapi/common/json.h"
#include "tests/sim/sim_client.h"
#include "tests/support/nbsim_harness.h"

namespace nb::testing {

// The simulator runs at this time scale: its 1000 ms restart is 100 ms real.
inline constexpr double kSimScale = 0.1;
// The confirmation wait the fixture starts the simulator with: 2 s real, far
// beyond any answer of a test that confirms, so that a busy machine does not
// count as a missing confirmation. Tests of the wait itself set their own.
inline constexpr int kSimConfirmMs = 20000;

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { StartSim({}); }

  void StartSim(NbSim::Options options) {
    if (options.time_scale == 0) options.time_scale = kSimScale;
    if (options.confirm_ms == 0) options.confirm_ms = kSimConfirmMs;
    std::string error;
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
    ASSERT_TRUE(client_.Open(sim_.PtyPath(), &error)) << error;
  }

  void RestartSim(NbSim::Options options) {
    client_.Close();
    ASSERT_TRUE(sim_.Stop());
    StartSim(std::move(options));
  }

  // The answer to FF CODE DATA; fails the test when none comes.
  Bytes Ask(uint8_t code, const Bytes& data = {}) {
    Bytes answer;
    EXPECT_TRUE(client_.Exchange(code, data, &answer)) << "no answer to code " << int(code);
    return answer;
  }

  // The next payload from the device within `ms`; empty when none came.
  Bytes Next(int ms = 1000) {
    Bytes p;
    if (!client_.Receive(&p, ms)) return {};
    return p;
  }

  Json Counters() { return sim_.State()["counters"]; }

  // The counters once `name` has reached `value` (the PC's last frame may
  // still be on its way to the simulator), or after `ms` real milliseconds.
  Json CountersWhen(const char* name, int64_t value, int ms = 1000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    Json c = Counters();
    while (c[name].AsInt() < value && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      c = Counters();
    }
    return c;
  }

  NbSim sim_;
  SimClient client_;
};

}  // namespace nb::testing
