#include "nbcapi/serial/serial_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "nbcapi/common/messages.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/serial/port_exception.h"
#include "tests/serial/pty_pair.h"
#include "tests/serial/recording_receiver.h"
#include "tests/support/eventually.h"
#include "tests/support/message_capture.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

using testing::PrivateWorld;
using testing::PtyPair;
using testing::RecordingReceiver;
using testing::Eventually;
using testing::RealMsSince;

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr double kScale = 0.1;


CWritePacketPtr Packet(const std::vector<uint8_t>& bytes) {
  return std::make_shared<CWritePacket>(bytes.data(), bytes.size());
}


class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetScaleForTesting(kScale);
    ASSERT_TRUE(pty_.ok());
  }
  void TearDown() override { Clock::SetScaleForTesting(0); }

  // A port on the test's pseudo-terminal with the device's line settings.
  std::unique_ptr<CSerialPort> MakePort(int flow = 1) {
    auto port = std::make_unique<CSerialPort>(1, 19200, flow, &receiver_);
    port->set_device_path(pty_.slave_path());
    return port;
  }

  PtyPair pty_;
  RecordingReceiver receiver_;
};

TEST_F(SerialPortTest, BytesTravelBothWaysAndAnswersAreSignalled) {
  auto port = MakePort();
  ASSERT_EQ(port->Open(), kPortOpened);
  EXPECT_TRUE(port->IsOpen());

  // Device to PC: three bytes, then the end of an answer.
  ASSERT_TRUE(pty_.Write({0x01, 0x02, 0x03, RecordingReceiver::kEnd}));
  ASSERT_TRUE(port->frame_received().Wait(2000));
  int value = -1;
  uint32_t words[2] = {};
  port->TakeAnswer(&value, words);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(words[0], 0xA003u);
  EXPECT_EQ(words[1], 4u);
  EXPECT_EQ(receiver_.bytes(), (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x7E}));

  // PC to device.
  std::vector<uint8_t> out = {0xFF, 0x20, 0x00, 0x7E, 0x0D};
  auto packet = Packet(out);
  ASSERT_TRUE(port->Send(packet));
  ASSERT_TRUE(packet->WaitWritten(1000));
  EXPECT_EQ(packet->BytesWritten(), out.size());
  EXPECT_EQ(pty_.Read(out.size(), 1000), out);
  port->Close();
  EXPECT_FALSE(port->IsOpen());
}

TEST_F(SerialPortTest, LineSettingsPerFlowMode) {
  struct Case {
    const char* name;
    int flow;
    bool xon_xoff;
    bool rts_cts;
  };
  const Case cases[] = {
      {"none", 0, false, false},
      {"xon/xoff", 1, true, false},
      {"rts/cts", 2, false, true},
  };
  for (const Case& c : cases) {
    auto port = MakePort(c.flow);
    ASSERT_EQ(port->Open(), kPortOpened) << c.name;
    termios t = pty_.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&t), B19200) << c.name;
    EXPECT_EQ(cfgetispeed(&t), B19200) << c.name;
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << c.name;
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u) << c.name;
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.name;
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.name;
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon_xoff) << c.name;
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xon_xoff) << c.name;
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rts_cts) << c.name;
    if (c.xon_xoff) {
      EXPECT_EQ(t.c_cc[VSTART], kXon) << c.name;
      EXPECT_EQ(t.c_cc[VSTOP], kXoff) << c.name;
    }
    port->Close();
  }
}

TEST_F(SerialPortTest, OpenFailuresGiveTheirCodesAndLeaveThePortClosed) {
  std::string dir = PrivateWorld::Dir("open-failures");
  std::string plain_file = dir + "/not-a-terminal";
  std::ofstream(plain_file) << "x";
  struct Case {
    const char* name;
    int port_number;
    std::string path;
    uint32_t baud;
    int flow;
    int expected;
  };
  const Case cases[] = {
      {"missing device", 1, dir + "/missing", 19200, 1, kPortCannotOpen},
      {"not a terminal", 1, plain_file, 19200, 1, kPortNoConfig},
      {"unknown flow mode", 1, pty_.slave_path(), 19200, 3, kPortBadFlowMode},
      {"baud rate the line cannot do", 1, pty_.slave_path(), 12345, 1, kPortConfigRefused},
      {"port number 0", 0, "", 19200, 1, kPortCannotOpen},
      {"port number 10", 10, "", 19200, 1, kPortCannotOpen},
  };
  for (const Case& c : cases) {
    CSerialPort port(c.port_number, c.baud, c.flow, &receiver_);
    port.set_device_path(c.path);
    EXPECT_EQ(port.Open(), c.expected) << c.name;
    EXPECT_FALSE(port.IsOpen()) << c.name;
  }
  // After all those failures the device is still free for a good open.
  auto port = MakePort();
  EXPECT_EQ(port->Open(), kPortOpened);
}

