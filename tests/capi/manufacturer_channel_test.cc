/*
 * Drives the manufacturer channel against a CAPI double and compares the messages it puts, byte
 * for byte, with messages built here by hand. The control object sets the double's failure modes,
 * injects indications and counts registrations, while the receiver installed in SetUp collects the
 * device bytes handed on. Tests that need an open channel start with OpenAll. The record of puts
 * grows through a test, so most checks note its size first and look only at what came after.
 */
#include "nbcapi/capi/manufacturer_channel.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "nbcapi/platform/clock.h"
#include "tests/capi/capi_double_control.h"
#include "tests/support/eventually.h"

namespace nb {
namespace {

using testing::CapiDoubleControl;
using testing::Eventually;
using testing::ScopedCapiDouble;
using Bytes = std::vector<uint8_t>;

// The bytes of a MANUFACTURER_REQ/RESP from application 1 to controller 1
// with ManuID "KEM!", Class 0 and Function 0x61, built here by hand; the
// ManuData structure holds `manu_data`.
Bytes Manufacturer(uint8_t subcommand, uint16_t number, const Bytes& manu_data) {
  // Bytes 0 and 1 stay zero until the total is known. Later tests rely on these offsets: 6 and 7
  // hold the message number, low byte first, 16 starts the class, 20 the function, and 24 is the
  // length of ManuData. That length is one byte, so manu_data must stay below 255 bytes.
  Bytes m = {0, 0, 0x01, 0x00, 0xFF, subcommand, static_cast<uint8_t>(number),
             static_cast<uint8_t>(number >> 8), 0x01, 0x00, 0x00, 0x00, 0x4B, 0x45, 0x4D, 0x21,
             0x00, 0x00, 0x00, 0x00, 0x61, 0x00, 0x00, 0x00,
             static_cast<uint8_t>(manu_data.size())};
  m.insert(m.end(), manu_data.begin(), manu_data.end());
  // The total counts its own two bytes: 25 fixed bytes plus manu_data, so 3 bytes of data give 28,
  // stored as 0x1C 0x00.
  m[0] = static_cast<uint8_t>(m.size());
  m[1] = static_cast<uint8_t>(m.size() >> 8);
  return m;
}

// The message always has 26 (0x1A) bytes. cip_byte1 is the second byte of the CIP mask at offset
// 16, so 0x04 gives the mask 0x00000400. The high byte of the message number is fixed at 0, so
// number must be below 256.
Bytes ListenReq(uint16_t number, uint8_t cip_byte1) {
  return {0x1A, 0x00, 0x01, 0x00, 0x05, 0x80, static_cast<uint8_t>(number), 0x00, 0x01, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, cip_byte1, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00};
}

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetScaleForTesting(0.05);
    ASSERT_TRUE(control_.ok());
    channel_.SetReceiver([this](const uint8_t* bytes, size_t count) {
      std::lock_guard<std::mutex> lock(mu_);
      received_.insert(received_.end(), bytes, bytes + count);
    });
  }
  // The scale is static and outlives the fixture, so it has to be set back for whatever runs next.
  void TearDown() override { Clock::SetScaleForTesting(0); }

  // Application registered, listening, channel open.
  void OpenAll() {
    // A failing ASSERT returns from OpenAll only; the calling test still goes on.
    ASSERT_TRUE(channel_.Open());
    ASSERT_TRUE(channel_.OpenWithRetry());
    ASSERT_EQ(channel_.state(), CCapiApplication::kChannelOpen);
  }
  Bytes Received() {
    std::lock_guard<std::mutex> lock(mu_);
    return received_;
  }

  // Declared before channel_, so the double is in place before the channel is built and goes away
  // after it.
  ScopedCapiDouble capi_{NB_CAPI_DOUBLE, ""};
  CapiDoubleControl control_{NB_CAPI_DOUBLE};
  CManufacturerChannel channel_;
  std::mutex mu_;
  Bytes received_;
};

