// The simulator's CAPI controller spoken to byte by byte, as libcapi20's rcapi
// module speaks: frames of a big-endian length (counting itself) and a body.
#include "sim/capi_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nb::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// Fields inside a message are little-endian, unlike the frame length around it: 0x1234 becomes 34
// 12.
Bytes Le16(unsigned v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes Le32(unsigned v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Does no bounds check: `b` must hold at least at + 2 bytes.
unsigned Load16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// A pseudo-request of the module (subcommand 0xFF), as it sends them.
Bytes InfoRequest(uint8_t cmd, unsigned controller) {
  // These requests carry 0 in the length field of the 8-byte header. With the controller the body
  // is 12 bytes, so its frame length is 14.
  return Cat({Le16(0), Le16(0), {cmd, 0xFF}, Le16(0), Le32(controller)});
}
Bytes RegisterRequest() {
  return Cat({InfoRequest(0xF2, 0), Le16(2048), Le16(2), Le16(7), Le16(2048), {0x02}});
}
// LISTEN_REQ of application 1: controller 1, no InfoMask, the CIP mask,
// no CIPmask2, two absent structures.
Bytes ListenRequest(uint16_t number, unsigned cip) {
  // The length field counts the whole message, itself included: 8 bytes of header, four 4-byte
  // fields and two empty structures make 26.
  return Cat({Le16(26), Le16(1), {0x05, 0x80}, Le16(number), Le32(1), Le32(0), Le32(cip), Le32(0),
              {0, 0}});
}
// MANUFACTURER_REQ with our ManuID, Class 0, Function 0x61 and `manu` as the
// contents of ManuData.
Bytes ManufacturerRequest(uint16_t number, const Bytes& manu) {
  Bytes b = Cat({Le16(0), Le16(1), {0xFF, 0x80}, Le16(number), Le32(1), {'K', 'E', 'M', '!'},
                 Le32(0), Le32(0x61), {static_cast<uint8_t>(manu.size())}, manu});
  // The length is filled in last, once the size is known: 25 fixed bytes plus `manu`, so three
  // bytes of `manu` give 28 (0x1C). Only the low byte is set, so `manu` may have at most 230
  // bytes.
  b[0] = static_cast<uint8_t>(b.size());
  return b;
}

// One TCP connection to the server on the loopback address, closed with the object. Send() adds
// the frame length and Receive() strips it, while SendRaw() lets a test send broken frames.
// Failures do not throw: they show as connected() being false or as an answer that is empty or too
// short, so tests check sizes before they index.
class Client {
 public:
  explicit Client(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() { close(fd_); }
  bool connected() const { return connected_; }

  // With MSG_NOSIGNAL, sending to a connection the server has already closed gives an error
  // instead of a SIGPIPE that would kill the test program. The error is ignored here because the
  // next Receive() or Closed() shows the state.
  void SendRaw(const Bytes& bytes) { (void)!send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void Send(const Bytes& body) {
    // The length counts its own two bytes and goes out high byte first: a 12-byte body is preceded
    // by 00 0E.
    size_t n = body.size() + 2;
    SendRaw(Cat({{static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)}, body}));
  }
  // The next frame's body; empty on time-out or when the server closed.
  Bytes Receive(int ms = 2000) {
    Bytes head = Read(2, ms);
    if (head.size() < 2) return {};
    return Read(((head[0] << 8) | head[1]) - 2, ms);
  }
  // True when the server closed the connection within `ms`.
  bool Closed(int ms = 2000) {
    pollfd p{fd_, POLLIN, 0};
    // poll() also wakes when the peer closes, and recv() then returns 0. Unread data makes this
    // return false and loses a byte, so answers must be received first.
    if (poll(&p, 1, ms) <= 0) return false;
    uint8_t b;
    return recv(fd_, &b, 1, MSG_DONTWAIT) == 0;
  }

 private:
  // Collects `n` bytes across as many recv() calls as it takes, and never asks for more, so the
  // next frame stays in the socket. `ms` limits each wait, not the total. On time-out, close or
  // error it returns what it has so far.
  Bytes Read(size_t n, int ms) {
    Bytes out;
    while (out.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return out;
      uint8_t buf[4096];
      ssize_t r = recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      if (r <= 0) return out;
      out.insert(out.end(), buf, buf + r);
    }
    return out;
  }
  int fd_;
  bool connected_ = false;
};

class CapiServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Port 0 lets the system pick a free port, which is read back from Address() below. The first
    // callback collects what the server sends to the device; the second tells the server whether
    // the device is restarting.
    server_ = CapiServer::Create(
        "127.0.0.1:0",
        [this](const uint8_t* d, size_t n) {
          std::lock_guard<std::mutex> lock(mu_);
          to_device_.insert(to_device_.end(), d, d + n);
        },
        [this] { return restarting_.load(); }, &error);
    ASSERT_NE(server_, nullptr) << error;
    server_->Start();
    port_ = std::stoi(server_->Address().substr(server_->Address().rfind(':') + 1));
  }
  Bytes ToDevice() {
    std::lock_guard<std::mutex> lock(mu_);
    return to_device_;
  }
  // A registered application with the channel open.
  void OpenChannel(Client* c) {
    // Registration, listen and open must come in this order, since an open without a listen is
    // refused. An ASSERT in here leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    c->Send(RegisterRequest());
    ASSERT_EQ(c->Receive(), Cat({Le16(10), Le16(0), {0xF3, 0xFF}, Le16(0), Le16(0)}));
    c->Send(ListenRequest(0, 0x400));
    ASSERT_EQ(c->Receive(), Cat({Le16(14), Le16(1), {0x05, 0x81}, Le16(0), Le32(1), Le16(0)}));
    // The open request exactly as the channel sends it (message number 5).
    c->Send({0x1C, 0x00, 0x01, 0x00, 0xFF, 0x80, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4B, 0x45,
             0x4D, 0x21, 0x00, 0x00, 0x00, 0x00, 0x61, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00});
    Bytes conf = c->Receive();
    // 24 bytes up to and including Function, then the length of ManuData at 24 and the 16-bit
    // result at 25.
    ASSERT_EQ(conf.size(), 27u);
    EXPECT_EQ(conf[5], 0x81);
    EXPECT_EQ(Load16(conf, 6), 5u);
    EXPECT_EQ(conf[24], 2);
    EXPECT_EQ(Load16(conf, 25), 0u) << "open refused";
  }

  std::unique_ptr<CapiServer> server_;
  int port_ = 0;
  std::atomic<bool> restarting_{false};
  std::mutex mu_;
  Bytes to_device_;
};

TEST_F(CapiServerTest, AnswersTheModulesInformationRequests) {
  Client c(port_);
  ASSERT_TRUE(c.connected());
  c.Send(InfoRequest(0xFA, 0));
  Bytes m = c.Receive();
  ASSERT_EQ(m.size(), 8u + 1 + 64);
  EXPECT_EQ(m[4], 0xFB);
  EXPECT_EQ(m[5], 0xFF);
  // Byte 8 is the length of the 64-byte field, so the text starts at 9 and is read up to its
  // terminating zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[9])), "Kemlo NB");

  c.Send(InfoRequest(0xFC, 0));
  Bytes v = c.Receive();
  ASSERT_EQ(v.size(), 8u + 1 + 16);
  EXPECT_EQ(v[4], 0xFD);
  EXPECT_EQ(Load16(v, 9), 2u);  // CAPI 2.0

  c.Send(InfoRequest(0xFE, 0));
  Bytes s = c.Receive();
  ASSERT_EQ(s.size(), 8u + 1 + 8);
  // Index 16 is the last of the field's 8 bytes; a zero there guarantees that the string is
  // terminated.
  EXPECT_EQ(s[16], 0);  // at most 7 characters

  struct Case {
    unsigned controller;
    unsigned info;
    // Only controller 1 exists, and 0 asks about the controllers as a whole. A request for
    // controller 2 is still answered at full size, but with an error and a count of 0.
    unsigned controllers;
  } cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 0x2002, 0}};
  for (const Case& k : cases) {
    c.Send(InfoRequest(0xE0, k.controller));
    Bytes p = c.Receive();
    ASSERT_EQ(p.size(), 8u + 2 + 64) << k.controller;
    EXPECT_EQ(p[4], 0xE1) << k.controller;
    EXPECT_EQ(Load16(p, 8), k.info) << k.controller;
    EXPECT_EQ(Load16(p, 10), k.controllers) << k.controller;
  }
}