TEST_F(SerialPortTest, CloseOnAClosedPortThrowsCodeOneWithTheSystemError) {
  auto port = MakePort();
  errno = ENOENT;
  try {
    port->Close();
    FAIL() << "no exception";
  } catch (const CPortException& e) {
    EXPECT_EQ(e.code(), CPortException::kPortNotOpen);
    EXPECT_EQ(e.last_error(), ENOENT);
    testing::ScopedMessageCapture shown;
    e.Report();
    EXPECT_EQ(shown.Numbers(), (std::vector<int>{10903}));
    ASSERT_EQ(shown.Count(), 1u);
    EXPECT_EQ(shown.Messages()[0].flags & 0xF0u, static_cast<unsigned>(kMbIconExclamation));
  }
  // Open, close, open again, close; the second close of a pair throws again.
  ASSERT_EQ(port->Open(), kPortOpened);
  port->Close();
  ASSERT_EQ(port->Open(), kPortOpened);
  port->Close();
  EXPECT_THROW(port->Close(), CPortException);
}

TEST_F(SerialPortTest, SecondOpenerOfTheSameDeviceIsRefused) {
  auto first = MakePort();
  auto second = MakePort();
  ASSERT_EQ(first->Open(), kPortOpened);
  EXPECT_EQ(second->Open(), kPortCannotOpen);
  EXPECT_EQ(errno, EBUSY);
  // The same device by another name (a link) is the same device.
  std::string link = PrivateWorld::Dir("exclusive") + "/link";
  ASSERT_EQ(symlink(pty_.slave_path().c_str(), link.c_str()), 0);
  CSerialPort third(1, 19200, 1, &receiver_);
  third.set_device_path(link);
  EXPECT_EQ(third.Open(), kPortCannotOpen);
  // An open port is not opened twice either.
  EXPECT_EQ(first->Open(), kPortCannotOpen);
  first->Close();
  EXPECT_EQ(second->Open(), kPortOpened);
}

TEST_F(SerialPortTest, FlowControlBytesAreTheLineOwnsInModeOneOnly) {
  struct Case {
    const char* name;
    int flow;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"xon/xoff: 0x11 and 0x13 stay on the line", 1, {0x41, 0x42, 0x7E}},
      {"no flow control: they are data", 0, {0x41, kXoff, kXon, 0x42, 0x7E}},
  };
  for (const Case& c : cases) {
    RecordingReceiver receiver;
    CSerialPort port(1, 19200, c.flow, &receiver);
    port.set_device_path(pty_.slave_path());
    ASSERT_EQ(port.Open(), kPortOpened) << c.name;
    ASSERT_TRUE(pty_.Write({0x41, kXoff, kXon, 0x42, RecordingReceiver::kEnd})) << c.name;
    ASSERT_TRUE(port.frame_received().Wait(2000)) << c.name;
    EXPECT_EQ(receiver.bytes(), c.expected) << c.name;
    port.Close();
  }
}

TEST_F(SerialPortTest, XoffHoldsOutputAndTheWriteTimeoutEndsTheWait) {
  auto port = MakePort();
  ASSERT_EQ(port->Open(), kPortOpened);
  ASSERT_TRUE(pty_.SendFlowAndWait(false));

  // 100 bytes: a write time-out of 5 ms per byte + 50 ms = 550 ms. The upper
  // bound only shows that the time-out ends a wait the XOFF would not.
  std::vector<uint8_t> data(100, 0x55);
  auto packet = Packet(data);
  int64_t start = Clock::NowMs();
  ASSERT_TRUE(port->Send(packet));
  ASSERT_TRUE(packet->WaitWritten(20000));
  int64_t waited = Clock::NowMs() - start;
  EXPECT_EQ(packet->BytesWritten(), 0u);
  EXPECT_GE(waited, 500);
  EXPECT_LT(waited, 10000);
  EXPECT_TRUE(pty_.Read(1, 100).empty());

  // XON lets the line go again: the next packet arrives.
  ASSERT_TRUE(pty_.SendFlowAndWait(true));
  auto next = Packet({0x01, 0x02});
  ASSERT_TRUE(port->Send(next));
  ASSERT_TRUE(next->WaitWritten(2000));
  EXPECT_EQ(next->BytesWritten(), 2u);
  EXPECT_EQ(pty_.Read(2, 1000), (std::vector<uint8_t>{0x01, 0x02}));
}

