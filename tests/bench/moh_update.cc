// A music-on-hold update (259 records) against the simulated device over a
// pseudo-terminal, in one run. Goal: no more than 1.1 times what the serial
// writer's 50 ms pause between packets imposes on the 259 records, plus the
// restart wait. Runs at NBCAPI_TIME_SCALE (default 1: real figures).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "nbcapi/device/orbis_port_dll.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/update/orbis_update_port.h"
#include "nbcapi/update/update_thread.h"
#include "tests/support/nbsim_harness.h"
#include "tests/support/private_world.h"

// Runs one whole update on a worker thread while the main thread polls it, then holds the elapsed
// time against a budget worked out from the file itself. The simulator has to be started and
// mapped before the port opens, and the file needs its wave and end records before they are
// counted. The exit status is 0 only when the worker reports success within the budget.
int main() {
  using namespace nb;
  testing::PrivateWorld::Enter();
  int status = 1;
  {
    // The inner block destroys the worker, the port and the simulator before the private world is
    // left.
    testing::NbSim sim;
    std::string error;
    if (!sim.Start({}, &error)) {
      std::fprintf(stderr, "nbsim: %s\n", error.c_str());
      return 1;
    }
    sim.MapTo(1);
    COrbisPortDll port(1);
    if (port.Open(1, 0) != kOpenConnected) {
      std::fprintf(stderr, "the simulator does not answer\n");
      return 1;
    }
    COrbisUpdatePort update_port(&port);
    std::vector<uint8_t> samples(65536, 0x5A);
    auto file = std::make_unique<CUpdateFile>(samples.data(), samples.size());
    file->SetWaveType(3);
    file->AddWaveUpdate();
    file->AddEndRecords();
    // Both values are read now because the file moves into the worker below, leaving `file` null.
    const int records = file->GetRecordCount(0);
    const int restart_s = file->GetRestartWaitSeconds();
    CUpdateThread worker(std::move(file), CUpdateThread::kMusicOnHold, &update_port);
    const int64_t start = Clock::NowMs();
    int64_t transfer_end = -1;
    worker.Start();
    while (!worker.Join(5)) {
      // Only the first sight of the restart phase is recorded, so the transfer time is as fine as
      // the polling. It stays -1 if no poll sees that phase.
      if (transfer_end < 0 && worker.GetProgress().phase == CUpdateThread::Phase::kRestarting) {
        transfer_end = Clock::NowMs();
      }
    }
    const int64_t total = Clock::NowMs() - start;
    const double pacing = records * 50.0;
    // With 259 records the pauses come to 12,950 ms, so the budget is 14,245 ms plus the restart
    // wait, which gets no margin.
    const double budget = 1.1 * pacing + restart_s * 1000.0;
    std::printf("scale %.3g, result %d, %d records\n", Clock::Scale(), worker.GetResult(),
                records);
    std::printf("transfer %lld ms (writer pause alone %.0f ms, ratio %.3f)\n",
                static_cast<long long>(transfer_end - start), pacing,
                (transfer_end - start) / pacing);
    std::printf("whole update %lld ms, budget 1.1 x %.0f + %d000 = %.0f ms: %s\n",
                static_cast<long long>(total), pacing, restart_s, budget,
                total <= budget ? "met" : "MISSED");
    status = worker.GetResult() == CUpdateThread::kSuccess && total <= budget ? 0 : 1;
  }
  testing::PrivateWorld::Leave();
  return status;
}