TEST_F(CapiServerTest, CarriesFrameBytesBothWays) {
  Client c(port_);
  ASSERT_NO_FATAL_FAILURE(OpenChannel(&c));
  struct Case {
    const char* name;
    Bytes manu;
    unsigned result;
    // `manu` is a 16-bit code word, a length byte and the data: 03 00 03 7E FF 09 is code word 3
    // with three bytes. In the third case the length says 5 but one byte follows. A refused
    // request must deliver nothing.
    Bytes delivered;
  } cases[] = {
      {"data", {0x03, 0x00, 0x03, 0x7E, 0xFF, 0x09}, 0, {0x7E, 0xFF, 0x09}},
      {"empty data", {0x03, 0x00, 0x00}, CapiServer::kResultBadRequest, {}},
      {"data longer than its structure", {0x03, 0x00, 0x05, 0x01}, CapiServer::kResultBadRequest, {}},
      {"unknown code word", {0x07, 0x00, 0x00}, CapiServer::kResultBadRequest, {}},
  };
  uint16_t number = 10;
  for (const Case& k : cases) {
    // to_device_ grows over the whole test, so only the part added after this point belongs to the
    // case. It is read straight after the confirmation, with no wait: the server has to hand the
    // bytes over before it confirms.
    size_t before = ToDevice().size();
    c.Send(ManufacturerRequest(number, k.manu));
    Bytes conf = c.Receive();
    ASSERT_EQ(conf.size(), 27u) << k.name;
    EXPECT_EQ(Load16(conf, 6), number) << k.name;
    EXPECT_EQ(Load16(conf, 25), k.result) << k.name;
    Bytes got = ToDevice();
    EXPECT_EQ(Bytes(got.begin() + static_cast<std::ptrdiff_t>(before), got.end()), k.delivered)
        << k.name;
    ++number;
  }

  // 300 device bytes in indications of the pattern's sizes, in order.
  ASSERT_TRUE(server_->Active());
  Bytes stream(300);
  // Steps of 7 modulo 256 repeat only after 256 bytes, so lost or swapped pieces show up in the
  // comparison.
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(server_->DeviceBytes(stream.data(), stream.size()));
  Bytes joined;
  std::vector<size_t> sizes;
  while (joined.size() < stream.size()) {
    Bytes ind = c.Receive();
    // Header, controller, ManuID, Class, Function, then ManuData: its
    // length, the code word and the structure of device bytes.
    ASSERT_GE(ind.size(), 28u) << "after " << joined.size() << " bytes";
    EXPECT_EQ(ind[4], 0xFF);
    EXPECT_EQ(ind[5], 0x82);
    EXPECT_EQ(Load16(ind, 0), ind.size());
    EXPECT_EQ(Bytes(ind.begin() + 12, ind.begin() + 24),
              Cat({{'K', 'E', 'M', '!'}, Le32(0), Le32(0x61)}));
    EXPECT_EQ(Load16(ind, 25), 4u);  // code word: data from the device
    size_t n = ind[27];
    // ManuData holds the two-byte code word and the inner length byte besides the data, hence n +
    // 3. The whole message has 28 bytes before the data.
    ASSERT_EQ(ind[24], n + 3);
    ASSERT_EQ(ind.size(), 28 + n);
    joined.insert(joined.end(), ind.begin() + 28, ind.end());
    sizes.push_back(n);
  }
  EXPECT_EQ(joined, stream);
  // 23 + 127 + 3 make 153, and the fourth indication carries the remaining 147 of the 300 bytes.
  EXPECT_EQ(sizes, (std::vector<size_t>{23, 127, 3, 147}));
}

