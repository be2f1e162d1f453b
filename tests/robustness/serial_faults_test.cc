// Every device fault mode of the simulator against every kind of entry point,
// over the serial link: the result, the time taken against the time the
// request engine allows (three attempts of the command's time-out), the
// messages shown, a library that works for the next call, and no thread or
// descriptor left behind. Each row is printed as "FAULT serial ...".
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "nbcapi/jni/config_entries.h"
#include "nbcapi/jni/diversion_entries.h"
#include "nbcapi/jni/ident_entries.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/jni/update_entries.h"
#include "nbcapi/platform/clock.h"
#include "tests/robustness/fault_files.h"
#include "tests/robustness/fault_modes.h"
#include "tests/robustness/fault_probe.h"
#include "tests/support/nbsim_harness.h"
#include "tests/support/private_world.h"

namespace nb::testing {
namespace {

constexpr double kScale = 0.05;

// Scaled limits. MSN detection: the external diversion query (14 s), then
// ten set commands of three 2000 ms attempts at worst, with their pauses.
constexpr int64_t kMsnDetectionLimitMs = 14000 + 10 * (3 * 2000 + 4000);
// An update: the announcement (three InitUpdate of three 4000 ms attempts),
// the restart wait and 30 s of identification, the starter's polling; plus
// per record the worst the mode costs it.
constexpr int64_t kUpdateLimitMs = 3 * 3 * 4000 + 10000 + 30000 + 2000;
// The music-on-hold block: 259 records.
constexpr int64_t kMohRecords = 259;

struct Operation {
  const char* name;
  std::function<int(bool*)> run;
  int64_t limit_ms;        // scaled: the longest the operation may take
  bool shows = false;      // a failed request shows its message (not quiet)
  bool lost_answer_ok = true;  // still succeeds when one answer in two is lost
};

class SerialFaultTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    Clock::SetScaleForTesting(kScale);
    NbSim::Options options;
    options.time_scale = kScale;
    options.restart_ms = 200;
    std::string error;
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
    sim_.MapTo(1);
    ASSERT_EQ(Library().InitPort(1), 0);
    std::array<std::string, kIdentFields> fields;
    ASSERT_EQ(Ident(&fields), 0);
    dir_ = PrivateWorld::Dir("serial_faults");
    firmware_ = WriteFirmwareFile(dir_);
    wave_ = WriteWaveFile(dir_, 800);
  }
  void TearDown() override {
    Library().Exit();
    sim_.Stop();
    Clock::SetScaleForTesting(0);
  }

  std::vector<Operation> Operations() {
    const int64_t one_request = 3 * 2000 + 1500;
    return {
        {"read", [](bool* ok) {
           std::array<std::string, 4> periods;
           int r = GetRingLock(&periods);
           *ok = r == 0;
           return r;
         }, one_request},
        {"write", [](bool* ok) {
           int r = SetRingLock({"01:00+02:00", "03:00-04:00", "05:00+06:00", "07:00-08:00"});
           *ok = r == 0;
           return r;
         }, one_request, true},
        {"ident", [](bool* ok) {
           std::array<std::string, kIdentFields> fields;
           int r = Ident(&fields);
           *ok = r == 0;
           return r;
         }, one_request},
        {"extdiv query", [](bool* ok) {
           std::array<std::string, kExternalDiversions> msns, targets;
           std::array<int32_t, kExternalDiversions> types;
           int r = GetExterneRufUmleitung(&msns, &targets, &types);
           *ok = r == 1;
           return r;
         }, 14000 + one_request},
        {"msn detection", [](bool* ok) {
           int start = StartMsnErmittlung();
           int end = BeendeMsnErmittlung();
           *ok = start == 0 && end == 0;
           return start * 10 + end;
         }, kMsnDetectionLimitMs},
        {"firmware update", [this](bool* ok) {
           int r = Update(firmware_, 1);
           *ok = r >= 2;
           return r;
         }, kUpdateLimitMs + 4 * 6 * 2000, false, false},
        {"moh update", [this](bool* ok) {
           int r = Update(wave_, 5);
           *ok = r >= 2;
           return r;
         }, kUpdateLimitMs + kMohRecords * 3000, false, false},
    };
  }

  NbSim sim_;
  std::string dir_, firmware_, wave_;
};

TEST_P(SerialFaultTest, EveryOperationEndsInTimeAndLeavesTheLibraryUsable) {
  const Mode& mode = GetParam();
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(std::string(mode.name) + " / " + op.name);
    ASSERT_EQ(sim_.Command(mode.command), "ok");
    Observation o = Observe(op.run);
    ASSERT_EQ(sim_.Command("fault none"), "ok");
    ReportCell("serial", mode.name, op.name, o, op.limit_ms);
    if (mode.expect == Expect::kOk && (!mode.loses_some || op.lost_answer_ok)) {
      EXPECT_TRUE(o.ok) << o.result;
    }
    if (mode.expect != Expect::kOk) {
      EXPECT_FALSE(o.ok) << o.result;
    }
    if (op.shows && mode.expect == Expect::kNoAnswer) {
      EXPECT_EQ(o.messages, std::vector<int>{10900});
    }
    if (op.shows && mode.expect == Expect::kBadStatus) {
      EXPECT_EQ(o.messages, std::vector<int>{10905});
    }
    if (mode.expect == Expect::kOk && (!mode.loses_some || op.lost_answer_ok)) {
      EXPECT_EQ(o.messages, std::vector<int>{});
    }

    // The next call works once the device behaves again.
    std::array<std::string, kIdentFields> fields;
    EXPECT_EQ(Ident(&fields), 0);
    std::array<std::string, 4> periods;
    EXPECT_EQ(GetRingLock(&periods), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SerialFaultTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return ModeTestName(info.param.name);
                         });

}  // namespace
}  // namespace nb::testing
