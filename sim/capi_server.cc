#include "sim/capi_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "nbcapi/capi/manufacturer_channel.h"
#include "nbcapi/common/little_endian.h"

namespace nb::sim {
namespace {

// CAPI message header: LE16 length, LE16 ApplID, command, subcommand, LE16
// message number; then the LE32 controller/PLCI/NCCI.
constexpr size_t kHeader = 8;
constexpr uint8_t kCmdListen = 0x05;
constexpr uint8_t kCmdManufacturer = 0xFF;
constexpr uint8_t kSubReq = 0x80;
constexpr uint8_t kSubConf = 0x81;
constexpr uint8_t kSubInd = 0x82;
constexpr uint8_t kSubResp = 0x83;
// The rcapi module's own requests (subcommand 0xFF) and their answers (+1).
constexpr uint8_t kSubInfo = 0xFF;
constexpr uint8_t kRegister = 0xF2;
constexpr uint8_t kManufacturer = 0xFA;
constexpr uint8_t kVersion = 0xFC;
constexpr uint8_t kSerial = 0xFE;
constexpr uint8_t kProfile = 0xE0;
constexpr uint32_t kController = 1;
constexpr uint8_t kManuId[4] = {'K', 'E', 'M', '!'};
constexpr size_t kKeptSizes = 64;

// Monotonic, so a change of the wall clock does not disturb the grace and tail waits.
int64_t RealMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

using Body = std::vector<uint8_t>;

// Bytes 0 and 1 stay zero here; Send fills in the length once the body is complete.
Body Header(uint16_t appl, uint8_t cmd, uint8_t sub, uint16_t number) {
  Body b(kHeader);
  StoreLe16(&b[2], appl);
  b[4] = cmd;
  b[5] = sub;
  StoreLe16(&b[6], number);
  return b;
}

void Put16(Body* b, uint16_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Body* b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}

// Reads a CAPI structure at *at: its contents, or false when it runs past
// the end.
bool ReadStruct(const uint8_t* body, size_t size, size_t* at, const uint8_t** data, size_t* n) {
  if (*at >= size) return false;
  size_t len = body[*at];
  size_t start = *at + 1;
  // 0xFF is an escape: the length follows in two more bytes. FF 2C 01 at offset 24 means 300 bytes
  // starting at 27.
  if (len == 0xFF) {
    if (*at + 3 > size) return false;
    len = LoadLe16(body + *at + 1);
    start = *at + 3;
  }
  // Nothing has been stored through the pointers yet, so a false leaves the caller's position and
  // outputs as they were.
  if (start + len > size) return false;
  *data = body + start;
  *n = len;
  *at = start + len;
  return true;
}

bool ParsePort(const std::string& s, int* port) {
  // Five digits at most keep strtol far from overflow, and the digit check refuses signs and
  // spaces. "99999" gets through both and fails the range test.
  if (s.empty() || s.size() > 5) return false;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
  }
  long v = std::strtol(s.c_str(), nullptr, 10);
  if (v > 65535) return false;
  *port = static_cast<int>(v);
  return true;
}

// Keeps the latest kKeptSizes values; the oldest falls out first.
void Push(std::deque<int>* sizes, int n) {
  sizes->push_back(n);
  if (sizes->size() > kKeptSizes) sizes->pop_front();
}

}  // namespace

