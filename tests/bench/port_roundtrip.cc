// Measures the port object against the simulator on a pseudo-terminal, at
// the real time scale, in one run:
//   1. the round trip of a request answered at once, beside the same
//      exchange made by a bare client (the frame codec on the raw terminal):
//      the difference is the library's own overhead (goal: median <= 2 ms);
//   2. reading every configuration record in sequence, against what the 50 ms
//      pause of the writer after each packet alone imposes (goal: <= 1.1x).
//
//   build/gcc/tests/bench/port_roundtrip [SAMPLES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "nbcapi/device/orbis_port_dll.h"
#include "nbcapi/platform/clock.h"
#include "tests/sim/sim_client.h"
#include "tests/support/nbsim_harness.h"
#include "tests/support/private_world.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int samples = argc > 1 ? std::atoi(argv[1]) : 60;
  if (samples < 5) samples = 5;
  unsetenv("NBCAPI_TIME_SCALE");
  nb::testing::PrivateWorld::Enter();
  nb::testing::NbSim sim;
  nb::testing::NbSim::Options options;
  options.time_scale = 1;
  std::string error;
  if (!sim.Start(options, &error)) {
    std::fprintf(stderr, "nbsim: %s\n", error.c_str());
    return 1;
  }

  // The bare client first: the simulator's own time plus the terminal's.
  std::vector<double> bare;
  {
    nb::testing::SimClient client;
    if (!client.Open(sim.PtyPath(), &error)) {
      std::fprintf(stderr, "client: %s\n", error.c_str());
      return 1;
    }
    for (int i = 0; i < samples; ++i) {
      nb::testing::Bytes answer;
      auto t0 = Clock::now();
      if (!client.Exchange(nb::reqGetCLIPCLIR, {}, &answer)) return 1;
      bare.push_back(Ms(Clock::now() - t0));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  sim.MapTo(1);
  nb::COrbisPortDll port(1);
  if (port.OpenComPort(1) != 0) {
    std::fprintf(stderr, "COM1 did not open\n");
    return 1;
  }
  std::vector<double> engine;
  for (int i = 0; i < samples; ++i) {
    // Past the writer's pause after the previous packet.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    auto t0 = Clock::now();
    if (port.RequestRaw(nb::reqGetCLIPCLIR, nullptr, 0, 2000) != 0) return 1;
    engine.push_back(Ms(Clock::now() - t0));
  }
  double overhead = Median(engine) - Median(bare);
  std::printf("round trip: bare client median %.3f ms, port object median %.3f ms, "
              "overhead %.3f ms (goal <= 2 ms)\n",
              Median(bare), Median(engine), overhead);

  // Every record read back to back: each request is one packet, so the
  // writer's pause alone takes 50 ms per record.
  const uint8_t reads[] = {nb::reqGetMSN,          nb::reqGetPreferedDialtone,
                           nb::reqGetCallWaitingTone, nb::reqGetRingCircuit,
                           nb::reqGetHotDialList,  nb::reqGetDivertData,
                           nb::reqGetCLIPCLIR,     nb::reqGetChargeScore,
                           nb::reqGetMisc,         nb::reqGetRingLock};
  std::vector<double> ratios;
  for (int round = 0; round < 5; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    auto t0 = Clock::now();
    for (uint8_t code : reads) {
      if (port.RequestRaw(code, nullptr, 0, 2000) != 0) return 1;
    }
    double total = Ms(Clock::now() - t0);
    // The last packet's pause is not part of the sequence's time.
    double floor = 50.0 * (sizeof reads - 1);
    ratios.push_back(total / floor);
  }
  std::printf("all %zu records in sequence: median %.3f x the writer pauses (goal <= 1.1)\n",
              sizeof reads, Median(ratios));
  port.CloseLink();
  sim.Stop();
  nb::testing::PrivateWorld::Leave();
  bool ok = overhead <= 2.0 && Median(ratios) <= 1.1;
  return ok ? 0 : 3;
}
