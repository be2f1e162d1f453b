// The port object against the simulated telephone system on a pseudo-terminal:
// identification, every record written and read back, the device's faults,
// and indications arriving while requests run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "nbcapi/common/messages.h"
#include "nbcapi/device/orbis_port_dll.h"
#include "nbcapi/platform/clock.h"
#include "tests/device/record_round_trip.h"
#include "tests/device/recording_sinks.h"
#include "tests/support/message_capture.h"
#include "tests/support/nbsim_harness.h"

namespace nb {
namespace {

using testing::NbSim;
using testing::ScopedMessageCapture;

constexpr double kScale = 0.05;

class OrbisPortSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetScaleForTesting(kScale);
    NbSim::Options options;
    options.time_scale = kScale;
    // The device waits 1 s real, not 100 ms, for each confirmation, so that
    // a busy machine is not taken for a library that never confirmed.
    options.confirm_ms = 20000;
    std::string error;
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
    sim_.MapTo(1);
    port_ = std::make_unique<COrbisPortDll>(1);
    port_->SetIncomingCallSink(&sinks_);
    port_->SetChargeSink(&sinks_);
    ASSERT_EQ(port_->Open(1, 0), kOpenConnected);
    // The COM search identified quietly, which leaves the next Request quiet.
    ASSERT_TRUE(port_->Request(reqGetMisc, nullptr, 0, 2000));
  }
  void TearDown() override {
    port_.reset();
    sim_.Stop();
    Clock::SetScaleForTesting(0);
  }

