/*
 * Feeds bytes by hand to a port that has no serial line behind it and checks what its receiver
 * gets. Feed() puts bytes in, the receiver's DecodeByte() takes them one at a time, and its end
 * byte 0x7E completes an answer. That sets frame_received(), after which TakeAnswer() hands out
 * the value and words, so a test waits for the event before it looks. Feed() works only between
 * Open() and Close().
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <thread>
#include <vector>

#include "nbcapi/platform/clock.h"
#include "nbcapi/serial/port_exception.h"
#include "nbcapi/serial/serial_port.h"
#include "tests/serial/recording_receiver.h"

namespace nb {
namespace {

using testing::RecordingReceiver;

class SerialPipeTest : public ::testing::Test {
 protected:
  // The clock scale is static state shared by the whole process, so TearDown() has to put it back
  // for later tests.
  void SetUp() override { Clock::SetScaleForTesting(0.1); }
  void TearDown() override { Clock::SetScaleForTesting(0); }
  RecordingReceiver receiver_;
};

TEST_F(SerialPipeTest, FedBytesAreDecodedLikeLineBytes) {
  CSerialPipe pipe(&receiver_);
  ASSERT_EQ(pipe.Open(), kPortOpened);
  const uint8_t first[] = {0x10, 0x11, 0x13, RecordingReceiver::kEnd};
  ASSERT_TRUE(pipe.Feed(first, sizeof first));
  ASSERT_TRUE(pipe.frame_received().Wait(2000));
  int value = -1;
  uint32_t words[2] = {};
  pipe.TakeAnswer(&value, words);
  // A pipe has no flow control: 0x11 and 0x13 are data here.
  EXPECT_EQ(value, 3);
  EXPECT_EQ(words[0], 0xA003u);

  // The requester clears the event; the next answer sets it again.
  pipe.frame_received().Clear();
  // The receiver sets its count back to 0 at each end byte, so this answer's value is 1, not 4.
  // Its byte log is not cleared and holds both answers.
  const uint8_t second[] = {0x20, RecordingReceiver::kEnd};
  ASSERT_TRUE(pipe.Feed(second, sizeof second));
  ASSERT_TRUE(pipe.frame_received().Wait(2000));
  pipe.TakeAnswer(&value, words);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(receiver_.bytes(), (std::vector<uint8_t>{0x10, 0x11, 0x13, 0x7E, 0x20, 0x7E}));
  pipe.Close();
}

TEST_F(SerialPipeTest, FeedMoreThanThePipeHoldsArrivesWholeAndInOrder) {
  CSerialPipe pipe(&receiver_);
  ASSERT_EQ(pipe.Open(), kPortOpened);
  // 256 KiB is four times a Linux pipe's default capacity.
  std::vector<uint8_t> data(256 * 1024);
  // i % 125 stays within 0 to 124, below the end byte 0x7E (126). Only the last byte ends an
  // answer, so the event cannot be set before everything has arrived.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 125);
  data.back() = RecordingReceiver::kEnd;
  ASSERT_TRUE(pipe.Feed(data.data(), data.size()));
  ASSERT_TRUE(pipe.frame_received().Wait(4000));
  EXPECT_EQ(receiver_.bytes(), data);
  pipe.Close();
}

TEST_F(SerialPipeTest, CloseShutsTheFeedAndThePipeMayOpenAgain) {
  CSerialPipe pipe(&receiver_);
  // Closing a port that is not open throws, while feeding one merely returns false.
  EXPECT_THROW(pipe.Close(), CPortException);
  const uint8_t byte[] = {0x01};
  EXPECT_FALSE(pipe.Feed(byte, 1));
  ASSERT_EQ(pipe.Open(), kPortOpened);
  EXPECT_EQ(pipe.Open(), kPortCannotOpen);
  pipe.Close();
  EXPECT_FALSE(pipe.IsOpen());
  EXPECT_FALSE(pipe.Feed(byte, 1));
  EXPECT_THROW(pipe.Close(), CPortException);
  ASSERT_EQ(pipe.Open(), kPortOpened);
  const uint8_t answer[] = {0x01, RecordingReceiver::kEnd};
  EXPECT_TRUE(pipe.Feed(answer, sizeof answer));
  EXPECT_TRUE(pipe.frame_received().Wait(2000));
}

TEST_F(SerialPipeTest, APacketForThePipeCompletesUnwritten) {
  CSerialPipe pipe(&receiver_);
  ASSERT_EQ(pipe.Open(), kPortOpened);
  const uint8_t bytes[] = {0xFF, 0x01};
  auto packet = std::make_shared<CWritePacket>(bytes, sizeof bytes);
  ASSERT_TRUE(pipe.Send(packet));
  ASSERT_TRUE(packet->WaitWritten(1000));
  // WaitWritten() says only that the packet is finished; BytesWritten() tells that nothing went
  // out.
  EXPECT_EQ(packet->BytesWritten(), 0u);
  // Nothing written came back into the reader.
  EXPECT_TRUE(receiver_.bytes().empty());
}

TEST_F(SerialPipeTest, FeedingFromSeveralThreadsWhileTheOwnerCloses) {
  CSerialPipe pipe(&receiver_);
  ASSERT_EQ(pipe.Open(), kPortOpened);
  std::vector<std::thread> feeders;
  for (int t = 0; t < 3; ++t) {
    feeders.emplace_back([&pipe] {
      // Zeros hold no end byte, so no answer completes. The loop's limit ends the thread even if
      // Feed() never failed.
      const uint8_t chunk[64] = {};
      // Feeds until the close makes it fail; never crashes or hangs.
      for (int i = 0; i < 100000 && pipe.Feed(chunk, sizeof chunk); ++i) {
      }
    });
  }
  // Gives the feeders time to get bytes through before the close; the last check depends on it.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  pipe.Close();
  // The feeders hold a reference to `pipe`, so they must end before it goes out of scope.
  for (auto& f : feeders) f.join();
  EXPECT_FALSE(pipe.IsOpen());
  EXPECT_FALSE(receiver_.bytes().empty());
}

}  // namespace
}  // namespace nb