TEST_F(ChannelTest, ListenOpenCloseAndStopGoThroughTheStates) {
  ASSERT_TRUE(channel_.Open());
  EXPECT_FALSE(channel_.OpenChannel());  // not listening yet: nothing sent
  EXPECT_FALSE(channel_.CloseChannel());
  int64_t start = Clock::NowMs();
  ASSERT_TRUE(channel_.Listen());
  EXPECT_GE(Clock::NowMs() - start, 2000);  // the pause after the LISTEN
  EXPECT_EQ(channel_.state(), CCapiApplication::kListening);
  EXPECT_FALSE(channel_.CloseChannel());  // state 4: nothing sent
  ASSERT_TRUE(channel_.OpenChannel());
  EXPECT_EQ(channel_.state(), CCapiApplication::kChannelOpen);
  EXPECT_TRUE(channel_.CloseChannel());
  EXPECT_EQ(channel_.state(), CCapiApplication::kListening);
  EXPECT_TRUE(channel_.StopListening());
  EXPECT_EQ(channel_.state(), CCapiApplication::kReceiving);
  // Message numbers count up over LISTEN and MANUFACTURER requests alike.
  std::vector<Bytes> expected = {ListenReq(0, 0x04), Manufacturer(0x80, 1, {0x01, 0x00, 0x00}),
                                 Manufacturer(0x80, 2, {0x02, 0x00, 0x00}), ListenReq(3, 0x00)};
  // Comparing the whole list also shows that the three refused calls above used up no message
  // number: 0 to 3 follow without a gap.
  EXPECT_EQ(capi_.Puts(), expected);
  EXPECT_TRUE(channel_.Close());
  EXPECT_FALSE(channel_.StopListening());  // below state 3: nothing sent
  EXPECT_EQ(capi_.Puts().size(), expected.size());
}

TEST_F(ChannelTest, FramesGoInChunksOf127Bytes) {
  struct Case {
    size_t length;
    std::vector<size_t> chunks;
  };
  // 254 must give two full chunks and no empty third, and 0 no message at all. For 2054 the table
  // holds only the 16 full chunks (2032 bytes); the loop adds the last one of 22.
  const Case cases[] = {{0, {}}, {1, {1}}, {127, {127}}, {128, {127, 1}}, {254, {127, 127}},
                        {2054, std::vector<size_t>(16, 127)}};
  OpenAll();
  for (const Case& c : cases) {
    size_t before = capi_.Puts().size();
    Bytes frame(c.length);
    // The pattern repeats only after 256 bytes, so swapped or repeated neighbouring chunks show up
    // in the joined bytes.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 13 + 1);
    ASSERT_EQ(channel_.SendFrameBytes(frame.data(), frame.size()), 0) << c.length;
    std::vector<Bytes> puts = capi_.Puts();
    std::vector<size_t> chunks = c.chunks;
    if (c.length == 2054) chunks.push_back(2054 - 16 * 127);
    ASSERT_EQ(puts.size() - before, chunks.size()) << c.length;
    Bytes joined;
    for (size_t i = 0; i < chunks.size(); ++i) {
      const Bytes& p = puts[before + i];
      // ManuData: its length, code word 3, the chunk as a structure.
      ASSERT_EQ(p.size(), 24u + 1 + 3 + chunks[i]) << c.length << " chunk " << i;
      // A full chunk starts with 0x82 0x03 0x00 0x7F: 130 bytes of ManuData, the code word, then
      // 127 bytes of frame.
      EXPECT_EQ(Bytes(p.begin() + 24, p.begin() + 28),
                (Bytes{static_cast<uint8_t>(3 + chunks[i]), 0x03, 0x00,
                       static_cast<uint8_t>(chunks[i])}))
          << c.length << " chunk " << i;
      joined.insert(joined.end(), p.begin() + 28, p.end());
    }
    EXPECT_EQ(joined, frame) << c.length;
  }
}

TEST_F(ChannelTest, AFailingChunkEndsTheFrame) {
  struct Case {
    const char* mode;
    int expected;
  };
  const Case cases[] = {{"data-refused", 5}, {"data-silent", -1}, {"put-error", -3}};
  OpenAll();
  // 300 bytes would take three chunks (127, 127, 46), so a send that carried on after a failure
  // would show in the count of puts.
  Bytes frame(300, 0x42);
  for (const Case& c : cases) {
    size_t before = capi_.Puts().size();
    control_.SetMode(c.mode);
    EXPECT_EQ(channel_.SendFrameBytes(frame.data(), frame.size()), c.expected) << c.mode;
    // A failure leaves the channel open, and the next case depends on that to get its own first
    // chunk out.
    control_.SetMode("");
    // Only the first chunk went out (a put error puts nothing).
    EXPECT_EQ(capi_.Puts().size() - before, c.expected == -3 ? 0u : 1u) << c.mode;
  }
  // Not open: nothing is sent and the result is 0.
  ASSERT_TRUE(channel_.CloseChannel());
  size_t before = capi_.Puts().size();
  EXPECT_EQ(channel_.SendFrameBytes(frame.data(), frame.size()), 0);
  EXPECT_EQ(capi_.Puts().size(), before);
}