// Owns its socket: erasing the entry from connections_ closes the descriptor. `in` collects
// received bytes until they make a whole frame.
struct CapiServer::Connection {
  int fd = -1;
  std::vector<uint8_t> in;
  bool application = false;  // registered (else a control connection, so far)
  uint16_t appl_id = 0;      // as the application's messages carry it
  uint16_t ind_number = 0;   // numbers of our indications
  ~Connection() {
    if (fd >= 0) close(fd);
  }
  // One frame with one send; false when the PC is gone.
  bool Send(const Body& body) {
    // The frame length is 16 bits wide and counts its own two bytes.
    if (body.size() + 2 > 0xFFFF || body.size() > kMaxBody) return false;
    std::vector<uint8_t> frame(2 + body.size());
    // Two lengths in two byte orders: a 14-byte body is framed as 00 10 (16, big-endian) and then
    // begins with 0E 00 (14, little-endian).
    frame[0] = static_cast<uint8_t>((body.size() + 2) >> 8);
    frame[1] = static_cast<uint8_t>(body.size() + 2);
    std::copy(body.begin(), body.end(), frame.begin() + 2);
    // The message length field counts the CAPI message (the whole body).
    StoreLe16(&frame[2], static_cast<uint16_t>(body.size()));
    size_t done = 0;
    // send may take only part of the frame, so `done` marks where the next try goes on.
    while (done < frame.size()) {
      ssize_t n = send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        // The socket does not block. When its buffer is full, wait up to two seconds for room,
        // then give the PC up as gone.
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 2000) > 0) continue;
      }
      return false;
    }
    return true;
  }
};

std::unique_ptr<CapiServer> CapiServer::Create(const std::string& spec, BytesIn to_device,
                                               Restarting restarting, std::string* error) {
  size_t colon = spec.rfind(':');
  int port = 0;
  in_addr addr{};
  if (colon == std::string::npos || inet_pton(AF_INET, spec.substr(0, colon).c_str(), &addr) != 1 ||
      !ParsePort(spec.substr(colon + 1), &port)) {
    *error = "--capi-listen takes IPV4ADDRESS:PORT (port 0: any free one), not " + spec;
    return nullptr;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int one = 1;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr = addr;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t len = sizeof sa;
  // The chain stops at the first call that fails, so errno belongs to that call. getsockname
  // overwrites sa with the bound address, which turns a requested port 0 into the port the kernel
  // chose.
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    *error = "cannot listen on " + spec + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  // Lets other threads end the loop's poll early.
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    *error = std::string("eventfd: ") + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  // Both descriptors now belong to the object, whose destructor closes them.
  return std::unique_ptr<CapiServer>(new CapiServer(fd, wake, ntohs(sa.sin_port),
                                                    std::move(to_device), std::move(restarting)));
}

CapiServer::CapiServer(int listen_fd, int wake_fd, int port, BytesIn to_device,
                       Restarting restarting)
    : listen_fd_(listen_fd),
      wake_fd_(wake_fd),
      port_(port),
      to_device_(std::move(to_device)),
      restarting_(std::move(restarting)) {}

CapiServer::~CapiServer() {
  // The loop polls these descriptors and owns connections_, so the thread must have ended before
  // anything is released.
  Stop();
  connections_.clear();
  close(listen_fd_);
  close(wake_fd_);
}

void CapiServer::Start() { thread_ = std::thread([this] { Loop(); }); }

void CapiServer::Stop() {
  {
    // The flag goes first: the loop looks at it at the top of each round, and the wake only
    // shortens the poll it may be sitting in. A second call finds no thread to join.
    MutexLock lock(&mu_);
    stopping_ = true;
  }
  Wake();
  if (thread_.joinable()) thread_.join();
}

std::string CapiServer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

void CapiServer::Wake() {
  // Wakes add up in the eventfd's counter, so several before the next poll cause just one return
  // from it.
  uint64_t one = 1;
  (void)!write(wake_fd_, &one, sizeof one);
}

bool CapiServer::DeviceBytes(const uint8_t* data, size_t size) {
  {
    MutexLock lock(&mu_);
    if (!active_) return false;
    out_.insert(out_.end(), data, data + size);
    if (channel_ == nullptr && out_.size() > kMaxHeld) {
      size_t over = out_.size() - kMaxHeld;
      out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(over));
      counters_.bytes_dropped += over;
    }
  }
  Wake();
  return true;
}

void CapiServer::OtherLinkUsed() {
  MutexLock lock(&mu_);
  // DeviceBytes refuses from here on until a channel is opened again; what was still waiting is
  // discarded.
  active_ = false;
  out_.clear();
}

bool CapiServer::Active() {
  MutexLock lock(&mu_);
  return active_;
}

