#include "sim/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace nb::sim {
namespace {

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::unique_ptr<Pty> Pty::Create(const std::string& link_path, std::string* error) {
  if (link_path.empty()) {
    *error = "empty pseudo-terminal path";
    return nullptr;
  }
  struct stat st {};
  if (lstat(link_path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    *error = link_path + " exists and is not a symbolic link";
    return nullptr;
  }
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(link_path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);

  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    *error = Errno("posix_openpt");
    return nullptr;
  }
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, name, sizeof name) != 0) {
    *error = Errno("pseudo-terminal set-up");
    close(master);
    return nullptr;
  }
  int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    *error = Errno(std::string("open ") + name);
    close(master);
    return nullptr;
  }
  termios tio{};
  if (tcgetattr(slave, &tio) == 0) {
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    tcsetattr(slave, TCSANOW, &tio);
  }
  int flags = fcntl(master, F_GETFL);
  fcntl(master, F_SETFL, flags | O_NONBLOCK);

  // Replace an old link atomically: a new link beside it, renamed over it.
  std::string tmp = link_path + ".new" + std::to_string(getpid());
  unlink(tmp.c_str());
  if (symlink(name, tmp.c_str()) != 0 || rename(tmp.c_str(), link_path.c_str()) != 0) {
    *error = Errno("cannot link " + link_path + " to " + name);
    unlink(tmp.c_str());
    close(slave);
    close(master);
    return nullptr;
  }
  return std::unique_ptr<Pty>(new Pty(master, slave, name, link_path));
}

Pty::Pty(int master, int slave, std::string slave_path, std::string link_path)
    : master_(master),
      slave_keep_(slave),
      slave_path_(std::move(slave_path)),
      link_path_(std::move(link_path)) {}

Pty::~Pty() {
  char target[256];
  ssize_t n = readlink(link_path_.c_str(), target, sizeof target - 1);
  if (n > 0) {
    target[n] = '\0';
    if (slave_path_ == target) unlink(link_path_.c_str());
  }
  close(slave_keep_);
  close(master_);
}

void Pty::WaitUntilTaken(int real_ms) {
  using Steady = std::chrono::steady_clock;
  auto end = Steady::now() + std::chrono::milliseconds(real_ms);
  // Written bytes reach the PC's input queue through a kernel worker and are
  // counted nowhere until then: a short pause first, then until the queue
  // (shared by every descriptor of the slave, ours included) is empty.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int queued = 0;
  while (ioctl(slave_keep_, FIONREAD, &queued) == 0 && queued > 0 && Steady::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int Pty::Read(uint8_t* buffer, size_t size, int timeout_ms, int stop_fd) {
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    int r = poll(fds, 2, timeout_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0 || (fds[1].revents & POLLIN)) return 0;
    ssize_t n = read(master_, buffer, size);
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // With our own slave descriptor open the line cannot hang up; anything
    // else is a broken pseudo-terminal. Pause so a failure is never a busy loop.
    poll(&fds[1], 1, 50);
    return 0;
  }
}

bool Pty::Write(const uint8_t* data, size_t size, int stop_fd) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(master_, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    // The PC's input queue is full: wait until it drains or we are stopped.
    pollfd fds[2] = {{master_, POLLOUT, 0}, {stop_fd, POLLIN, 0}};
    int r = poll(fds, 2, 1000);
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (fds[1].revents & POLLIN)) return false;
  }
  return true;
}

}  // namespace nb::sim
