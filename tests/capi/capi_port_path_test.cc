// The port object's CAPI path end to end: Debian's real libcapi20 reaches
// nbsim as a remote controller through its rcapi module (a .capi20rc in the
// world's HOME names 127.0.0.1 and the simulator's port).
//
// The library keeps a machine-wide application table in /dev/shm from the
// moment it is loaded, so every test runs again as a child of its own in a
// mount namespace with a private /dev/shm; the parent only checks that the
// child passed.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "nbcapi/capi/capi_library.h"
#include "nbcapi/capi/capi_port_path.h"
#include "nbcapi/device/orbis_port_dll.h"
#include "nbcapi/platform/clock.h"
#include "tests/device/record_round_trip.h"
#include "tests/device/recording_sinks.h"
#include "tests/support/nbsim_harness.h"
#include "tests/support/private_world.h"
#include "tests/support/scoped_env.h"

namespace nb {
namespace {

using testing::NbSim;
using testing::PrivateWorld;
using testing::ScopedEnv;

constexpr char kRealLibrary[] = "/usr/lib/x86_64-linux-gnu/libcapi20.so.3";
constexpr char kInside[] = "NB_CAPI_TEST_INSIDE";
constexpr double kScale = 0.1;
constexpr char kIdent[] = "$Type: K200$Subtype: DSL$Version: 31.01.07$Date: 02.02.06$Update: 1";

bool Inside() { return std::getenv(kInside) != nullptr; }

// In the parent: runs the current test in a child in its own namespace and
// reports whether it passed. Returns false when the test is to run here.
bool RanInNamespace() {
  if (Inside()) return false;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    ADD_FAILURE() << "cannot find the test program";
    return true;
  }
  self[n] = '\0';
  std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  std::string command = std::string(kInside) + "=1 timeout -s KILL 150 unshare -rm sh -c " +
                        "'mount -t tmpfs -o size=4m tmpfs /dev/shm && exec \"$0\" " +
                        "--gtest_filter=\"$1\"' '" + self + "' '" + filter + "'";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << filter << " failed in its namespace (status " << status << ")";
  return true;
}

bool CanRun(std::string* why) {
  if (access(kRealLibrary, R_OK) != 0) {
    *why = "libcapi20 is not installed";
    return false;
  }
  if (std::system("unshare -rm true 2>/dev/null") != 0) {
    *why = "no mount namespaces";
    return false;
  }
  return true;
}

#define RUN_IN_NAMESPACE()                          \
  do {                                              \
    if (!Inside()) {                                \
      std::string why;                              \
      if (!CanRun(&why)) GTEST_SKIP() << why;       \
      RanInNamespace();                             \
      return;                                       \
    }                                               \
  } while (0)

void WriteCapiConfig(int port) {
  std::ofstream(std::string(std::getenv("HOME")) + "/.capi20rc")
      << "REMOTE rcapi 127.0.0.1 " << port << "\nTRACELEVEL 0\n";
}

// The frame codec's encoding, computed here from the format itself: flags,
// escapes of 0x7E, 0x7D, 0x11, 0x13, and the check sequence over the payload
// (FCS-16 table, index complemented, high byte first).
size_t EncodedLength(const std::vector<uint8_t>& payload) {
  uint16_t table[256];
  for (unsigned i = 0; i < 256; ++i) {
    unsigned v = i;
    for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0x8408 : v >> 1;
    table[i] = static_cast<uint16_t>(v);
  }
  auto escaped = [](uint8_t b) { return b == 0x7E || b == 0x7D || b == 0x11 || b == 0x13; };
  uint16_t fcs = 0xFFFF;
  size_t length = 2;
  for (uint8_t b : payload) {
    fcs = static_cast<uint16_t>((fcs >> 8) ^ table[(fcs ^ b ^ 0xFF) & 0xFF]);
    length += escaped(b) ? 2 : 1;
  }
  fcs ^= 0xFFFF;
  length += escaped(static_cast<uint8_t>(fcs >> 8)) ? 2 : 1;
  length += escaped(static_cast<uint8_t>(fcs)) ? 2 : 1;
  return length;
}

// The simulator's CAPI counters; a null value when they cannot be had.
Json CapiStats(NbSim* sim) {
  Json out;
  std::string error;
  if (!Json::Parse(sim->Command("capi"), &out, &error)) return Json();
  return out;
}

// Waits (real time) until `pred` holds.
template <typename Pred>
bool WaitFor(Pred pred, int ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A remote CAPI server on 127.0.0.1 that accepts every connection and never
// sends a byte.
class SilentServer {
 public:
  SilentServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] {
      while (!stop_.load()) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(mu_);
        accepted_.push_back(fd);
      }
    });
  }
  // Closing the connections lets a call still waiting inside the library return.
  ~SilentServer() {
    stop_.store(true);
    if (acceptor_.joinable()) acceptor_.join();
    for (int fd : accepted_) close(fd);
    if (listener_ >= 0) close(listener_);
  }

  int port() const { return port_; }
  size_t accepted() {
    std::lock_guard<std::mutex> lock(mu_);
    return accepted_.size();
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<int> accepted_;
};