TEST_F(SerialPortTest, AnXoffThatNeverEndsDoesNotHoldUpClose) {
  auto port = MakePort();
  ASSERT_EQ(port->Open(), kPortOpened);
  ASSERT_TRUE(pty_.SendFlowAndWait(false));
  // Long packets: each would wait 5 s (scaled) for the line.
  std::vector<CWritePacketPtr> packets;
  for (int i = 0; i < 5; ++i) {
    packets.push_back(Packet(std::vector<uint8_t>(1000, 0x30)));
    ASSERT_TRUE(port->Send(packets.back()));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  auto start = std::chrono::steady_clock::now();
  port->Close();
  EXPECT_LT(RealMsSince(start), 200.0);
  // The packet in progress finished as a failed write; the queued ones were
  // dropped without being written, and every sender still holds its packet.
  EXPECT_TRUE(packets[0]->Written());
  EXPECT_EQ(packets[0]->BytesWritten(), 0u);
  for (size_t i = 1; i < packets.size(); ++i) EXPECT_FALSE(packets[i]->Written()) << i;
}

TEST_F(SerialPortTest, WriterPausesAfterEachPacketAndSkipsCancelledOnes) {
  auto port = MakePort();
  ASSERT_EQ(port->Open(), kPortOpened);
  auto first = Packet({0x61});
  auto cancelled = Packet({0x62});
  cancelled->set_state(CWritePacket::kCancelled);
  auto third = Packet({0x63});
  // Measured from before the first send: the first cannot be written earlier,
  // so a late wake-up of this thread can only lengthen what is seen, never
  // hide a missing pause.
  int64_t sent = Clock::NowMs();
  ASSERT_TRUE(port->Send(first));
  ASSERT_TRUE(port->Send(cancelled));
  ASSERT_TRUE(port->Send(third));
  ASSERT_TRUE(first->WaitWritten(2000));
  ASSERT_TRUE(third->WaitWritten(2000));
  int64_t gap = Clock::NowMs() - sent;
  EXPECT_GE(gap, 45);  // the 50 ms pause, allowing for clock rounding
  EXPECT_FALSE(cancelled->Written());
  EXPECT_EQ(pty_.Read(3, 300), (std::vector<uint8_t>{0x61, 0x63}));
}

TEST_F(SerialPortTest, AnIdlePortClosesAtOnce) {
  // Unscaled, so that any pause or time-out a close might sit out is long
  // against a busy machine's delays.
  Clock::SetScaleForTesting(1);
  auto port = MakePort();
  ASSERT_EQ(port->Open(), kPortOpened);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto start = std::chrono::steady_clock::now();
  port->Close();
  // The reader sleeps in poll() and the writer on its queue: both wake on the
  // stop at once, far below a read time-out or the 1000 ms reopen pause.
  EXPECT_LT(RealMsSince(start), 250.0);
}

TEST_F(SerialPortTest, NothingIsSentOrFedThroughAClosedPort) {
  auto port = MakePort();
  auto packet = Packet({0x01});
  EXPECT_FALSE(port->Send(packet));
  ASSERT_EQ(port->Open(), kPortOpened);
  port->Close();
  EXPECT_FALSE(port->Send(packet));
  EXPECT_FALSE(packet->Written());
}

TEST_F(SerialPortTest, SendersOnSeveralThreadsWhileAnswersArrive) {
  auto port = MakePort();
  ASSERT_EQ(port->Open(), kPortOpened);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 10;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&port, t] {
      for (int i = 0; i < kPerThread; ++i) {
        auto packet = Packet({static_cast<uint8_t>(t), static_cast<uint8_t>(i), 0x0D});
        ASSERT_TRUE(port->Send(packet));
        // Every other sender walks away at once: the writer keeps the packet.
        if (i % 2 == 0) {
          EXPECT_TRUE(packet->WaitWritten(5000));
        }
      }
    });
  }
  // Meanwhile the device sends answers of growing length.
  std::thread device([this] {
    for (int n = 0; n < 20; ++n) {
      std::vector<uint8_t> answer(static_cast<size_t>(n), 0x01);
      answer.push_back(RecordingReceiver::kEnd);
      pty_.Write(answer);
    }
  });
  std::vector<uint8_t> got = pty_.Read(kThreads * kPerThread * 3, 10000);
  for (auto& s : senders) s.join();
  device.join();
  ASSERT_EQ(got.size(), static_cast<size_t>(kThreads * kPerThread * 3));
  // Packets never interleave, and each sender's packets keep their order.
  int next[kThreads] = {};
  for (size_t i = 0; i < got.size(); i += 3) {
    ASSERT_LT(got[i], kThreads);
    EXPECT_EQ(got[i + 1], next[got[i]]++) << "packet " << i / 3;
    EXPECT_EQ(got[i + 2], 0x0D);
  }
  // 0 + 1 + ... + 19 ones and 20 ends.
  const size_t expected = 19 * 20 / 2 + 20;
  Eventually([&] { return receiver_.bytes().size() >= expected; }, 2000);
  EXPECT_EQ(receiver_.bytes().size(), expected);
  port->Close();
}

