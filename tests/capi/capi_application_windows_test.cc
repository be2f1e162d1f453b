// The manufacturer channel over Wine's capi2032.dll and Debian's libcapi20
// to nbsim's CAPI controller (the fixture wine_nbsim):
// the receive thread waits in CAPI_WAIT_FOR_SIGNAL, which has no time-out,
// and still ends at once when the application closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nbcapi/capi/manufacturer_channel.h"
#include "nbcapi/device/command_set.h"
#include "nbcapi/device/frame_codec.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/event.h"
#include "nbcapi/platform/mutex.h"

namespace nb {
namespace {

class Collector : public FrameReporter {
 public:
  void OnPayload(const uint8_t* payload, size_t size) override {
    MutexLock lock(&mu_);
    payloads_.emplace_back(payload, payload + size);
    if (size >= 2 && payload[1] == rspIdent) ident_.Set();
  }
  void OnDiscarded() override {}
  bool WaitForIdent(int64_t ms) { return ident_.Wait(ms); }

 private:
  Mutex mu_;
  std::vector<std::vector<uint8_t>> payloads_ GUARDED_BY(mu_);
  Event ident_{Event::Reset::kManual};
};

TEST(WindowsCapiApplicationTest, TheChannelCarriesFramesAndClosesAtOnce) {
  FrameCodec encoder;
  FrameCodec decoder;
  Collector collector;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    CManufacturerChannel channel;
    channel.SetReceiver([&](const uint8_t* bytes, size_t count) {
      decoder.Feed(FrameCodec::kChannel, bytes, count, &collector);
    });
    ASSERT_TRUE(channel.Open());
    EXPECT_EQ(channel.state(), CCapiApplication::kReceiving);
    ASSERT_TRUE(channel.OpenWithRetry());
    ASSERT_EQ(channel.state(), CCapiApplication::kChannelOpen);

    size_t length = 0;
    const uint8_t* frame = nullptr;
    ASSERT_TRUE(encoder.BuildFrame(FrameCodec::kChannel, 0xFF, reqIdent, nullptr, &length, &frame));
    std::vector<uint8_t> bytes(frame, frame + length);
    ASSERT_EQ(channel.SendFrameBytes(bytes.data(), bytes.size()), 0);
    EXPECT_TRUE(collector.WaitForIdent(3000)) << "the identification came back over CAPI";

    EXPECT_TRUE(channel.CloseChannel());
    EXPECT_TRUE(channel.StopListening());
    int64_t start = Clock::NowMs();
    EXPECT_TRUE(channel.Close());
    EXPECT_EQ(channel.state(), CCapiApplication::kUnbound);
    // Far below the 2000 ms after which a receive thread is left behind.
    EXPECT_LT(Clock::NowMs() - start, 500);
    EXPECT_EQ(channel.receive_exit_code(), 0u);
  }
}

}  // namespace
}  // namespace nb
