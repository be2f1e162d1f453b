#include "nbcapi/platform/serial_device.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "nbcapi/platform/poll_wait.h"

namespace nb {
namespace {

constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

bool BaudToSpeed(uint32_t baud, speed_t* speed) {
  struct Entry {
    uint32_t baud;
    speed_t speed;
  };
  static const Entry kTable[] = {
      {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
      {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
      {230400, B230400},
  };
  for (const Entry& e : kTable) {
    if (e.baud == baud) {
      *speed = e.speed;
      return true;
    }
  }
  return false;
}

// Raw 8N1 with the chosen flow control; what the terminal reports of the rest
// (parity checking, break handling) is left as it is.
bool ApplyLineSettings(termios* t, const SerialLineSettings& s, SerialOpenResult* result) {
  speed_t speed;
  if (!BaudToSpeed(s.baud, &speed)) {
    *result = kSerialConfigRefused;
    errno = EINVAL;
    return false;
  }
  t->c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | ICRNL | ISTRIP | IXANY | IXON | IXOFF);
  t->c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t->c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t->c_cflag |= CS8 | CREAD | CLOCAL;
  switch (s.flow_control) {
    case 0:
      break;
    case 1:
      t->c_iflag |= IXON | IXOFF;
      t->c_cc[VSTART] = kXon;
      t->c_cc[VSTOP] = kXoff;
      break;
    case 2:
      t->c_cflag |= CRTSCTS;
      break;
    default:
      *result = kSerialBadFlowMode;
      errno = EINVAL;
      return false;
  }
  // Reads are non-blocking and wait in poll(); VMIN 1 makes "no data" EAGAIN
  // and a zero-byte read a real end of input.
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
  cfsetispeed(t, speed);
  cfsetospeed(t, speed);
  return true;
}

// tcsetattr succeeds when any part was taken; compare what matters.
bool SettingsTaken(const termios& want, const termios& got) {
  const tcflag_t iflags = IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP;
  const tcflag_t cflags = CSIZE | PARENB | CSTOPB | CRTSCTS | CREAD;
  const tcflag_t lflags = ICANON | ECHO | ISIG;
  return (want.c_iflag & iflags) == (got.c_iflag & iflags) &&
         (want.c_cflag & cflags) == (got.c_cflag & cflags) &&
         (want.c_lflag & lflags) == (got.c_lflag & lflags) &&
         cfgetospeed(&want) == cfgetospeed(&got) &&
         ((want.c_iflag & IXON) == 0 ||
          (got.c_cc[VSTART] == want.c_cc[VSTART] && got.c_cc[VSTOP] == want.c_cc[VSTOP]));
}

// Sets or clears modem lines; a device without them (a pseudo-terminal
// answers ENOTTY or EINVAL) is fine.
void SetModemLine(int fd, int line, bool on) {
  int bits = line;
  if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
    // Nothing to do: the line has no such wire.
  }
}

void CloseKeepingErrno(int fd) {
  int saved = errno;
  close(fd);
  errno = saved;
}

// Opens and configures the line; returns the descriptor or -1.
int OpenLine(const std::string& path, const SerialLineSettings& settings,
             SerialOpenResult* result) {
  *result = kSerialCannotOpen;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // Not shared: an advisory lock that ends with the descriptor (TIOCEXCL
  // would outlive a close on a pseudo-terminal and does not stop root).
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) errno = EBUSY;
    CloseKeepingErrno(fd);
    return -1;
  }
  // The read and write time-outs are our poll() deadlines on a non-blocking
  // descriptor (already opened so: confirm it stuck).
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    *result = kSerialNoTimeouts;
    CloseKeepingErrno(fd);
    return -1;
  }
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    *result = kSerialNoConfig;
    CloseKeepingErrno(fd);
    return -1;
  }
  termios want = t;
  if (!ApplyLineSettings(&want, settings, result)) {
    CloseKeepingErrno(fd);
    return -1;
  }
  termios got{};
  if (tcsetattr(fd, TCSANOW, &want) != 0 || tcgetattr(fd, &got) != 0 ||
      !SettingsTaken(want, got)) {
    if (errno == 0) errno = EINVAL;
    *result = kSerialConfigRefused;
    CloseKeepingErrno(fd);
    return -1;
  }
  SetModemLine(fd, TIOCM_DTR, true);
  // Without hardware handshake RTS stays low; with it the driver drives RTS.
  if (settings.flow_control != 2) SetModemLine(fd, TIOCM_RTS, false);
  // Bytes that waited in the driver before we came belong to nobody.
  tcflush(fd, TCIFLUSH);
  *result = kSerialOpened;
  errno = 0;
  return fd;
}

}  // namespace

std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& path,
                                                 const SerialLineSettings& settings,
                                                 SerialOpenResult* result) {
  int fd = OpenLine(path, settings, result);
  if (fd < 0) return nullptr;
  std::unique_ptr<SerialDevice> dev(new SerialDevice());
  dev->path_ = path;
  dev->settings_ = settings;
  MutexLock lock(&dev->mu_);
  dev->line_ = fd;
  return dev;
}