  // Waits (real time) until `pred` holds.
  template <typename Pred>
  bool WaitFor(Pred pred, int ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  NbSim sim_;
  testing::RecordingSinks sinks_;
  std::unique_ptr<COrbisPortDll> port_;
};

TEST_F(OrbisPortSimTest, IdentifiesTheDeviceAndItsSubtype) {
  std::string text;
  ASSERT_TRUE(port_->Ident(&text, false));
  EXPECT_EQ(text, "$Type: K200$Subtype: DSL$Version: 29.03.31$Date: 17.05.04$Time: 09:30$Update: 1");
  EXPECT_FALSE(port_->IsBtSubtype());
  ASSERT_EQ(sim_.Command("ident $Type: ABC$Subtype: BT2$Version: 1.0"), "ok");
  ASSERT_TRUE(port_->Ident(&text, false));
  EXPECT_EQ(text, "$Type: ABC$Subtype: BT2$Version: 1.0");
  EXPECT_TRUE(port_->IsBtSubtype());
}

TEST_F(OrbisPortSimTest, EveryRecordWrittenReadsBack) {
  ASSERT_NO_FATAL_FAILURE(testing::ExpectEveryRecordReadsBack(port_.get()));
}

TEST_F(OrbisPortSimTest, DeviceFaultsGiveTheirResultsAndMessages) {
  struct Case {
    const char* fault;
    int raw_result;
    int message;  // shown by Request, 0 for none
  } cases[] = {
      {"silent", kNoAnswer, 10900},  {"corrupt", kNoAnswer, 10900},
      {"truncate", kNoAnswer, 10900}, {"status 5", 5, 10905},
      {"status 3", 3, 10101},        {"status 1", 1, 10103},
      {"garbage", 0, 0},             {"drop 2", 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(sim_.Command(std::string("fault ") + c.fault), "ok") << c.fault;
    EXPECT_EQ(port_->RequestRaw(reqGetCLIPCLIR, nullptr, 0, 2000), c.raw_result) << c.fault;
    {
      ScopedMessageCapture shown;
      bool ok = port_->Request(reqGetCLIPCLIR, nullptr, 0, 2000);
      EXPECT_EQ(ok, c.message == 0 && c.raw_result == 0) << c.fault;
      std::vector<int> expected;
      if (c.message != 0) expected.push_back(c.message);
      EXPECT_EQ(shown.Numbers(), expected) << c.fault;
    }
    ASSERT_EQ(sim_.Command("fault none"), "ok");
    EXPECT_EQ(port_->RequestRaw(reqGetCLIPCLIR, nullptr, 0, 2000), 0) << "after " << c.fault;
  }
}

TEST_F(OrbisPortSimTest, NoAnswerTakesThreeTimeouts) {
  ASSERT_EQ(sim_.Command("fault silent"), "ok");
  int64_t start = Clock::NowMs();
  EXPECT_EQ(port_->RequestRaw(reqGetMisc, nullptr, 0, 2000), kNoAnswer);
  int64_t elapsed = Clock::NowMs() - start;
  EXPECT_GE(elapsed, 6000);
  EXPECT_LT(elapsed, 9000);
}

TEST_F(OrbisPortSimTest, AnAnswerToAnotherCommandIsNotTakenForTheRequestsOwn) {
  // A late answer of an earlier request (here a stray rspIdent with status 5)
  // that comes while a misc read waits: the read still waits for its own.
  struct Case {
    const char* name;
    const char* fault;
    int result;
  } cases[] = {
      {"no answer of its own", "fault silent", kNoAnswer},
      {"its own answer after the stray one", "fault late 300", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(sim_.Command(c.fault), "ok");
    std::thread stray([&] {
      Clock::SleepMs(100);
      sim_.Command("send FF4905");
    });
    int result = port_->RequestRaw(reqGetMisc, nullptr, 0, 2000);
    stray.join();
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(sim_.Command("fault none"), "ok");
  }
  // A late answer of the same kind still serves the request that follows.
  ASSERT_TRUE(port_->Ident(nullptr, false));
}

TEST_F(OrbisPortSimTest, RefusalsInTheIdentAnswerShowEvenWhenQuiet) {
  ASSERT_EQ(sim_.Command("fault status 13"), "ok");
  ScopedMessageCapture shown;
  std::string text = "unchanged";
  EXPECT_FALSE(port_->Ident(&text, true));
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(shown.Numbers(), (std::vector<int>{10107}));
  // The quiet flag still silences the next request's own message.
  EXPECT_FALSE(port_->Request(reqGetMisc, nullptr, 0, 2000));
  EXPECT_EQ(shown.Numbers(), (std::vector<int>{10107}));
}

TEST_F(OrbisPortSimTest, TooLongPayloadsAreRefusedWithoutSending) {
  ScopedMessageCapture shown;
  int64_t frames_before = sim_.State()["counters"]["frames_in"].AsInt();
  std::vector<uint8_t> data(1023, 0x41);
  EXPECT_EQ(port_->RequestRaw(indUpdateLine, data.data(), data.size(), 2000), kFrameTooLong);
  EXPECT_EQ(port_->Dial(1, std::string(31, '1')), kFrameTooLong);
  EXPECT_EQ(shown.Numbers(), (std::vector<int>{10950}));
  EXPECT_EQ(sim_.State()["counters"]["frames_in"].AsInt(), frames_before);
  EXPECT_EQ(port_->Dial(1, std::string(30, '1')), 0);
  EXPECT_TRUE(port_->HangUp(1));
}

TEST_F(OrbisPortSimTest, AnXoffThatNeverEndsDoesNotHangClose) {
  ASSERT_EQ(sim_.Command("fault xoff 600000"), "ok");
  // The request cannot get out; it gives up by its time-outs. The terminal
  // takes the XOFF in a kernel worker of its own, so on a busy machine a
  // request or two may still slip out and be answered before the line stops.
  int result = 0;
  for (int i = 0; i < 20 && result == 0; ++i) {
    result = port_->RequestRaw(reqGetMisc, nullptr, 0, 2000);
  }
  EXPECT_EQ(result, kNoAnswer);
  auto start = std::chrono::steady_clock::now();
  port_->CloseLink();
  auto real_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - start)
                     .count();
  EXPECT_LT(real_ms, 1000);
  EXPECT_FALSE(port_->IsLinkOpen());
}

TEST_F(OrbisPortSimTest, IndicationsDuringRequestsAreEachRecordedOnceAndConfirmed) {
  // About a minute of scaled time: each round is two confirmations, each
  // a packet followed by the writer's 50 ms pause, beside the requests.
  constexpr int kRounds = 300;
  std::atomic<bool> done{false};
  std::atomic<int> failures{0}, requests{0};
  std::thread requester([&] {
    while (!done) {
      if (port_->RequestRaw(reqGetMisc, nullptr, 0, 2000) != 0) ++failures;
      ++requests;
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    int ext = i % 4;
    std::string number = "0301" + std::to_string(1000 + i);
    ASSERT_EQ(sim_.Command("ring " + std::to_string(ext) + " " + number), "ok");
    ASSERT_EQ(sim_.Command("charge " + std::to_string(ext) + " " + number + " 3 65"), "ok");
    ASSERT_EQ(sim_.Command("idle " + std::to_string(ext)), "ok");
  }
  ASSERT_TRUE(WaitFor([&] {
    return sinks_.Calls().size() >= kRounds && sinks_.Charges().size() >= kRounds;
  }, 20000));
  done = true;
  requester.join();
  std::vector<CIncomingCall> calls = sinks_.Calls();
  std::vector<CChargeRecord> charges = sinks_.Charges();
  ASSERT_EQ(calls.size(), static_cast<size_t>(kRounds));
  ASSERT_EQ(charges.size(), static_cast<size_t>(kRounds));
  for (int i = 0; i < kRounds; ++i) {
    std::string number = "0301" + std::to_string(1000 + i);
    EXPECT_EQ(calls[i].number, number) << i;
    EXPECT_EQ(calls[i].slot, static_cast<uint32_t>(i % 4)) << i;
    EXPECT_TRUE(calls[i].entg) << i;
    EXPECT_EQ(charges[i].number, number) << i;
    EXPECT_EQ(charges[i].units, 3u) << i;
    EXPECT_EQ(charges[i].duration, 65u) << i;
  }
  EXPECT_EQ(failures.load(), 0) << "of " << requests.load() << " requests";
  EXPECT_GT(requests.load(), 0);
  ASSERT_TRUE(WaitFor([&] {
    Json c = sim_.State()["counters"];
    return c["indications_queued"].AsInt() == 0 && c["confirmations_received"].AsInt() >= 2 * kRounds;
  }));
  EXPECT_EQ(sim_.State()["counters"]["confirmations_missing"].AsInt(), 0);
}

TEST_F(OrbisPortSimTest, ExternalDiversionsAreSentByKindAndCollectedFromTheReports) {
  // Type 4: kind 0 cleared, kinds 1 and 2 set, with the pause, 500 and 500 ms.
  int64_t start = Clock::NowMs();
  ASSERT_TRUE(port_->SetExtDivertData("111", "0309999", 4, 1000));
  int64_t took = Clock::NowMs() - start;
  EXPECT_GE(took, 2000);
  EXPECT_LT(took, 3500);
  EXPECT_NE(port_->external_diversion_texts().find(
                "COrbisPort::SetExtDivertData( 111, 0309999, Type = 4 )\n"),
            std::string::npos);

  start = Clock::NowMs();
  ASSERT_TRUE(port_->GetExternalDiversion());
  EXPECT_GE(Clock::NowMs() - start, 14000);
  DiversionRecord got = port_->CollectedDiversions();
  // Reports of kind 1 and then kind 2 for the same MSN collect as type 4.
  EXPECT_EQ(got.ExtServedNumber[0], "111");
  EXPECT_EQ(got.ExtDivertNumber[0], "0309999");
  EXPECT_EQ(got.ExtDivertType[0], 4u);
  EXPECT_GT(port_->LastDiversionReportMs(), 0);

  // Types 5 and 6 send nothing and succeed; above 6 fail.
  EXPECT_TRUE(port_->SetExtDivertData("111", "1", 5, 0));
  EXPECT_TRUE(port_->SetExtDivertData("111", "1", 6, 0));
  EXPECT_FALSE(port_->SetExtDivertData("111", "1", 7, 0));

  // An empty MSN means every MSN of the line: longer pauses.
  start = Clock::NowMs();
  ASSERT_TRUE(port_->SetExtDivertData("", "", 0, 100));
  took = Clock::NowMs() - start;
  EXPECT_GE(took, 14000);
  EXPECT_LT(took, 16500);
}

}  // namespace
}  // namespace nb
