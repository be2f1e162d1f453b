// A fixture for tests of the library's global state: a simulated telephone
// system on COM1 of the private world, both at a small time scale; the state
// is shut down after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "nbcapi/jni/library_state.h"
#include "nbcapi/platform/clock.h"
#include "tests/support/nbsim_harness.h"

namespace nb::testing {

class SimLibraryTest : public ::testing::Test {
 protected:
  static constexpr double kScale = 0.05;

  void SetUp() override {
    Clock::SetScaleForTesting(kScale);
    NbSim::Options options;
    options.time_scale = kScale;
    std::string error;
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
    sim_.MapTo(1);
  }
  void TearDown() override {
    Library().Exit();
    sim_.Stop();
    Clock::SetScaleForTesting(0);
  }

  NbSim sim_;
};

}  // namespace nb::testing
