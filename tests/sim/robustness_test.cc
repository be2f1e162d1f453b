// Bad input on the line and on the control socket, bad command lines, a PC
// that closes and reopens the port, the shell form of the control client and
// the line pacing.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "nbcapi/platform/clock.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/private_world.h"

namespace nb::testing {
namespace {

using Steady = std::chrono::steady_clock;

// Runs a shell command; returns its exit status and its output.
int Shell(const std::string& command, std::string* output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  size_t n;
  output->clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SimRobustnessTest : public SimTest {
 protected:
  std::string TextOfIdent() {
    Bytes a = Ask(0x09);
    std::string s(a.begin() + 3, a.end());
    return s.substr(0, s.find('\0'));
  }
};

TEST_F(SimRobustnessTest, BadInputNeverStopsTheDevice) {
  Bytes ident = {0xFF, 0x09};
  struct Case {
    const char* name;
    Bytes bytes;
    int bad_frames;  // frames the device must count as discarded
  };
  Bytes long_frame = {0x7E};
  for (int i = 0; i < 1100; ++i) long_frame.push_back(0x42);
  Bytes bad_check = {0x7E, 0xFF, 0x09, 0x9D, 0xFF, 0x7E};  // right one is 9D FE
  const Case cases[] = {
      {"garbage without flags", {0x00, 0x41, 0x99, 0xFE}, 0},
      {"bad check sequence", bad_check, 1},
      {"over-long frame", long_frame, 1},
      {"one byte between flags", {0x7E, 0x55, 0x7E}, 1},
      {"escape before the flag", {0x7E, 0x7D, 0x7E}, 0},  // 7D 7E is data: no frame ends
      {"empty frames", {0x7E, 0x7E, 0x7E}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t before = Counters()["bad_frames"].AsInt();
    ASSERT_TRUE(client_.SendRaw(c.bytes));
    // A flag ends whatever is open; the next good frame is answered.
    ASSERT_TRUE(client_.SendRaw({0x7E}));
    Bytes a = Ask(0x09);
    EXPECT_EQ(a[1], 0x49);
    EXPECT_GE(Counters()["bad_frames"].AsInt() - before, c.bad_frames);
  }
  // Payloads too short to carry a code are counted, not answered.
  ASSERT_TRUE(client_.Send({0xFF}));
  EXPECT_TRUE(client_.Quiet(50));
  EXPECT_EQ(Ask(0x09)[2], 0);
}

TEST_F(SimRobustnessTest, ThePcMayCloseAndReopenThePort) {
  EXPECT_EQ(Ask(0x09)[2], 0);
  client_.Close();
  // What the device sends while nobody listens is flushed by the next open.
  ASSERT_EQ(sim_.Command("ring 0 1"), "ok");
  std::string error;
  ASSERT_TRUE(client_.Open(sim_.PtyPath(), &error)) << error;
  EXPECT_EQ(Ask(0x09)[2], 0);
}

TEST_F(SimRobustnessTest, ControlErrorsAndTheShellClient) {
  for (const char* c : {"", "nonsense", "state now", "restart-ms", "restart-ms -1", "quit now",
                        "ring 0 \"open quote"}) {
    EXPECT_EQ(sim_.Command(c).rfind("error: ", 0), 0u) << "'" << c << "'";
  }
  // An over-long line gets an error and its connection is closed.
  EXPECT_EQ(sim_.Command("ident " + std::string(70000, 'x')).rfind("error: ", 0), 0u);
  EXPECT_EQ(sim_.Command("state").front(), '{') << "a new connection works";

  std::string out;
  EXPECT_EQ(Shell(NbSim::BinaryPath() + " --ctl " + sim_.ControlPath() + " ident hello world", &out), 0);
  EXPECT_EQ(out, "ok\n");
  EXPECT_EQ(sim_.State()["ident"].AsString(), "hello world");
  EXPECT_EQ(Shell(NbSim::BinaryPath() + " --ctl " + sim_.ControlPath() + " ring 7 1", &out), 1);
  EXPECT_EQ(out.rfind("error: ", 0), 0u);
  EXPECT_EQ(Shell(NbSim::BinaryPath() + " --ctl " + PrivateWorld::Root() + "/nothing state", &out), 1);
}

TEST_F(SimRobustnessTest, TooManyControlConnectionsAreToldAndClosed) {
  ASSERT_EQ(sim_.Command("state").front(), '{');  // the harness's own connection
  std::vector<int> fds;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sim_.ControlPath().c_str(), sizeof addr.sun_path - 1);
  for (int i = 0; i < 70; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    fds.push_back(fd);
  }
  auto reply = [](int fd, const std::string& send_line) {
    if (!send_line.empty()) (void)!write(fd, send_line.data(), send_line.size());
    std::string r;
    char ch;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 2000) > 0 && read(fd, &ch, 1) == 1 && ch != '\n') r.push_back(ch);
    return r;
  };
  // The 64th connection is the last one served.
  EXPECT_EQ(reply(fds[62], "state\n").front(), '{');
  for (size_t i = 63; i < fds.size(); ++i) {
    EXPECT_EQ(reply(fds[i], ""), "error: too many control connections") << i;
  }
  for (int fd : fds) close(fd);
  EXPECT_EQ(sim_.Command("ident still here"), "ok");
  EXPECT_EQ(TextOfIdent(), "still here");
}

TEST(SimCommandLineTest, BadCommandLinesAreRefused) {
  std::string dir = PrivateWorld::Dir("cmdline");
  std::string bin = NbSim::BinaryPath();
  std::ofstream(dir + "/file") << "x";
  std::ofstream(dir + "/bad.json") << "{\"records\": {\"msn\": {\"MsnTable\": 5}}}";
  std::ofstream(dir + "/broken.json") << "{\"records\": ";
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"", 2, "--pty PATH is required"},
      {"--pty", 2, "missing value"},
      {"--pty " + dir + "/t --baud fast", 2, "--baud"},
      {"--pty " + dir + "/t --restart-ms -5", 2, "--restart-ms"},
      {"--pty " + dir + "/t --confirm-ms 0", 2, "--confirm-ms"},
      {"--pty " + dir + "/t --colour blue", 2, "unknown option"},
      {"--pty " + dir + "/t --msns 123456789012345678901", 2, "at most 20"},
      {"--pty " + dir + "/t --state " + dir + "/bad.json", 2, "records.msn.MsnTable"},
      {"--pty " + dir + "/t --state " + dir + "/broken.json", 2, "offset"},
      {"--pty " + dir + "/file", 1, "not a symbolic link"},
      {"--pty " + dir + "/t --control " + dir + "/file", 1, "not a socket"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Shell(bin + " " + c.args, &out), c.status) << c.args << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
  }
  std::string content;
  std::ifstream(dir + "/file") >> content;
  EXPECT_EQ(content, "x") << "a refused path is left alone";
}