std::unique_ptr<SerialDevice> SerialDevice::OpenPipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  std::unique_ptr<SerialDevice> dev(new SerialDevice());
  dev->is_pipe_ = true;
  {
    MutexLock lock(&dev->mu_);
    dev->line_ = fds[0];
  }
  MutexLock lock(&dev->feed_mu_);
  dev->feed_ = fds[1];
  return dev;
}

bool SerialDevice::Exists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string SerialDevice::AccessGroup(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "";
  if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || st.st_gid == 0) return "";
  group entry;
  group* found = nullptr;
  std::vector<char> buf(4096);
  while (getgrgid_r(st.st_gid, &entry, buf.data(), buf.size(), &found) == ERANGE &&
         buf.size() < (1u << 20)) {
    buf.resize(buf.size() * 2);
  }
  return found != nullptr ? found->gr_name : "";
}

SerialDevice::~SerialDevice() {
  CloseFeed();
  MutexLock lock(&mu_);
  if (line_ >= 0) close(line_);
  line_ = -1;
}

SerialIo SerialDevice::Read(uint8_t* buf, size_t capacity, size_t* got, const StopSignal& stop,
                            const Deadline& deadline) {
  *got = 0;
  int fd = ReaderLine();
  if (fd < 0) return SerialIo::kLost;
  while (true) {
    pollfd p[2] = {{stop.handle(), POLLIN, 0}, {fd, POLLIN, 0}};
    int n = PollUntil(p, 2, deadline);
    if (n < 0) return SerialIo::kError;
    if (p[0].revents != 0) return SerialIo::kStopped;
    if (n == 0) return SerialIo::kTimedOut;
    if ((p[1].revents & POLLNVAL) != 0) {
      errno = EBADF;
      return SerialIo::kError;
    }
    // Take what is there before believing a hang-up: the last bytes before a
    // hang-up still count.
    ssize_t r = read(fd, buf, capacity);
    if (r > 0) {
      *got = static_cast<size_t>(r);
      return SerialIo::kOk;
    }
    if (r == 0) {
      errno = ENXIO;
      return SerialIo::kLost;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A hang-up with nothing left to read, or a spurious wake-up.
      if ((p[1].revents & (POLLHUP | POLLERR)) != 0) {
        errno = EIO;
        return SerialIo::kLost;
      }
      continue;
    }
    if (errno == EIO || errno == ENXIO || errno == ENODEV) return SerialIo::kLost;
    return SerialIo::kError;
  }
}

SerialIo SerialDevice::Write(const uint8_t* data, size_t length, size_t* written,
                             const StopSignal& stop, const Deadline& deadline) {
  *written = 0;
  if (is_pipe_) {
    errno = EBADF;
    return SerialIo::kError;
  }
  MutexLock lock(&mu_);
  if (line_ < 0) {
    errno = EIO;
    return SerialIo::kLost;
  }
  while (*written < length) {
    ssize_t w = write(line_, data + *written, length - *written);
    if (w > 0) {
      *written += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      return (errno == EIO || errno == ENXIO || errno == ENODEV) ? SerialIo::kLost
                                                                  : SerialIo::kError;
    }
    // No room: the driver's buffer is full, or the other side sent XOFF.
    pollfd p[2] = {{stop.handle(), POLLIN, 0}, {line_, POLLOUT, 0}};
    int n = PollUntil(p, 2, deadline);
    if (n < 0) return SerialIo::kError;
    if (p[0].revents != 0) return SerialIo::kStopped;
    if (n == 0) {
      errno = ETIMEDOUT;
      return SerialIo::kTimedOut;
    }
    if ((p[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
        (p[1].revents & POLLOUT) == 0) {
      errno = EIO;
      return SerialIo::kLost;
    }
  }
  return SerialIo::kOk;
}

SerialOpenResult SerialDevice::Reopen() {
  if (is_pipe_) {
    errno = EPIPE;
    return kSerialCannotOpen;
  }
  // The dead descriptor goes first: its lock would refuse the new open of
  // the same device. The writer stays out until the new one is in place.
  MutexLock lock(&mu_);
  if (line_ >= 0) close(line_);
  SerialOpenResult result;
  line_ = OpenLine(path_, settings_, &result);
  return result;
}

bool SerialDevice::Feed(const uint8_t* data, size_t length, const Deadline& deadline) {
  MutexLock lock(&feed_mu_);
  if (feed_ < 0) {
    errno = EPIPE;
    return false;
  }
  size_t done = 0;
  while (done < length) {
    ssize_t w = write(feed_, data + done, length - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) return false;
    pollfd p{feed_, POLLOUT, 0};
    int n = PollUntil(&p, 1, deadline);
    if (n <= 0) {
      if (n == 0) errno = ETIMEDOUT;
      return false;
    }
  }
  return true;
}

void SerialDevice::CloseFeed() {
  MutexLock lock(&feed_mu_);
  if (feed_ >= 0) close(feed_);
  feed_ = -1;
}

}  // namespace nb