Json CapiServer::Stats() {
  // One lock over the whole snapshot, so counters and size lists belong to the same moment.
  MutexLock lock(&mu_);
  const Counters& c = counters_;
  std::vector<int> requests(request_sizes_.begin(), request_sizes_.end());
  std::vector<int> indications(indication_sizes_.begin(), indication_sizes_.end());
  return Json::Object()
      .Set("address", Address())
      .Set("active", active_)
      .Set("listening", listening_)
      .Set("channel_open", channel_ != nullptr)
      .Set("connections", c.connections)
      .Set("registrations", c.registrations)
      .Set("registrations_refused", c.registrations_refused)
      .Set("profiles_without_controller", c.profiles_without_controller)
      .Set("listens", c.listens)
      .Set("stop_listens", c.stop_listens)
      .Set("channel_opens", c.channel_opens)
      .Set("channel_closes", c.channel_closes)
      .Set("data_requests", c.data_requests)
      .Set("data_bytes", c.data_bytes)
      .Set("indications", c.indications)
      .Set("indication_bytes", c.indication_bytes)
      .Set("responses", c.responses)
      .Set("drops", c.drops)
      .Set("offs", c.offs)
      .Set("off", off_)
      .Set("bad_requests", c.bad_requests)
      .Set("bytes_dropped", c.bytes_dropped)
      .Set("request_sizes", Json::ArrayOf(requests))
      .Set("indication_sizes", Json::ArrayOf(indications));
}

void CapiServer::Loop() {
  for (;;) {
    {
      MutexLock lock(&mu_);
      if (stopping_) break;
    }
    // Off CAPI while the device restarts: every connection goes, once the
    // answer that started the restart is out.
    bool restarting = restarting_();
    int64_t now = RealMs();
    if (restarting && !off_) {
      if (restart_seen_ms_ < 0) restart_seen_ms_ = now;
      bool flushed;
      {
        MutexLock lock(&mu_);
        flushed = out_.empty() || channel_ == nullptr;
      }
      if (now - restart_seen_ms_ >= kDropGraceMs && flushed) {
        off_ = true;
        {
          MutexLock lock(&mu_);
          ++counters_.offs;
        }
        DropAll();
      }
    } else if (!restarting) {
      off_ = false;
      restart_seen_ms_ = -1;
    }
    FlushDeviceBytes();

    std::vector<pollfd> fds;
    fds.push_back({listen_fd_, POLLIN, 0});
    fds.push_back({wake_fd_, POLLIN, 0});
    for (const auto& c : connections_) fds.push_back({c->fd, POLLIN, 0});
    // The restart flag is polled, so a short time-out while nothing is due.
    int timeout = 10;
    if (restarting && !off_) timeout = 5;
    int r = poll(fds.data(), fds.size(), timeout);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    if (fds[1].revents & POLLIN) {
      uint64_t v;
      (void)!read(wake_fd_, &v, sizeof v);
    }
    // Connections first (indexes into fds are those before any accept).
    for (size_t i = fds.size(); i-- > 2;) {
      if (fds[i].revents == 0) continue;
      if (!ReadFrom(connections_[i - 2].get())) DropConnection(i - 2);
    }
    if (fds[0].revents & POLLIN) Accept();
  }
  DropAll();
}

void CapiServer::Accept() {
  for (;;) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // The listener does not block, so this ends the loop once no caller is waiting.
    if (fd < 0) return;
    if (connections_.size() >= kMaxConnections) {
      // Over the limit the caller is accepted and closed at once; left in the queue, it would make
      // every poll return immediately.
      close(fd);
      continue;
    }
    // Confirmations and indications go out back to back: without this the
    // second waits for the PC's delayed acknowledgement of the first.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    connections_.push_back(std::move(c));
    MutexLock lock(&mu_);
    ++counters_.connections;
  }
}