TEST_F(ChannelTest, IndicationsAreAnsweredAndTheirDeviceBytesHandedOn) {
  OpenAll();
  struct Case {
    const char* name;
    Bytes indication;
    bool answered;
    Bytes bytes;  // handed on
  };
  // 0xFF in place of the length byte says that a 16-bit length follows, low byte first: here 3,
  // then the three data bytes.
  Bytes long_form = {0x04, 0x00, 0xFF, 0x03, 0x00, 0x31, 0x32, 0x33};
  Bytes other_class = Manufacturer(0x82, 12, {0x04, 0x00, 0x01, 0x55});
  other_class[16] = 1;
  Bytes other_function = Manufacturer(0x82, 13, {0x04, 0x00, 0x01, 0x55});
  other_function[20] = 0x62;
  const Case cases[] = {
      {"device data", Manufacturer(0x82, 7, {0x04, 0x00, 0x03, 0x7E, 0xFF, 0x01}), true,
       {0x7E, 0xFF, 0x01}},
      {"device data, long structure", Manufacturer(0x82, 8, long_form), true, {0x31, 0x32, 0x33}},
      {"another code word", Manufacturer(0x82, 9, {0x02, 0x00, 0x01, 0x99}), true, {}},
      {"inner structure cut short", Manufacturer(0x82, 10, {0x04, 0x00, 0x05, 0x01}), true, {}},
      {"another class", other_class, false, {}},
      {"another function", other_function, false, {}},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      received_.clear();
    }
    size_t before = capi_.Puts().size();
    control_.Inject(c.indication);
    uint16_t number = static_cast<uint16_t>(c.indication[6] | (c.indication[7] << 8));
    Bytes response = Manufacturer(0x83, number, {});
    if (c.answered) {
      ASSERT_TRUE(Eventually([&] { return capi_.Puts().size() > before; }, 1000)) << c.name;
      EXPECT_EQ(capi_.Puts().back(), response) << c.name;
    } else {
      // That nothing is sent cannot be waited for, so the test gives an answer 50 ms to appear.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_EQ(capi_.Puts().size(), before) << c.name;
    }
    if (!c.bytes.empty()) {
      ASSERT_TRUE(Eventually([&] { return Received().size() >= c.bytes.size(); }, 1000))
          << c.name;
    }
    // Checked for the cases without bytes too: an inner structure that claims 5 bytes but holds 1
    // is answered, yet none of it is handed on.
    EXPECT_EQ(Received(), c.bytes) << c.name;
  }
}

TEST_F(ChannelTest, OpenWithRetryGivesUpAfter15SecondsStillListening) {
  control_.SetMode("open-silent");
  ASSERT_TRUE(channel_.Open());
  int64_t start = Clock::NowMs();
  EXPECT_FALSE(channel_.OpenWithRetry());
  int64_t took = Clock::NowMs() - start;
  // 15 s after the first open attempt, finishing the round in progress.
  EXPECT_GE(took, 17000);
  EXPECT_LT(took, 26000);
  EXPECT_EQ(channel_.state(), CCapiApplication::kListening);
  // The application was registered again on every round.
  EXPECT_GE(control_.Registered(), 3);
  // One registration is still held, because giving up leaves the application listening.
  EXPECT_EQ(control_.Released(), control_.Registered() - 1);
}

TEST_F(ChannelTest, OpenWithRetryOpensOnALaterRound) {
  control_.SetMode("open-refused");
  ASSERT_TRUE(channel_.Open());
  std::thread heal([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    control_.SetMode("");
  });
  // EXPECT and not ASSERT: returning here with heal still joinable would end the whole program.
  EXPECT_TRUE(channel_.OpenWithRetry());
  heal.join();
  EXPECT_EQ(channel_.state(), CCapiApplication::kChannelOpen);
  EXPECT_GE(control_.Registered(), 2);
  // Only from states 3 and 4.
  EXPECT_FALSE(channel_.OpenWithRetry());
}

}  // namespace
}  // namespace nb
