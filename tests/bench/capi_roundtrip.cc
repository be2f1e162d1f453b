// Measures the port object's CAPI path at the real time scale, through
// Debian's real libcapi20 with nbsim as its remote controller:
//   1. the bare libcapi20 round trip, the floor of any CAPI request: an
//      application of its own puts a LISTEN_REQ, waits with
//      capi20_waitformessage and gets nbsim's LISTEN_CONF;
//   2. the port object's round trip of a request answered at once (one chunk
//      out, its confirmation, the answer's indications, decoded by the pipe
//      link), with its ratio to 1 (goal: a median under 0.5 ms);
//   3. every configuration record read in sequence (the hot-dial list's
//      answer alone comes in several indications).
// The library keeps machine-wide state in /dev/shm, so the program runs itself
// again in a mount namespace with a /dev/shm of its own (and only loads
// libcapi20 there).
//
//   build/gcc/tests/bench/capi_roundtrip [SAMPLES]
#include <dlfcn.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "nbcapi/capi/capi_port_path.h"
#include "nbcapi/device/orbis_port_dll.h"
#include "tests/support/nbsim_harness.h"
#include "tests/support/private_world.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kInside[] = "NB_CAPI_BENCH_INSIDE";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<size_t>(q * (v.size() - 1))];
}

int RunInNamespace(int argc, char** argv) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  std::string command = std::string(kInside) + "=1 timeout -s KILL 300 unshare -rm sh -c " +
                        "'mount -t tmpfs -o size=4m tmpfs /dev/shm && exec \"$0\" \"$@\"' '" +
                        self + "'";
  for (int i = 1; i < argc; ++i) command += std::string(" '") + argv[i] + "'";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The bare libcapi20 round trip: `samples` LISTEN_REQs of an application of
// its own, each followed by waitformessage and get_message for its
// LISTEN_CONF. Empty when the library or the exchange fails.
std::vector<double> BareRoundTrips(int samples) {
  void* lib = dlopen("libcapi20.so.3", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return {};
  using Register = unsigned (*)(unsigned, unsigned, unsigned, unsigned*);
  using Release = unsigned (*)(unsigned);
  using Put = unsigned (*)(unsigned, unsigned char*);
  using Get = unsigned (*)(unsigned, unsigned char**);
  using Wait = unsigned (*)(unsigned, struct timeval*);
  auto reg = reinterpret_cast<Register>(dlsym(lib, "capi20_register"));
  auto release = reinterpret_cast<Release>(dlsym(lib, "capi20_release"));
  auto put = reinterpret_cast<Put>(dlsym(lib, "capi20_put_message"));
  auto get = reinterpret_cast<Get>(dlsym(lib, "capi20_get_message"));
  auto wait = reinterpret_cast<Wait>(dlsym(lib, "capi20_waitformessage"));
  std::vector<double> trips;
  unsigned appl = 0;
  if (reg == nullptr || release == nullptr || put == nullptr || get == nullptr ||
      wait == nullptr || reg(1, 7, 2048, &appl) != 0) {
    return trips;
  }
  for (int i = 0; i < samples; ++i) {
    // LISTEN_REQ, controller 1, no info and no CIP mask (accepts no call).
    unsigned char listen[3072] = {26, 0, static_cast<unsigned char>(appl),
                                  static_cast<unsigned char>(appl >> 8), 0x05, 0x80,
                                  static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8),
                                  1, 0, 0, 0};
    auto t0 = Clock::now();
    if (put(appl, listen) != 0) break;
    bool confirmed = false;
    while (!confirmed) {
      timeval tv{2, 0};
      unsigned char* answer = nullptr;
      if (wait(appl, &tv) != 0 || get(appl, &answer) != 0 || answer == nullptr) break;
      confirmed = answer[4] == 0x05 && answer[5] == 0x81;
    }
    if (!confirmed) break;
    trips.push_back(Ms(Clock::now() - t0));
  }
  release(appl);
  if (static_cast<int>(trips.size()) != samples) trips.clear();
  return trips;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kInside) == nullptr) return RunInNamespace(argc, argv);
  int samples = argc > 1 ? std::atoi(argv[1]) : 100;
  if (samples < 5) samples = 5;
  unsetenv("NBCAPI_TIME_SCALE");
  nb::testing::PrivateWorld::Enter();
  nb::testing::NbSim sim;
  nb::testing::NbSim::Options options;
  options.time_scale = 1;
  options.capi = true;
  std::string error;
  if (!sim.Start(options, &error)) {
    std::fprintf(stderr, "nbsim: %s\n", error.c_str());
    return 1;
  }
  std::ofstream(std::string(std::getenv("HOME")) + "/.capi20rc")
      << "REMOTE rcapi 127.0.0.1 " << sim.CapiPort() << "\nTRACELEVEL 0\n";
  setenv("NBCAPI_CAPI_LIBRARY", "libcapi20.so.3", 1);
  std::vector<double> bare = BareRoundTrips(samples);
  if (bare.empty()) {
    std::fprintf(stderr, "the bare libcapi20 round trip failed\n");
    return 1;
  }
  nb::COrbisPortDll port(1, nb::MakeCapiPath());
  auto open_start = Clock::now();
  if (port.Open(0, 1) != nb::kOpenConnected) {
    std::fprintf(stderr, "the CAPI link did not open\n");
    return 1;
  }
  double open_ms = Ms(Clock::now() - open_start);

  std::vector<double> trips;
  for (int i = 0; i < samples; ++i) {
    auto t0 = Clock::now();
    if (port.RequestRaw(nb::reqGetCLIPCLIR, nullptr, 0, 2000) != 0) return 1;
    trips.push_back(Ms(Clock::now() - t0));
  }
  std::printf("open over CAPI: %.0f ms (of which the listen's fixed pause 2000 ms)\n", open_ms);
  const double bare_median = Quantile(bare, 0.5), median = Quantile(trips, 0.5);
  std::printf("bare libcapi20 round trip (LISTEN_REQ/CONF): median %.3f ms, p90 %.3f ms, max %.3f ms\n",
              bare_median, Quantile(bare, 0.9), Quantile(bare, 1.0));
  std::printf("port round trip over CAPI: median %.3f ms, p90 %.3f ms, max %.3f ms (goal: median < 0.5 ms)\n",
              median, Quantile(trips, 0.9), Quantile(trips, 1.0));
  std::printf("ratio of the medians, port / bare libcapi20: %.2f\n", median / bare_median);

  const uint8_t reads[] = {nb::reqGetMSN,          nb::reqGetPreferedDialtone,
                           nb::reqGetCallWaitingTone, nb::reqGetRingCircuit,
                           nb::reqGetHotDialList,  nb::reqGetDivertData,
                           nb::reqGetCLIPCLIR,     nb::reqGetChargeScore,
                           nb::reqGetMisc,         nb::reqGetRingLock};
  std::vector<double> sequences;
  for (int round = 0; round < 5; ++round) {
    auto t0 = Clock::now();
    for (uint8_t code : reads) {
      if (port.RequestRaw(code, nullptr, 0, 2000) != 0) return 1;
    }
    sequences.push_back(Ms(Clock::now() - t0));
  }
  std::printf("all %zu records in sequence over CAPI: median %.3f ms\n", sizeof reads,
              Quantile(sequences, 0.5));
  port.CloseLink();
  sim.Stop();
  nb::testing::PrivateWorld::Leave();
  return median < 0.5 ? 0 : 3;
}
