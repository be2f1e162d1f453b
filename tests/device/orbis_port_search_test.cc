// The link choice of the port object without a device: the order in which
// the COM ports are tried, the questions asked, and the engine's results with
// no link open.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "nbcapi/common/messages.h"
#include "nbcapi/device/frame_codec.h"
#include "nbcapi/device/orbis_port.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/serial/port_exception.h"
#include "tests/serial/pty_pair.h"
#include "tests/support/message_capture.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

using testing::PrivateWorld;
using testing::PtyPair;
using testing::ScopedMessageCapture;

class OrbisPortSearchTest : public ::testing::Test {
 protected:
  // Long enough trials that a busy machine cannot blur their order.
  void SetUp() override { Clock::SetScaleForTesting(0.1); }
  void TearDown() override {
    Clock::SetScaleForTesting(0);
    PrivateWorld::MapComPorts({});
  }
};

// Watches the device side of several pseudo-terminals and notes, in order,
// which of them received bytes; consecutive bytes on the same port count once.
class TrialRecorder {
 public:
  explicit TrialRecorder(std::vector<PtyPair*> ports) : ports_(std::move(ports)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~TrialRecorder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<int> Trials() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return trials_;
  }

 private:
  void Run() {
    while (!stop_) {
      std::vector<pollfd> fds;
      for (PtyPair* p : ports_) fds.push_back({p->master(), POLLIN, 0});
      if (poll(fds.data(), fds.size(), 20) <= 0) continue;
      for (size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) == 0) continue;
        uint8_t buf[512];
        if (read(fds[i].fd, buf, sizeof buf) > 0) {
          int com = static_cast<int>(i) + 1;
          if (trials_.empty() || trials_.back() != com) trials_.push_back(com);
        }
      }
    }
  }

  std::vector<PtyPair*> ports_;
  std::vector<int> trials_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(OrbisPortSearchTest, SearchTriesTheStartingPortThenOneToCount) {
  PtyPair com1, com2, com3;
  ASSERT_TRUE(com1.ok() && com2.ok() && com3.ok());
  PrivateWorld::MapComPorts(
      {{1, com1.slave_path()}, {2, com2.slave_path()}, {3, com3.slave_path()}});
  ScopedMessageCapture shown({kIdNo});
  COrbisPort port(2);
  TrialRecorder recorder({&com1, &com2, &com3});
  EXPECT_EQ(port.OpenSerial(), kOpenNoDevice);
  EXPECT_EQ(recorder.Trials(), (std::vector<int>{2, 1, 2, 3}));
  EXPECT_EQ(port.CountComPorts(), 3);
  EXPECT_EQ(shown.Numbers(), (std::vector<int>{10003}));
  EXPECT_FALSE(port.IsLinkOpen());
}

TEST_F(OrbisPortSearchTest, OpenWithoutAnyDeviceAsksBeforeEachNewSearch) {
  struct Case {
    const char* name;
    std::vector<int> answers;
    size_t questions;
  } cases[] = {
      // OpenSerial asks, then Open asks once more.
      {"no", {kIdNo}, 2},
      // yes: a second search; its no ends OpenSerial, then Open asks (no).
      {"yes,no", {kIdYes, kIdNo}, 3},
  };
  for (const Case& c : cases) {
    ScopedMessageCapture shown(c.answers);
    COrbisPort port(1);
    EXPECT_EQ(port.Open(0, 0), kOpenDeclined) << c.name;
    EXPECT_EQ(shown.Count(), c.questions) << c.name;
    for (const ShownMessage& m : shown.Messages()) {
      EXPECT_EQ(m.number, 10003) << c.name;
      EXPECT_EQ(m.flags, kMbYesNo | kMbIconQuestion) << c.name;
    }
  }
}

TEST_F(OrbisPortSearchTest, CapiOnlyWithoutCapiFindsNothingAndAsksNothing) {
  ScopedMessageCapture shown;
  COrbisPort port(1);
  EXPECT_EQ(port.Open(0, 1), kOpenNoDevice);
  EXPECT_EQ(shown.Count(), 0u);
}

