// The fault modes, each shown by its effect on the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "tests/sim/sim_fixture.h"

namespace nb::testing {
namespace {

using Steady = std::chrono::steady_clock;

class SimFaultTest : public SimTest {
 protected:
  void TearDown() override {
    // Outside the XON/XOFF fault no bare flow-control byte reaches the line.
    if (!xoff_expected_) EXPECT_TRUE(client_.FlowBytes().empty());
  }
  bool xoff_expected_ = false;
};

TEST_F(SimFaultTest, SilentAnswersNothingUntilFaultNone) {
  ASSERT_EQ(sim_.Command("fault silent"), "ok");
  client_.SendCommand(0x09);
  client_.SendCommand(0x81, Bytes(240, 0));
  EXPECT_EQ(CountersWhen("answers_suppressed", 2)["answers_suppressed"].AsInt(), 2);
  EXPECT_TRUE(client_.Quiet(100));
  // Indications still go out.
  ASSERT_EQ(sim_.Command("ring 0 1"), "ok");
  EXPECT_EQ(Next()[1], 0xA0);
  client_.SendCommand(0xE0, {0});
  ASSERT_EQ(sim_.Command("fault none"), "ok");
  EXPECT_EQ(Ask(0x09)[2], 0);
}

TEST_F(SimFaultTest, DropLeavesOutEveryNthAnswer) {
  ASSERT_EQ(sim_.Command("fault drop 3"), "ok");
  // Seven different requests at once; the answers tell which were dropped.
  const uint8_t codes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  for (uint8_t code : codes) ASSERT_TRUE(client_.SendCommand(code));
  std::string seen(7, '-');
  Bytes p;
  for (int got = 0; got < 5 && client_.Receive(&p, 2000); ++got) {
    for (size_t i = 0; i < 7; ++i) {
      if (p[1] == codes[i] + 0x40) seen[i] = 'a';
    }
  }
  EXPECT_TRUE(client_.Quiet(100));
  EXPECT_EQ(seen, "aa-aa-a");
  EXPECT_EQ(Counters()["answers_suppressed"].AsInt(), 2);
}

TEST_F(SimFaultTest, LateAnswersComeLate) {
  ASSERT_EQ(sim_.Command("fault late 3000"), "ok");  // 300 ms real
  auto t0 = Steady::now();
  client_.SendCommand(0x02);
  EXPECT_TRUE(client_.Quiet(200));
  Bytes a = Next(2000);
  EXPECT_EQ(a, (Bytes{0xFF, 0x42, 0x00, 1, 1, 1, 1}));
  EXPECT_GE(Steady::now() - t0, std::chrono::milliseconds(280));
  ASSERT_EQ(sim_.Command("fault none"), "ok");
  t0 = Steady::now();
  Ask(0x02);
  EXPECT_LT(Steady::now() - t0, std::chrono::milliseconds(200));
}

TEST_F(SimFaultTest, StatusFaultGoesIntoEveryAnswer) {
  ASSERT_EQ(sim_.Command("fault status 13"), "ok");
  EXPECT_EQ(Ask(0x09)[2], 13);
  EXPECT_EQ(Ask(0x87, Bytes(16, 0)), (Bytes{0xFF, 0xC7, 13}));
  EXPECT_EQ(Ask(0x80, {1}), (Bytes{0xFF, 0xC0, 0x00, 13})) << "the dial status is second";
  ASSERT_EQ(sim_.Command("fault none"), "ok");
  EXPECT_EQ(Ask(0x09)[2], 0);
}

TEST_F(SimFaultTest, CorruptAndTruncatedAnswersAreDiscarded) {
  for (const char* fault : {"corrupt", "truncate"}) {
    SCOPED_TRACE(fault);
    int discarded = client_.Discarded();
    int64_t answered = Counters()["answers_sent"].AsInt();
    ASSERT_EQ(sim_.Command(std::string("fault ") + fault), "ok");
    for (uint8_t code : {0x09, 0x07, 0x0E}) ASSERT_TRUE(client_.SendCommand(code));
    // All three answered (spoilt) before the fault goes off.
    EXPECT_EQ(CountersWhen("answers_sent", answered + 3)["answers_sent"].AsInt(), answered + 3);
    EXPECT_TRUE(client_.Quiet(100));
    ASSERT_EQ(sim_.Command("fault none"), "ok");
    // The first good frame after a truncated one also closes it.
    EXPECT_EQ(Ask(0x09)[2], 0);
    EXPECT_EQ(client_.Discarded() - discarded, 3);
  }
}

TEST_F(SimFaultTest, GarbageBetweenFramesLosesNoAnswer) {
  ASSERT_EQ(sim_.Command("fault garbage"), "ok");
  size_t raw_before = client_.Raw().size();
  size_t frame_bytes = 0;
  for (int i = 0; i < 20; ++i) {
    Bytes a = Ask(0x02);
    EXPECT_EQ(a, (Bytes{0xFF, 0x42, 0x00, 1, 1, 1, 1})) << i;
    frame_bytes += a.size() + 4;  // flags and check bytes; none of these needs escaping
  }
  // The random bytes are there, and the decoder threw them away as frames.
  EXPECT_GE(client_.Raw().size() - raw_before, frame_bytes + 20);
  EXPECT_GE(client_.Discarded(), 19);
}

TEST_F(SimFaultTest, XoffThenXonAfterItsTime) {
  xoff_expected_ = true;
  auto t0 = Steady::now();
  ASSERT_EQ(sim_.Command("fault xoff 3000"), "ok");  // 300 ms real
  auto end = Steady::now() + std::chrono::seconds(2);
  while (client_.FlowBytes().size() < 2 && Steady::now() < end) client_.Quiet(20);
  const auto& flow = client_.FlowBytes();
  ASSERT_EQ(flow.size(), 2u);
  EXPECT_EQ(flow[0].byte, 0x13);
  EXPECT_EQ(flow[1].byte, 0x11);
  EXPECT_LT(flow[0].when - t0, std::chrono::milliseconds(1000));
  EXPECT_GE(flow[1].when - flow[0].when, std::chrono::milliseconds(280));
  // The device answers meanwhile (the XOFF stops the PC, not the device).
  EXPECT_EQ(Ask(0x09)[2], 0);
}

TEST_F(SimFaultTest, FaultNoneEndsAnXoffWithXonAtOnce) {
  xoff_expected_ = true;
  ASSERT_EQ(sim_.Command("fault xoff 600000"), "ok");
  ASSERT_EQ(sim_.Command("fault none"), "ok");
  auto end = Steady::now() + std::chrono::seconds(1);
  while (client_.FlowBytes().size() < 2 && Steady::now() < end) client_.Quiet(20);
  ASSERT_EQ(client_.FlowBytes().size(), 2u);
  EXPECT_EQ(client_.FlowBytes()[1].byte, 0x11);
  EXPECT_FALSE(sim_.State()["faults"]["xoff"].AsBool());
}

TEST_F(SimFaultTest, QuittingEndsAnXoffWithXon) {
  xoff_expected_ = true;
  ASSERT_EQ(sim_.Command("fault xoff 600000"), "ok");
  auto end = Steady::now() + std::chrono::seconds(1);
  while (client_.FlowBytes().empty() && Steady::now() < end) client_.Quiet(20);
  ASSERT_EQ(client_.FlowBytes().size(), 1u);
  // Read while it quits: once its side is gone, nothing more can be read.
  auto stopped = std::async(std::launch::async, [this] { return sim_.Stop(); });
  end = Steady::now() + std::chrono::seconds(1);
  while (client_.FlowBytes().size() < 2 && Steady::now() < end) client_.Quiet(5);
  EXPECT_TRUE(stopped.get());
  ASSERT_EQ(client_.FlowBytes().size(), 2u);
  EXPECT_EQ(client_.FlowBytes()[1].byte, 0x11);
}

TEST_F(SimFaultTest, FaultCommandErrors) {
  for (const char* c : {"fault", "fault drop", "fault drop 0", "fault late x", "fault status 256",
                        "fault xoff", "fault silent 1", "fault sometimes"}) {
    EXPECT_EQ(sim_.Command(c).rfind("error: ", 0), 0u) << c;
  }
  EXPECT_EQ(sim_.State()["faults"].Dump(),
            R"({"silent":false,"drop":0,"late":0,"status":-1,"corrupt":false,"truncate":false,"garbage":false,"xoff":false})");
}

}  // namespace
}  // namespace nb::testing
