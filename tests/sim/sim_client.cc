/*
 * Talks to a device over a terminal descriptor, with one codec framing what goes out and decoding
 * what comes in. ReadSome does the only reading: it sorts bytes into a raw log, timed flow-control
 * bytes and a queue of decoded payloads. Receive, Exchange and Quiet call it until the queue or
 * the clock satisfies them. No thread reads in the background, so a flow byte gets the time it was
 * read here, not the time it was sent.
 */
#include "tests/sim/sim_client.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nb::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait forever".
int Left(SteadyClock::time_point end) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()).count();
  return ms < 0 ? 0 : static_cast<int>(ms);
}

}  // namespace

SimClient::~SimClient() { Close(); }

bool SimClient::Open(const std::string& path, std::string* error) {
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  termios tio{};
  if (tcgetattr(fd_, &tio) == 0) {
    cfmakeraw(&tio);
    // With IXON on, the terminal layer would swallow 0x11 and 0x13 before ReadSome could record
    // them.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tcsetattr(fd_, TCSANOW, &tio);
  }
  tcflush(fd_, TCIOFLUSH);
  return true;
}

void SimClient::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool SimClient::SendRaw(const Bytes& bytes) {
  size_t done = 0;
  auto end = SteadyClock::now() + std::chrono::seconds(5);
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // The terminal's buffer is full: wait for room, within the 5 seconds that cover the whole
    // buffer and not each write.
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, Left(end)) == 0) return false;
  }
  return true;
}

bool SimClient::Send(const Bytes& payload) {
  const uint8_t* input = payload.data();
  size_t length = payload.size();
  // Encode repoints input and length from the payload to the finished frame.
  if (codec_.Encode(FrameCodec::kChannel, &input, &length) == 0) return false;
  return SendRaw(Bytes(input, input + length));
}

bool SimClient::SendCommand(uint8_t code, const Bytes& data) {
  Bytes p{0xFF, code};
  p.insert(p.end(), data.begin(), data.end());
  return Send(p);
}

// True means bytes came in, not that a payload is complete: one read may finish several frames or
// none.
bool SimClient::ReadSome(int ms) {
  pollfd p{fd_, POLLIN, 0};
  int r = poll(&p, 1, ms);
  if (r <= 0) return false;
  uint8_t buf[4096];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n <= 0) return false;
  for (ssize_t i = 0; i < n; ++i) {
    uint8_t b = buf[i];
    raw_.push_back(b);
    if (b == 0x11 || b == 0x13) {
      flow_.push_back({b, SteadyClock::now()});
      continue;
    }
    const uint8_t* payload = nullptr;
    size_t length = 0;
    uint16_t res = codec_.Decode(FrameCodec::kChannel, b, &payload, &length);
    if (res == FrameCodec::kPayload) {
      ready_.emplace_back(payload, payload + length);
    } else if (res == FrameCodec::kDiscarded) {
      ++discarded_;
    }
  }
  return true;
}

bool SimClient::Receive(Bytes* payload, int ms) {
  auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
  while (ready_.empty()) {
    // Time runs out only after a read that brought nothing, so even with ms at 0 waiting bytes are
    // decoded.
    if (!ReadSome(Left(end)) && Left(end) == 0) return false;
  }
  *payload = ready_.front();
  ready_.erase(ready_.begin());
  return true;
}

bool SimClient::Exchange(uint8_t code, const Bytes& data, Bytes* answer, int ms) {
  if (!SendCommand(code, data)) return false;
  auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
  // Code 0x09 is answered by 0x49, 0x90 by 0xD0. The queue is searched from the front, so an
  // earlier unread answer to the same code matches first.
  uint8_t want = static_cast<uint8_t>(code + 0x40);
  for (;;) {
    for (size_t i = 0; i < ready_.size(); ++i) {
      if (ready_[i].size() >= 2 && ready_[i][1] == want) {
        *answer = ready_[i];
        ready_.erase(ready_.begin() + static_cast<long>(i));
        return true;
      }
    }
    if (!ReadSome(Left(end)) && Left(end) == 0) return false;
  }
}

// A payload already queued makes this false at once; one that arrives stays queued for Receive.
bool SimClient::Quiet(int ms) {
  auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
  while (ready_.empty() && Left(end) > 0) ReadSome(Left(end));
  return ready_.empty();
}

}  // namespace nb::testing