TEST_F(OrbisPortSearchTest, WithoutALinkTheEngineRefuses) {
  ScopedMessageCapture shown;
  COrbisPort port(1);
  EXPECT_EQ(port.RequestRaw(reqIdent, nullptr, 0, 2000), kLinkNotOpen);
  try {
    port.Transmit(reqIdent, nullptr, 0, 2000);
    ADD_FAILURE() << "Transmit did not throw";
  } catch (const CPortException& e) {
    EXPECT_EQ(e.code(), CPortException::kPortNotOpen);
  }
  // Request shows the message of its result (-6 has none); the confirmation
  // of an indication on a closed link shows 10903.
  EXPECT_FALSE(port.Request(reqIdent, nullptr, 0, 2000));
  EXPECT_EQ(shown.Count(), 0u);
  port.SendConfirmation(indStatus, 0);
  EXPECT_EQ(shown.Numbers(), (std::vector<int>{10903}));
}

// Frames the bytes a device would send for one payload.
std::vector<uint8_t> DeviceFrame(std::vector<uint8_t> payload) {
  FrameCodec codec;
  const uint8_t* in = payload.data();
  size_t n = payload.size();
  size_t size = codec.Encode(FrameCodec::kChannel, &in, &n);
  return std::vector<uint8_t>(in, in + size);
}

TEST_F(OrbisPortSearchTest, AConfirmationRightAfterAnAnswerLeavesTheAnswerToTheRequest) {
  // The device answers the identification and, in the same burst, reports an
  // extension state: the reader confirms the report while the requester has
  // not yet taken its answer.
  PtyPair com1;
  ASSERT_TRUE(com1.ok());
  PrivateWorld::MapComPorts({{1, com1.slave_path()}});
  std::atomic<bool> stop{false};
  std::vector<uint8_t> heard;
  std::thread device([&] {
    bool answered = false;
    while (!stop) {
      std::vector<uint8_t> got = com1.Read(1, 20);
      heard.insert(heard.end(), got.begin(), got.end());
      if (!answered && !got.empty()) {
        Clock::SleepMs(20);  // the rest of the request frame
        std::vector<uint8_t> burst = DeviceFrame({0xFF, rspIdent, 0, 'X', 0});
        std::vector<uint8_t> ind(94, 0);
        ind[0] = 0xFF;
        ind[1] = indStatus;
        std::vector<uint8_t> report = DeviceFrame(ind);
        burst.insert(burst.end(), report.begin(), report.end());
        com1.Write(burst);
        answered = true;
      }
    }
  });
  COrbisPort port(1);
  ASSERT_EQ(port.OpenComPort(1), 0);
  EXPECT_EQ(port.RequestRaw(reqIdent, nullptr, 0, 2000), 0);
  EXPECT_EQ(port.last_answer_code(), rspIdent);
  Clock::SleepMs(200);
  stop = true;
  device.join();
  // The request went out once, and the confirmation of the report followed.
  std::vector<uint8_t> confirmation = DeviceFrame({0xFF, cnfStatus, 0});
  auto count = [&](const std::vector<uint8_t>& frame) {
    int n = 0;
    for (size_t i = 0; i + frame.size() <= heard.size(); ++i) {
      if (std::equal(frame.begin(), frame.end(), heard.begin() + i)) ++n;
    }
    return n;
  };
  EXPECT_EQ(count(DeviceFrame({0xFF, reqIdent})), 1);
  EXPECT_EQ(count(confirmation), 1);
}

TEST(OrbisPortMessageTest, EveryEngineResultHasItsMessage) {
  struct Row {
    int result;
    int number;
    unsigned icon;
  } rows[] = {
      {-5, 10950, kMbIconExclamation}, {-4, 10950, kMbIconExclamation},
      {2, 10950, kMbIconExclamation},  {-3, 10900, kMbIconExclamation},
      {-1, 10900, kMbIconExclamation}, {4, 10900, kMbIconExclamation},
      {-2, 10901, kMbIconExclamation}, {1, 10103, kMbIconExclamation},
      {3, 10101, kMbIconStop},         {5, 10905, kMbIconStop},
      {255, 10905, kMbIconStop},       {12, 10106, kMbIconStop},
      {13, 10107, kMbIconStop},        {14, 10108, kMbIconStop},
      {0, 0, 0},                       {6, 0, 0},
      {-6, 0, 0},                      {100, 0, 0},
  };
  for (const Row& row : rows) {
    unsigned icon = 99;
    EXPECT_EQ(COrbisPort::MessageForResult(row.result, &icon), row.number) << row.result;
    EXPECT_EQ(icon, row.icon) << row.result;
  }
}

}  // namespace
}  // namespace nb
