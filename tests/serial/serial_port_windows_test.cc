// The COM link with its reader and writer threads on Windows, through Wine's
// COM1 to nbsim (the fixture wine_nbsim), and the pipe
// link that carries the bytes arriving through CAPI.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "nbcapi/device/command_set.h"
#include "nbcapi/device/frame_codec.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/serial/serial_port.h"
#include "nbcapi/serial/write_packet.h"
#include "recording_receiver.h"

namespace nb {
namespace {

// Decodes frames as the port object does: an answer wakes the requester with
// its status byte, the command in the first word.
class FrameReceiver : public CSerialReceiver {
 public:
  int DecodeByte(uint8_t byte, uint32_t words[2]) override {
    std::lock_guard<std::mutex> lock(mu_);
    const uint8_t* payload = nullptr;
    size_t length = 0;
    if (codec_.Decode(FrameCodec::kChannel, byte, &payload, &length) != FrameCodec::kPayload ||
        length < 3) {
      return -1;
    }
    words[0] = payload[1];
    words[1] = 0;
    return payload[2];
  }

 private:
  std::mutex mu_;
  FrameCodec codec_;
};

CWritePacketPtr RequestPacket(uint8_t command) {
  FrameCodec codec;
  size_t length = 0;
  const uint8_t* frame = nullptr;
  EXPECT_TRUE(codec.BuildFrame(FrameCodec::kChannel, 0xFF, command, nullptr, &length, &frame));
  return std::make_shared<CWritePacket>(frame, length);
}

TEST(WindowsSerialPortTest, ARequestIsAnsweredOverCom1AndClosingIsImmediate) {
  FrameReceiver receiver;
  CSerialPort port(1, 19200, 1, &receiver);
  ASSERT_EQ(port.Open(), kPortOpened);
  EXPECT_EQ(port.Open(), kPortCannotOpen) << "an open port is not opened twice";
  for (int i = 0; i < 2; ++i) {
    port.frame_received().Clear();
    CWritePacketPtr packet = RequestPacket(reqIdent);
    ASSERT_TRUE(port.Send(packet));
    EXPECT_TRUE(packet->WaitWritten(1000));
    EXPECT_EQ(packet->BytesWritten(), packet->bytes().size());
    ASSERT_TRUE(port.frame_received().Wait(3000));
    int value = -1;
    uint32_t words[2] = {0, 0};
    port.TakeAnswer(&value, words);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(words[0], static_cast<uint32_t>(rspIdent));
  }
  // Both threads are waiting (the reader inside ReadFile): they end at once.
  Clock::SleepMs(300);
  int64_t start = Clock::NowMs();
  port.Close();
  EXPECT_LT(Clock::NowMs() - start, 200);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.line_losses(), 0u);
  // Closed, the port opens again.
  ASSERT_EQ(port.Open(), kPortOpened);
  port.Close();
}

TEST(WindowsSerialPortTest, APortWithoutADeviceDoesNotOpen) {
  FrameReceiver receiver;
  // COM2 of the test prefix points where no device exists.
  CSerialPort port(2, 19200, 1, &receiver);
  EXPECT_EQ(port.Open(), kPortCannotOpen);
  EXPECT_FALSE(port.IsOpen());
  CSerialPort bad_mode(1, 19200, 5, &receiver);
  EXPECT_EQ(bad_mode.Open(), kPortBadFlowMode);
}

TEST(WindowsSerialPortTest, ThePipeLinkDecodesWhatIsFedAndClosesAtOnce) {
  testing::RecordingReceiver receiver;
  CSerialPipe pipe(&receiver);
  ASSERT_EQ(pipe.Open(), kPortOpened);
  const uint8_t bytes[] = {1, 2, 3, testing::RecordingReceiver::kEnd};
  ASSERT_TRUE(pipe.Feed(bytes, sizeof bytes));
  ASSERT_TRUE(pipe.frame_received().Wait(2000));
  int value = -1;
  uint32_t words[2] = {0, 0};
  pipe.TakeAnswer(&value, words);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(receiver.bytes(), std::vector<uint8_t>(bytes, bytes + 4));
  int64_t start = Clock::NowMs();
  pipe.Close();
  EXPECT_LT(Clock::NowMs() - start, 200);
  EXPECT_FALSE(pipe.Feed(bytes, 1));
}

}  // namespace
}  // namespace nb