// Inside the namespace: nbsim as controller, the port open over CAPI only.
class CapiLink {
 public:
  explicit CapiLink(int restart_ms = -1) {
    Clock::SetScaleForTesting(kScale);
    NbSim::Options options;
    options.capi = true;
    options.time_scale = kScale;
    options.ident = kIdent;
    options.restart_ms = restart_ms;
    started_ = sim.Start(options, &error);
    if (!started_) return;
    WriteCapiConfig(sim.CapiPort());
    port = std::make_unique<COrbisPortDll>(1, MakeCapiPath());
    port->SetIncomingCallSink(&sinks);
    port->SetChargeSink(&sinks);
    open_result = port->Open(0, 1);
  }
  ~CapiLink() {
    port.reset();
    sim.Stop();
    Clock::SetScaleForTesting(0);
  }
  bool Ok() const { return started_ && open_result == kOpenConnected; }
  Json Capi() { return CapiStats(&sim); }

  ScopedEnv library{"NBCAPI_CAPI_LIBRARY", "libcapi20.so.3"};
  NbSim sim;
  testing::RecordingSinks sinks;
  std::unique_ptr<COrbisPortDll> port;
  std::string error;
  int open_result = -100;

 private:
  bool started_ = false;
};

TEST(CapiPortPathTest, OpensIdentifiesAndClosesTheLink) {
  RUN_IN_NAMESPACE();
  CapiLink link;
  ASSERT_TRUE(link.Ok()) << link.error << " open " << link.open_result;
  EXPECT_TRUE(link.port->IsCapiLink());
  Json c = link.Capi();
  EXPECT_TRUE(c["listening"].AsBool());
  EXPECT_TRUE(c["channel_open"].AsBool());
  EXPECT_EQ(c["registrations"].AsInt(), 1);

  std::string text;
  ASSERT_TRUE(link.port->Ident(&text, false));
  EXPECT_EQ(text, kIdent);
  EXPECT_EQ(link.sim.State()["counters"]["frames_in"].AsInt(), 1);

  link.port->CloseLink();
  EXPECT_FALSE(link.port->IsLinkOpen());
  ASSERT_TRUE(WaitFor([&] { return link.Capi()["drops"].AsInt() == 1; }));
  c = link.Capi();
  EXPECT_FALSE(c["channel_open"].AsBool());
  EXPECT_FALSE(c["listening"].AsBool());
  EXPECT_EQ(c["channel_closes"].AsInt(), 1);
  EXPECT_EQ(c["stop_listens"].AsInt(), 1);
  // Every indication the device sent was answered.
  EXPECT_GT(c["indications"].AsInt(), 0);
  EXPECT_EQ(c["responses"].AsInt(), c["indications"].AsInt());
  EXPECT_EQ(c["bad_requests"].AsInt(), 0);
}

TEST(CapiPortPathTest, EveryRecordWrittenReadsBack) {
  RUN_IN_NAMESPACE();
  CapiLink link;
  ASSERT_TRUE(link.Ok()) << link.error << " open " << link.open_result;
  ASSERT_NO_FATAL_FAILURE(testing::ExpectEveryRecordReadsBack(link.port.get()));

  // They went over CAPI, each frame in well-formed chunks.
  Json c = link.Capi();
  EXPECT_EQ(c["bad_requests"].AsInt(), 0);
  EXPECT_GT(c["data_requests"].AsInt(), 20);
  EXPECT_EQ(link.sim.State()["counters"]["bad_frames"].AsInt(), 0);
}

