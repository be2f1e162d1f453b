// A pseudo-terminal made for one test: the test holds the master side (the
// "device"), the code under test opens the slave path.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace nb::testing {

class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      CloseMaster();
      return;
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
      CloseMaster();
      return;
    }
    slave_path_ = name;
    int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  }
  ~PtyPair() { CloseMaster(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& slave_path() const { return slave_path_; }
  int master() const { return master_; }

  // Hangs the line up for whoever holds the slave.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  bool Write(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        pollfd p{master_, POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) return false;
      }
    }
    return true;
  }

  // Reads until `count` bytes came or `real_ms` of real time passed.
  std::vector<uint8_t> Read(size_t count, int real_ms) {
    std::vector<uint8_t> out;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
    while (out.size() < count) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      end - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) break;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
      uint8_t buf[256];
      ssize_t n = read(master_, buf, std::min(sizeof buf, count - out.size()));
      if (n > 0) out.insert(out.end(), buf, buf + n);
      if (n <= 0 && (p.revents & POLLHUP) != 0) break;
    }
    return out;
  }

  // Sends XOFF (true: XON) as the device and returns once the slave's line
  // discipline has stopped (started) its output: the terminal takes input in
  // a kernel worker, so the write alone does not mean the line has stopped.
  // The master is in packet mode meanwhile, where the kernel reports the stop
  // and the start; nothing else may be on its way to the master then. False
  // when the report did not come within `real_ms`.
  bool SendFlowAndWait(bool xon, int real_ms = 5000) {
    int on = 1;
    if (ioctl(master_, TIOCPKT, &on) != 0) return false;
    uint8_t byte = xon ? 0x11 : 0x13;
    int want = xon ? TIOCPKT_START : TIOCPKT_STOP;
    bool seen = Write({byte});
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
    while (seen) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      end - std::chrono::steady_clock::now())
                      .count();
      pollfd p{master_, POLLIN | POLLPRI, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
        seen = false;
        break;
      }
      uint8_t buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0 && buf[0] != TIOCPKT_DATA && (buf[0] & want) != 0) break;
    }
    int off = 0;
    ioctl(master_, TIOCPKT, &off);
    return seen;
  }

  // The line settings the slave side has now.
  termios SlaveSettings() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }

 private:
  int master_ = -1;
  std::string slave_path_;
};

}  // namespace nb::testing