TEST_F(CapiServerTest, OpenNeedsAListenAndDataAnOpenChannel) {
  Client c(port_);
  c.Send(RegisterRequest());
  ASSERT_EQ(c.Receive().size(), 10u);
  // Code word 3 sends data and 1 opens the channel. Each refusal has its own result, and the
  // connection survives the first, as the second request is answered on it.
  c.Send(ManufacturerRequest(1, {0x03, 0x00, 0x01, 0x55}));
  EXPECT_EQ(Load16(c.Receive(), 25), CapiServer::kResultNotOpen);
  c.Send(ManufacturerRequest(2, {0x01, 0x00, 0x00}));
  EXPECT_EQ(Load16(c.Receive(), 25), CapiServer::kResultNotListening);
  EXPECT_TRUE(ToDevice().empty());
  EXPECT_FALSE(server_->DeviceBytes(reinterpret_cast<const uint8_t*>("x"), 1));
}

TEST_F(CapiServerTest, IsOffWhileTheDeviceRestarts) {
  Client app(port_);
  ASSERT_NO_FATAL_FAILURE(OpenChannel(&app));
  restarting_ = true;
  // The restart ends the connection of an application that is already registered.
  EXPECT_TRUE(app.Closed());
  // Still listening; no controller, registration refused, never silence.
  Client c(port_);
  ASSERT_TRUE(c.connected());
  c.Send(InfoRequest(0xE0, 0));
  Bytes p = c.Receive();
  ASSERT_EQ(p.size(), 74u);
  EXPECT_EQ(Load16(p, 10), 0u);
  c.Send(RegisterRequest());
  Bytes r = c.Receive();
  ASSERT_EQ(r.size(), 10u);
  // The refusal is an ordinary confirmation with a result other than 0, not a closed connection.
  EXPECT_NE(Load16(r, 8), 0u);
  restarting_ = false;
  bool registered = false;
  // The server may need a moment to notice that the restart is over, so registration is tried up
  // to 100 times, 10 ms apart, each time on a new connection.
  for (int i = 0; i < 100 && !registered; ++i) {
    Client t(port_);
    t.Send(RegisterRequest());
    Bytes a = t.Receive();
    registered = a.size() == 10 && Load16(a, 8) == 0;
    if (!registered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(registered);
  Json s = server_->Stats();
  // There was one restart, so `offs` is exact. The loop above may have added refusals to the one
  // provoked earlier, so that count has only a lower bound.
  EXPECT_EQ(s["offs"].AsInt(), 1);
  EXPECT_GE(s["registrations_refused"].AsInt(), 1);
}

TEST_F(CapiServerTest, MalformedInputClosesThatConnectionOnly) {
  // The last two cases have correct frame lengths (26 + 2 = 28 and 12 + 2 = 14), so it is their
  // content that gets them closed. 0x1300 is 4864, over the limit of 4098.
  struct Case {
    const char* name;
    Bytes raw;  // sent as is
  } cases[] = {
      {"frame length 2", {0x00, 0x02}},
      {"frame length over 4098", {0x13, 0x00}},
      {"body shorter than a header", {0x00, 0x05, 0x01, 0x02, 0x03}},
      {"CAPI message before registering", Cat({{0x00, 28}, ListenRequest(0, 0x400)})},
      {"unknown module request", Cat({{0x00, 14}, InfoRequest(0xF0, 0)})},
  };
  // Opened before the bad connections, so that the check at the end shows it outlived them all.
  Client idle(port_);  // a control connection that never sends anything
  for (const Case& k : cases) {
    Client c(port_);
    ASSERT_TRUE(c.connected()) << k.name;
    c.SendRaw(k.raw);
    EXPECT_TRUE(c.Closed()) << k.name;
  }
  Client c(port_);
  c.Send(InfoRequest(0xE0, 0));
  EXPECT_EQ(c.Receive().size(), 74u);
  EXPECT_FALSE(idle.Closed(50));
}

// Covers an empty address, a missing port, a host name, ports out of range, an IPv6 address
// without brackets and trailing text. The error must name the command-line option. The callbacks
// can be null because no server comes into being.
TEST(CapiServerCreateTest, RefusesBadAddresses) {
  for (const char* spec : {"", "127.0.0.1", "localhost:5", "127.0.0.1:99999", "127.0.0.1:-1",
                           "::1:5", "127.0.0.1:5x"}) {
    std::string error;
    EXPECT_EQ(CapiServer::Create(spec, nullptr, nullptr, &error), nullptr) << spec;
    EXPECT_NE(error.find("--capi-listen"), std::string::npos) << spec << ": " << error;
  }
}

}  // namespace
}  // namespace nb::sim