TEST(SimHarnessTest, TheSimulatorKeepsTheTestsTimeScale) {
  nb::Clock::SetScaleForTesting(0.05);
  NbSim sim;
  std::string error;
  ASSERT_TRUE(sim.Start({}, &error)) << error;
  EXPECT_EQ(sim.State()["time_scale"].AsDouble(), 0.05);
  nb::Clock::SetScaleForTesting(0);
  NbSim::Options o;
  o.time_scale = 0.25;
  NbSim other;
  ASSERT_TRUE(other.Start(o, &error)) << error;
  EXPECT_EQ(other.State()["time_scale"].AsDouble(), 0.25);
  // Stop() ends it; a second Stop() has nothing to do.
  EXPECT_TRUE(other.Stop());
  EXPECT_FALSE(other.Running());
  EXPECT_FALSE(other.Stop());
}

TEST(SimPacingTest, BaudRatePacesTheAnswers) {
  // 800 bytes of speed dial at 19,200 baud take at least 800 * 10 / 19200 s
  // = 417 ms of device time (41.7 ms real at the test scale).
  NbSim sim;
  NbSim::Options o;
  o.baud = 19200;
  o.time_scale = kSimScale;
  std::string error;
  ASSERT_TRUE(sim.Start(o, &error)) << error;
  SimClient client;
  ASSERT_TRUE(client.Open(sim.PtyPath(), &error)) << error;
  Bytes a;
  auto t0 = Steady::now();
  ASSERT_TRUE(client.Exchange(0x05, {}, &a, 5000));
  auto took = Steady::now() - t0;
  EXPECT_EQ(a.size(), 803u);
  EXPECT_GE(took, std::chrono::microseconds(static_cast<int64_t>(803 * 10 / 19200.0 * 1e6 * kSimScale)));
}

}  // namespace
}  // namespace nb::testing