// A device behind a link in the test's folder, so that a test can hang the
// line up and later put a new device at the same path.
class ReconnectTest : public SerialPortTest {
 protected:
  void Repoint(const std::string& target) {
    std::string tmp = link_ + ".new";
    unlink(tmp.c_str());
    ASSERT_EQ(symlink(target.c_str(), tmp.c_str()), 0);
    ASSERT_EQ(rename(tmp.c_str(), link_.c_str()), 0);
  }
  std::string link_ = PrivateWorld::Dir("reconnect") + "/line";
  std::string dead_ = PrivateWorld::DeadPortPath(8);
};

TEST_F(ReconnectTest, HungUpLineIsRetriedWithPausesAndComesBack) {
  Repoint(pty_.slave_path());
  CSerialPort port(1, 19200, 1, &receiver_);
  port.set_device_path(link_);
  ASSERT_EQ(port.Open(), kPortOpened);

  // The link first leaves the terminal, whose number the system may give to
  // the next terminal made (by any process), then the line hangs up.
  Repoint(dead_);
  auto lost = std::chrono::steady_clock::now();
  pty_.CloseMaster();
  ASSERT_TRUE(Eventually([&] { return port.line_losses() == 1; }, 1000));
  // Reopening is tried again and again, but once per 1000 ms pause (100 ms
  // real here), not in a loop: the tries seen are at most one more than the
  // pauses that fit into the time since the line was lost (a busy machine
  // can only make the tries fewer and the time longer).
  ASSERT_TRUE(Eventually([&] { return port.reopen_attempts() >= 3; }, 5000));
  uint64_t tries = port.reopen_attempts();
  double since_loss = RealMsSince(lost);
  EXPECT_LE(tries, static_cast<uint64_t>(since_loss / 100) + 1) << since_loss << " ms";
  EXPECT_EQ(port.line_losses(), 1u);
  EXPECT_TRUE(port.IsOpen());

  // A new device appears at the same path: the link takes it up.
  PtyPair fresh;
  ASSERT_TRUE(fresh.ok());
  Repoint(fresh.slave_path());
  ASSERT_TRUE(Eventually(
      [&] {
        // Opened by us once its settings are ours (a new terminal is canonical).
        return (fresh.SlaveSettings().c_lflag & ICANON) == 0;
      },
      2000));
  ASSERT_TRUE(fresh.Write({0x05, RecordingReceiver::kEnd}));
  ASSERT_TRUE(port.frame_received().Wait(2000));
  auto packet = Packet({0x42, 0x43});
  ASSERT_TRUE(port.Send(packet));
  EXPECT_EQ(fresh.Read(2, 1000), (std::vector<uint8_t>{0x42, 0x43}));
  uint64_t settled = port.reopen_attempts();
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(port.reopen_attempts(), settled);
  port.Close();
}

TEST_F(ReconnectTest, ClosingWhileTheLineIsLostIsImmediate) {
  // Unscaled: the reopen pause a close must not sit out is 1000 ms real.
  Clock::SetScaleForTesting(1);
  Repoint(pty_.slave_path());
  CSerialPort port(1, 19200, 1, &receiver_);
  port.set_device_path(link_);
  ASSERT_EQ(port.Open(), kPortOpened);
  Repoint(dead_);
  pty_.CloseMaster();
  ASSERT_TRUE(Eventually([&] { return port.line_losses() == 1; }, 2000));
  auto start = std::chrono::steady_clock::now();
  port.Close();
  EXPECT_LT(RealMsSince(start), 250.0);
  EXPECT_FALSE(port.IsOpen());
}

}  // namespace
}  // namespace nb