// Takes what has arrived, then handles each complete frame in order. False tells the loop to drop
// the connection.
bool CapiServer::ReadFrom(Connection* c) {
  uint8_t buf[4096];
  for (;;) {
    ssize_t n = recv(c->fd, buf, sizeof buf, 0);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
      return false;
    }
    c->in.insert(c->in.end(), buf, buf + n);
    // Acknowledge at once (the kernel drops back to delayed acknowledgements
    // by itself): the library does not disable Nagle's algorithm on its
    // sockets, so a response it sends right after another would otherwise
    // wait for our delayed acknowledgement, and the next request behind it.
    int one = 1;
    setsockopt(c->fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    // A short read has most likely emptied the socket; if not, the next poll reports the rest.
    if (static_cast<size_t>(n) < sizeof buf) break;
  }
  for (;;) {
    if (c->in.size() < 2) return true;
    // The length counts its own two bytes: 00 10 announces 16 bytes, a body of 14. Below 3 there
    // would be no body at all.
    size_t len = (static_cast<size_t>(c->in[0]) << 8) | c->in[1];
    if (len < 3 || len - 2 > kMaxBody) return false;  // not the module's framing
    // An incomplete frame stays in `in` until more bytes arrive.
    if (c->in.size() < len) return true;
    std::vector<uint8_t> body(c->in.begin() + 2, c->in.begin() + static_cast<std::ptrdiff_t>(len));
    c->in.erase(c->in.begin(), c->in.begin() + static_cast<std::ptrdiff_t>(len));
    if (!HandleBody(c, body.data(), body.size())) return false;
  }
}

bool CapiServer::HandleBody(Connection* c, const uint8_t* body, size_t size) {
  if (size < kHeader) return false;
  uint8_t cmd = body[4], sub = body[5];
  // Looked at before the registration test, since the registration itself arrives this way.
  if (sub == kSubInfo) return HandleInfoRequest(c, body, size);
  if (!c->application) return false;  // CAPI messages come after a registration
  // Remembered from each message, because indications have no request to copy the ID from.
  c->appl_id = LoadLe16(body + 2);
  if (cmd == kCmdListen && sub == kSubReq) return HandleListen(c, body, size);
  if (cmd == kCmdManufacturer && sub == kSubReq) return HandleManufacturer(c, body, size);
  if (cmd == kCmdManufacturer && sub == kSubResp) {
    // Only counted: FlushDeviceBytes does not wait for a response before it sends the next
    // indication.
    MutexLock lock(&mu_);
    ++counters_.responses;
    return true;
  }
  if (sub == kSubReq) {
    // Nothing else is offered: a confirmation with "illegal command".
    Body conf = Header(c->appl_id, cmd, kSubConf, LoadLe16(body + 6));
    Put32(&conf, size >= 12 ? LoadLe32(body + 8) : 0);
    Put16(&conf, 0x1102);
    {
      MutexLock lock(&mu_);
      ++counters_.bad_requests;
    }
    return c->Send(conf);
  }
  return true;  // other responses need no answer
}

bool CapiServer::HandleInfoRequest(Connection* c, const uint8_t* body, size_t size) {
  uint8_t cmd = body[4];
  uint32_t controller = size >= 12 ? LoadLe32(body + 8) : 0;
  // The answer repeats the request's ID and number, and its command is one higher: F2 is answered
  // with F3.
  Body a = Header(LoadLe16(body + 2), static_cast<uint8_t>(cmd + 1), kSubInfo, LoadLe16(body + 6));
  switch (cmd) {
    case kRegister: {
      // The lock ends with the case block, so the Send below never waits on the socket while
      // holding mu_.
      MutexLock lock(&mu_);
      if (off_) {
        ++counters_.registrations_refused;
        // A refusal is still an answer: the connection stays and may try again, but `application`
        // remains false and CAPI messages on it end it.
        Put16(&a, kInfoRegisterRefused);
      } else {
        ++counters_.registrations;
        Put16(&a, 0);
        c->application = true;
      }
      break;
    }
    case kManufacturer: {
      a.push_back(64);
      size_t at = a.size();
      // Zero-filled to the fixed 64 bytes, which the text must not exceed.
      a.resize(at + 64, 0);
      std::memcpy(&a[at], CManufacturerChannel::kManufacturerText,
                  std::strlen(CManufacturerChannel::kManufacturerText));
      break;
    }
    case kVersion:
      a.push_back(16);
      Put32(&a, 2);
      Put32(&a, 0);
      Put32(&a, 1);
      Put32(&a, 0);
      break;
    case kSerial: {
      a.push_back(8);
      // Seven digits and the terminating zero fill the eight bytes exactly.
      const char serial[8] = "0000001";
      a.insert(a.end(), serial, serial + 8);
      break;
    }
    case kProfile: {
      uint8_t profile[64] = {};
      uint16_t info = 0;
      // Controller 0 asks only how many controllers there are, so the rest of the profile stays
      // zero.
      if (controller == 0) {
        StoreLe16(profile, off_ ? 0 : 1);
        if (off_) {
          MutexLock lock(&mu_);
          ++counters_.profiles_without_controller;
        }
      } else if (controller == kController && !off_) {
        StoreLe16(profile, 1);      // controllers
        StoreLe16(profile + 2, 2);  // B channels
        StoreLe32(profile + 4, 1);  // global options: internal controller
      } else {
        // The zeroed profile still follows the error code, which keeps the answer's length the
        // same in each case.
        info = kInfoIllegalController;
      }
      Put16(&a, info);
      a.insert(a.end(), profile, profile + 64);
      break;
    }
    default: {
      MutexLock lock(&mu_);
      ++counters_.bad_requests;
      return false;  // unknown to the module: never leave it waiting
    }
  }
  return c->Send(a);
}