TEST(CapiPortPathTest, IndicationsArriveWhileRequestsRun) {
  RUN_IN_NAMESPACE();
  CapiLink link;
  ASSERT_TRUE(link.Ok()) << link.error << " open " << link.open_result;
  constexpr int kRounds = 12;
  std::atomic<bool> done{false};
  std::atomic<int> failures{0}, requests{0};
  std::thread requester([&] {
    while (!done) {
      if (link.port->RequestRaw(reqGetMisc, nullptr, 0, 2000) != 0) ++failures;
      ++requests;
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    std::string ext = std::to_string(i % 4), number = "0301" + std::to_string(2000 + i);
    ASSERT_EQ(link.sim.Command("ring " + ext + " " + number), "ok");
    ASSERT_EQ(link.sim.Command("charge " + ext + " " + number + " 4 90"), "ok");
    ASSERT_EQ(link.sim.Command("idle " + ext), "ok");
  }
  bool all = WaitFor([&] {
    return link.sinks.Calls().size() >= kRounds && link.sinks.Charges().size() >= kRounds;
  }, 30000);
  done = true;
  requester.join();
  ASSERT_TRUE(all) << link.sinks.Calls().size() << " calls, " << link.sinks.Charges().size()
                   << " charges";
  std::vector<CIncomingCall> calls = link.sinks.Calls();
  std::vector<CChargeRecord> charges = link.sinks.Charges();
  ASSERT_EQ(calls.size(), static_cast<size_t>(kRounds));
  ASSERT_EQ(charges.size(), static_cast<size_t>(kRounds));
  for (int i = 0; i < kRounds; ++i) {
    std::string number = "0301" + std::to_string(2000 + i);
    EXPECT_EQ(calls[i].number, number) << i;
    EXPECT_EQ(calls[i].slot, static_cast<uint32_t>(i % 4)) << i;
    EXPECT_EQ(charges[i].number, number) << i;
    EXPECT_EQ(charges[i].units, 4u) << i;
    EXPECT_EQ(charges[i].duration, 90u) << i;
  }
  EXPECT_EQ(failures.load(), 0) << "of " << requests.load() << " requests";
  ASSERT_TRUE(WaitFor([&] {
    Json c = link.sim.State()["counters"];
    return c["indications_queued"].AsInt() == 0 &&
           c["confirmations_received"].AsInt() >= 2 * kRounds;
  }));
  EXPECT_EQ(link.sim.State()["counters"]["confirmations_missing"].AsInt(), 0);
  // The device's stream came in chunks that cut through frames.
  Json c = link.Capi();
  bool odd_chunk = false;
  for (size_t i = 0; i < c["indication_sizes"].size(); ++i) {
    int n = static_cast<int>(c["indication_sizes"][i].AsInt());
    odd_chunk = odd_chunk || n == 1 || n == 3;
  }
  EXPECT_TRUE(odd_chunk);
}

TEST(CapiPortPathTest, FramesGoOutInChunksOf127Bytes) {
  RUN_IN_NAMESPACE();
  CapiLink link;
  ASSERT_TRUE(link.Ok()) << link.error << " open " << link.open_result;
  struct Case {
    size_t encoded;
    std::vector<int> chunks;
  } cases[] = {{127, {127}}, {128, {127, 1}}, {254, {127, 127}}};
  for (const Case& c : cases) {
    // Data of plain bytes whose frame encodes to exactly c.encoded bytes.
    std::vector<uint8_t> data;
    bool found = false;
    for (size_t n = 0; n < c.encoded && !found; ++n) {
      for (uint8_t fill : {0x41, 0x42, 0x43, 0x44}) {
        std::vector<uint8_t> payload = {0xFF, reqGetMisc};
        payload.insert(payload.end(), n, fill);
        if (EncodedLength(payload) == c.encoded) {
          data.assign(n, fill);
          found = true;
          break;
        }
      }
    }
    ASSERT_TRUE(found) << c.encoded;
    int64_t before = link.Capi()["data_requests"].AsInt();
    EXPECT_GE(link.port->RequestRaw(reqGetMisc, data.data(), data.size(), 2000), 0) << c.encoded;
    Json s = link.Capi();
    ASSERT_EQ(s["data_requests"].AsInt() - before, static_cast<int64_t>(c.chunks.size()))
        << c.encoded;
    std::vector<int> last;
    size_t count = s["request_sizes"].size();
    for (size_t i = count - c.chunks.size(); i < count; ++i) {
      last.push_back(static_cast<int>(s["request_sizes"][i].AsInt()));
    }
    EXPECT_EQ(last, c.chunks) << c.encoded;
  }
}

TEST(CapiPortPathTest, ResetControllerReconnectsAfterTheDeviceWasOff) {
  RUN_IN_NAMESPACE();
  // Off CAPI for 15 s (1.5 s here): longer than the reconnect's own pauses,
  // so the reconnect has to wait for the controller to come back.
  CapiLink link(15000);
  ASSERT_TRUE(link.Ok()) << link.error << " open " << link.open_result;
  EXPECT_EQ(link.port->ResetController(1), 1);
  EXPECT_TRUE(link.port->IsCapiLink());
  Json c = link.Capi();
  EXPECT_EQ(c["offs"].AsInt(), 1);
  EXPECT_GT(c["profiles_without_controller"].AsInt(), 0);
  EXPECT_GE(c["registrations"].AsInt(), 2);
  EXPECT_EQ(link.sim.State()["counters"]["resets"].AsInt(), 1);
  EXPECT_EQ(link.sim.State()["counters"]["restarts"].AsInt(), 1);
  std::string text;
  ASSERT_TRUE(link.port->Ident(&text, false));
  EXPECT_EQ(text, kIdent);
  link.port->CloseLink();
  EXPECT_FALSE(link.port->IsLinkOpen());
}

TEST(CapiPortPathTest, WithoutCapiOpenFallsBackToTheComPortsAtOnce) {
  RUN_IN_NAMESPACE();
  struct Case {
    const char* name;
    const char* library;  // NBCAPI_CAPI_LIBRARY
    bool path_made;       // MakeCapiPath gives a CAPI side
  } cases[] = {
      {"no CAPI configured", "", false},
      {"library missing", "libnbnocapi.so.9", false},
      {"libcapi20 without a controller configured", "libcapi20.so.3", true},
  };
  for (const Case& c : cases) {
    ScopedEnv library("NBCAPI_CAPI_LIBRARY", c.library);
    NbSim sim;
    NbSim::Options options;
    options.capi = true;  // listening, but no .capi20rc names it
    std::string error;
    ASSERT_TRUE(sim.Start(options, &error)) << c.name << ": " << error;
    sim.MapTo(1);
    std::unique_ptr<CapiPath> capi = MakeCapiPath();
    EXPECT_EQ(capi != nullptr, c.path_made) << c.name;
    COrbisPortDll port(1, std::move(capi));
    // Real time: the shortest wait on a CAPI that is there is the listen's
    // 2000 ms pause.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.Open(0, 0), kOpenConnected) << c.name;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
    EXPECT_LT(ms, 2000.0) << c.name;
    EXPECT_TRUE(port.IsLinkOpen()) << c.name;
    EXPECT_FALSE(port.IsCapiLink()) << c.name;
    EXPECT_EQ(CapiStats(&sim)["registrations"].AsInt(), 0) << c.name;
    port.CloseLink();
    sim.Stop();
  }
}

TEST(CapiPortPathTest, ASilentCapiServerIsGivenUpAndTheComPortsAreSearched) {
  RUN_IN_NAMESPACE();
  // Real time: what a user waits for before the device answers on COM1.
  SilentServer server;
  ASSERT_NE(server.port(), 0);
  WriteCapiConfig(server.port());
  ScopedEnv library("NBCAPI_CAPI_LIBRARY", "libcapi20.so.3");
  NbSim sim;
  NbSim::Options options;
  options.ident = kIdent;
  options.time_scale = 1;
  std::string error;
  ASSERT_TRUE(sim.Start(options, &error)) << error;
  sim.MapTo(1);

  auto start = std::chrono::steady_clock::now();
  COrbisPortDll port(1, MakeCapiPath());
  EXPECT_EQ(port.Open(0, 0), kOpenConnected);
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, static_cast<double>(CapiLibrary::kCallLimitMs));
  EXPECT_LT(ms, 15000.0);
  EXPECT_GE(server.accepted(), 1u) << "CAPI was not tried";
  EXPECT_TRUE(port.IsLinkOpen());
  EXPECT_FALSE(port.IsCapiLink());
  EXPECT_EQ(port.com_port_number(), 1);
  std::string text;
  ASSERT_TRUE(port.Ident(&text, false));
  EXPECT_EQ(text, kIdent);
  port.CloseLink();
  sim.Stop();
}

}  // namespace
}  // namespace nb
