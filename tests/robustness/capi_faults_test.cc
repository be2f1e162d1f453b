// Every device fault mode of the simulator against every kind of operation,
// over the CAPI manufacturer channel (Debian's libcapi20 reaching the
// simulator as a remote controller): the port object's requests and the
// update worker. Result, time, messages, a port that works for the next
// call, no thread or descriptor left behind. Rows print as "FAULT capi ...".
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nbcapi/capi/capi_port_path.h"
#include "nbcapi/device/orbis_port_dll.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/update/orbis_update_port.h"
#include "nbcapi/update/update_file.h"
#include "nbcapi/update/update_thread.h"
#include "tests/robustness/capi_namespace.h"
#include "tests/robustness/fault_files.h"
#include "tests/robustness/fault_modes.h"
#include "tests/robustness/fault_probe.h"
#include "tests/support/nbsim_harness.h"
#include "tests/support/private_world.h"
#include "tests/support/scoped_env.h"

namespace nb::testing {
namespace {

constexpr double kScale = 0.05;
constexpr int64_t kOneRequestMs = 3 * 2000 + 1500;
// The external diversion query's own wait, then the request.
constexpr int64_t kQueryLimitMs = 14000 + kOneRequestMs;
// Detection on and off: six set commands of three 2000 ms attempts at worst,
// and the pauses between them (28.3 s with a device that answers at once).
constexpr int64_t kDetectionLimitMs = 6 * 3 * 2000 + 28300 + 1500;
// An update: the announcement (three InitUpdate of three 4000 ms attempts,
// or 30 s of quiet announcements over CAPI), the restart wait, CAPI coming
// back (25 s), the channel and 30 s of identification, the polling.
constexpr int64_t kUpdateLimitMs = 36000 + 10000 + 25000 + 30000 + 30000 + 2000;
constexpr int64_t kMohRecords = 259;

// Runs an update worker as the update entry point does: its result.
int RunWorker(CUpdateThread* worker) {
  if (!worker->Start()) return -1;
  Clock::SleepMs(2000);
  while (worker->IsRunning()) Clock::SleepMs(1000);
  worker->Join(1000);
  return worker->GetResult();
}

class CapiFaultTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    if (!InsideCapiNamespace()) return;
    Clock::SetScaleForTesting(kScale);
    NbSim::Options options;
    options.capi = true;
    options.time_scale = kScale;
    options.restart_ms = 200;
    std::string error;
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
    WriteCapiConfig(sim_.CapiPort());
    port_ = std::make_unique<COrbisPortDll>(1, MakeCapiPath());
    ASSERT_EQ(port_->Open(0, 1), kOpenConnected);
    ASSERT_TRUE(port_->IsCapiLink());
    update_port_ = std::make_unique<COrbisUpdatePort>(port_.get());
    dir_ = PrivateWorld::Dir("capi_faults");
    firmware_ = WriteFirmwareFile(dir_);
  }
  void TearDown() override {
    if (!InsideCapiNamespace()) return;
    update_port_.reset();
    port_.reset();
    sim_.Stop();
    Clock::SetScaleForTesting(0);
  }

  struct Operation {
    const char* name;
    std::function<int(bool*)> run;
    int64_t limit_ms;
    bool lost_answer_ok = true;  // succeeds even when answers are lost or late
    bool shows = false;          // a failed request shows its message
  };

  std::vector<Operation> Operations() {
    COrbisPortDll* port = port_.get();
    UpdatePort* up = update_port_.get();
    return {
        {"read", [port](bool* ok) {
           std::array<uint8_t, 41> out;
           *ok = port->GetRingLock(&out);
           return *ok ? 0 : -1;
         }, kOneRequestMs, true, true},
        {"write", [port](bool* ok) {
           *ok = port->SetRingLock(RingLockRecord{});
           return *ok ? 0 : -1;
         }, kOneRequestMs, true, true},
        {"ident", [port](bool* ok) {
           std::string text;
           *ok = port->Ident(&text, false);
           return *ok ? 0 : -1;
         }, kOneRequestMs},
        {"extdiv query", [port](bool* ok) {
           *ok = port->GetExternalDiversion();
           return *ok ? 0 : -1;
         }, kQueryLimitMs},
        {"msn detection", [port](bool* ok) {
           bool on = port->SetExtDivertData("", "12345", 2, 3000);
           bool off = port->SetExtDivertData("", "", 0, 3000);
           *ok = on && off;
           return (on ? 0 : -10) + (off ? 0 : -1);
         }, kDetectionLimitMs},
        {"firmware update", [this, up](bool* ok) {
           CUpdateThread worker(firmware_, CUpdateThread::kFirmware, up);
           int r = RunWorker(&worker);
           *ok = r == CUpdateThread::kSuccess;
           return r;
         }, kUpdateLimitMs + 4 * 6000, false},
        {"moh update", [up](bool* ok) {
           std::vector<uint8_t> samples(800, 0x80);
           auto file = std::make_unique<CUpdateFile>(samples.data(), samples.size());
           file->SetWaveType(3);
           file->AddWaveUpdate();
           file->AddEndRecords();
           CUpdateThread worker(std::move(file), CUpdateThread::kMusicOnHold, up);
           int r = RunWorker(&worker);
           *ok = r == CUpdateThread::kSuccess;
           return r;
         }, kUpdateLimitMs + kMohRecords * 3000, false},
    };
  }

  ScopedEnv library_{"NBCAPI_CAPI_LIBRARY", "libcapi20.so.3"};
  NbSim sim_;
  std::unique_ptr<COrbisPortDll> port_;
  std::unique_ptr<COrbisUpdatePort> update_port_;
  std::string dir_, firmware_;
};

TEST_P(CapiFaultTest, EveryOperationEndsInTimeAndLeavesThePortUsable) {
  if (!InsideCapiNamespace()) {
    std::string missing = CapiNamespaceMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    RunCurrentTestInNamespace(280);
    return;
  }
  const Mode& mode = GetParam();
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(std::string(mode.name) + " / " + op.name);
    ASSERT_EQ(sim_.Command(mode.command), "ok");
    Observation o = Observe(op.run);
    ASSERT_EQ(sim_.Command("fault none"), "ok");
    ReportCell("capi", mode.name, op.name, o, op.limit_ms);
    const bool reliable = !mode.loses_some && !mode.beyond_timeout;
    if (mode.expect == Expect::kOk && (reliable || op.lost_answer_ok)) {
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

    // The next call works once the device behaves again.
    std::string text;
    EXPECT_TRUE(port_->Ident(&text, false));
    std::array<uint8_t, 41> out;
    EXPECT_TRUE(port_->GetRingLock(&out));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CapiFaultTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return ModeTestName(info.param.name);
                         });

}  // namespace
}  // namespace nb::testing