// LISTEN_REQ: controller, InfoMask, CIPmask, CIPmask2, two structures.
bool CapiServer::HandleListen(Connection* c, const uint8_t* body, size_t size) {
  uint16_t info = 0;
  uint32_t controller = size >= 12 ? LoadLe32(body + 8) : 0;
  // The second CIP mask ends at byte 24; a shorter body cannot be judged.
  if (size < 24) {
    info = 0x1101;  // illegal message parameter coding
  } else if ((controller & 0x7F) != kController) {
    info = kInfoIllegalController;
  } else {
    // Both CIP masks zero means stop listening. The InfoMask at offset 12 plays no part.
    bool on = LoadLe32(body + 16) != 0 || LoadLe32(body + 20) != 0;
    MutexLock lock(&mu_);
    // One flag for the whole server, not one for each connection.
    listening_ = on;
    ++(on ? counters_.listens : counters_.stop_listens);
  }
  Body conf = Header(c->appl_id, kCmdListen, kSubConf, LoadLe16(body + 6));
  Put32(&conf, controller);
  Put16(&conf, info);
  return c->Send(conf);
}

// MANUFACTURER_REQ: controller, ManuID, Class, Function, ManuData (code word,
// then for frame data a structure of 1 to 127 bytes).
bool CapiServer::HandleManufacturer(Connection* c, const uint8_t* body, size_t size) {
  // Stands unless a branch below sets another result, so an unknown code or a malformed data
  // structure ends as a bad request.
  uint16_t result = kResultBadRequest;
  size_t at = 24;
  const uint8_t* data = nullptr;
  size_t n = 0;
  std::vector<uint8_t> frame_bytes;
  // The size test comes first and covers the fixed fields read after it: 8 header bytes and four
  // 32-bit values make 24, where ManuData starts.
  bool ours = size >= 24 && std::memcmp(body + 12, kManuId, 4) == 0 &&
              LoadLe32(body + 16) == 0 && LoadLe32(body + 20) == CManufacturerChannel::kFunction;
  if (ours && ReadStruct(body, size, &at, &data, &n) && n >= 2) {
    uint16_t code = LoadLe16(data);
    MutexLock lock(&mu_);
    if (code == CManufacturerChannel::kCodeOpen) {
      if (!listening_) {
        result = kResultNotListening;
      } else {
        // The latest open wins: a connection that held the channel before gets kResultNotOpen for
        // its next data.
        channel_ = c;
        active_ = true;
        ++counters_.channel_opens;
        result = kResultOk;
      }
    } else if (code == CManufacturerChannel::kCodeClose) {
      // Closing is confirmed even to a connection that does not hold the channel, but it leaves
      // the holder's channel alone. active_ stays set, so device bytes are held for the next open.
      if (channel_ == c) channel_ = nullptr;
      ++counters_.channel_closes;
      result = kResultOk;
    } else if (code == CManufacturerChannel::kCodeData) {
      // Skips the code word. In contents of 5 bytes, two are the code, one is the inner length 2,
      // and two are frame data.
      size_t inner_at = 2;
      const uint8_t* inner = nullptr;
      size_t m = 0;
      if (channel_ != c) {
        result = kResultNotOpen;
      } else if (ReadStruct(data, n, &inner_at, &inner, &m) && m >= 1 &&
                 m <= CManufacturerChannel::kChunkSize) {
        // Copied, so that to_device_ can run after mu_ is released; a callback that answers
        // through DeviceBytes takes the same mutex.
        frame_bytes.assign(inner, inner + m);
        ++counters_.data_requests;
        counters_.data_bytes += m;
        Push(&request_sizes_, static_cast<int>(m));
        result = kResultOk;
      }
    }
    // Data without a channel and an open without a listen have results of their own and are not
    // counted here.
    if (result == kResultBadRequest) ++counters_.bad_requests;
  } else {
    MutexLock lock(&mu_);
    ++counters_.bad_requests;
  }
  Body conf = Header(c->appl_id, kCmdManufacturer, kSubConf, LoadLe16(body + 6));
  Put32(&conf, size >= 12 ? LoadLe32(body + 8) : kController);
  conf.insert(conf.end(), kManuId, kManuId + 4);
  Put32(&conf, 0);
  Put32(&conf, CManufacturerChannel::kFunction);
  conf.push_back(2);
  Put16(&conf, result);
  // The device has the bytes before the PC learns they were taken; its
  // answer still follows the confirmation (this thread sends both).
  if (!frame_bytes.empty()) to_device_(frame_bytes.data(), frame_bytes.size());
  return c->Send(conf);
}

void CapiServer::FlushDeviceBytes() {
  for (;;) {
    Body ind;
    Connection* target;
    {
      MutexLock lock(&mu_);
      target = channel_;
      if (target == nullptr || out_.empty()) return;
      // What the device has written goes out now, cut by the pattern; a
      // short remainder is not held back for more bytes to join it (that
      // would add its wait to every answer).
      size_t want = kChunkPattern[pattern_at_ % std::size(kChunkPattern)];
      size_t n = std::min(want, out_.size());
      ++pattern_at_;
      ind = Header(target->appl_id, kCmdManufacturer, kSubInd, target->ind_number++);
      Put32(&ind, kController);
      ind.insert(ind.end(), kManuId, kManuId + 4);
      Put32(&ind, 0);
      Put32(&ind, CManufacturerChannel::kFunction);
      ind.push_back(static_cast<uint8_t>(3 + n));
      Put16(&ind, CManufacturerChannel::kCodeDeviceData);
      ind.push_back(static_cast<uint8_t>(n));
      ind.insert(ind.end(), out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(n));
      out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(n));
      ++counters_.indications;
      counters_.indication_bytes += n;
      Push(&indication_sizes_, static_cast<int>(n));
    }
    if (!target->Send(ind)) {
      for (size_t i = 0; i < connections_.size(); ++i) {
        if (connections_[i].get() == target) {
          DropConnection(i);
          break;
        }
      }
    }
  }
}

void CapiServer::DropConnection(size_t index) {
  Connection* c = connections_[index].get();
  {
    MutexLock lock(&mu_);
    // Must happen before the erase below, or channel_ would point to a destroyed connection.
    if (channel_ == c) channel_ = nullptr;
    if (c->application) {
      ++counters_.drops;
      // An application that goes takes its listen with it.
      bool other = false;
      // The listen is shared, so it lasts as long as another registered application remains.
      for (const auto& o : connections_) other = other || (o.get() != c && o->application);
      if (!other) listening_ = false;
    }
  }
  // Destroys the Connection and with it closes the socket.
  connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Goes through DropConnection for each entry, so channel, listen and drop count follow; taking the
// last one first leaves nothing to shift.
void CapiServer::DropAll() {
  while (!connections_.empty()) DropConnection(connections_.size() - 1);
}

}  // namespace nb::sim
