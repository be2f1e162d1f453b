/*
 * Serves a line-based text protocol on a Unix domain socket. One acceptor thread polls the
 * listening socket and a stop pipe, and starts a thread per client; that thread collects bytes
 * into lines, passes each to the handler and writes back the reply. The mutex guards the stop
 * flag, the list of open client descriptors and the list of threads. The order is Create, Start,
 * Stop, and the destructor calls Stop itself.
 */
#include "sim/control_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace nb::sim {
namespace {

bool WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would end
    // the process. send may take only part of the data, hence the loop.
    ssize_t n = send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::unique_ptr<ControlServer> ControlServer::Create(const std::string& path, Handler handler,
                                                     std::function<void()> after_reply,
                                                     std::string* error) {
  sockaddr_un addr{};
  // The strict bound leaves one zero byte of the cleared addr behind the path as its terminator.
  if (path.empty() || path.size() >= sizeof addr.sun_path) {
    *error = "control socket path must be 1 to " + std::to_string(sizeof addr.sun_path - 1) +
             " bytes: " + path;
    return nullptr;
  }
  struct stat st {};
  // lstat looks at the path itself, so a symbolic link counts as not a socket and is left alone.
  // An existing socket file has to go because bind fails on a path that exists.
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      *error = path + " exists and is not a socket";
      return nullptr;
    }
    unlink(path.c_str());
  }
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // The result in ec is not looked at: if the directory is still absent, bind fails and reports
  // it.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    *error = path + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<ControlServer>(new ControlServer(fd, path, std::move(handler), std::move(after_reply)));
}

ControlServer::ControlServer(int fd, std::string path, Handler handler,
                             std::function<void()> after_reply)
    : listen_fd_(fd),
      path_(std::move(path)),
      handler_(std::move(handler)),
      after_reply_(std::move(after_reply)) {}

ControlServer::~ControlServer() {
  // Must come first: it joins the acceptor, which polls listen_fd_ until then.
  Stop();
  close(listen_fd_);
  unlink(path_.c_str());
}

void ControlServer::Start() {
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) return;
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// Must not be called from the handler or after_reply, since both run on client threads that are
// joined here. A repeated call returns at once.
void ControlServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return;
    stopping_ = true;
    // Wakes clients blocked in recv. Serve closes its descriptor under this same mutex, so each
    // number in the list still belongs to its client.
    for (int fd : clients_) shutdown(fd, SHUT_RDWR);
  }
  if (stop_pipe_[1] >= 0) {
    char b = 1;
    (void)!write(stop_pipe_[1], &b, 1);
  }
  // The acceptor ends first so that no thread can be added after the swap. The clients are then
  // joined without the mutex, which Serve needs to finish.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<Client> threads;
  {
    std::lock_guard<std::mutex> lock(mu_);
    threads.swap(threads_);
  }
  for (auto& c : threads) c.thread.join();
  for (int& fd : stop_pipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void ControlServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    int r = poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents & POLLIN) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mu_);
    // Catches a connection accepted just as Stop set the flag; its descriptor was not in the list
    // Stop shut down.
    if (stopping_) {
      close(fd);
      return;
    }
    // Join the threads of connections that have ended.
    for (auto it = threads_.begin(); it != threads_.end();) {
      // The flag is set after Serve has returned, so that thread no longer needs the mutex held
      // here and the join is short.
      if (it->done->load()) {
        it->thread.join();
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
    if (clients_.size() >= kMaxClients) {
      WriteAll(fd, "error: too many control connections\n");
      close(fd);
      continue;
    }
    // Listed before the thread starts; Serve can remove the entry only once this mutex is
    // released.
    clients_.push_back(fd);
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads_.push_back(Client{std::thread([this, fd, done] {
                                Serve(fd);
                                done->store(true);
                              }),
                              done});
  }
}

void ControlServer::Serve(int fd) {
  std::string pending;
  char buf[4096];
  bool open = true;
  while (open) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<size_t>(n));
    size_t nl;
    // One recv may bring several lines or part of one: after "state\nqu" the first is answered and
    // "qu" waits for more. An unfinished line is dropped when the peer closes.
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string reply = handler_(line);
      bool written = WriteAll(fd, reply + "\n");
      // Runs even if the write failed, so follow-up work does not depend on the client still being
      // there.
      if (after_reply_) after_reply_();
      if (!written) {
        open = false;
        break;
      }
    }
    if (pending.size() > kMaxLine) {
      WriteAll(fd, "error: command line longer than " + std::to_string(kMaxLine) + " bytes\n");
      break;
    }
  }
  // Removing and closing under one lock keeps Stop from shutting down a reused descriptor number.
  std::lock_guard<std::mutex> lock(mu_);
  clients_.erase(std::remove(clients_.begin(), clients_.end(), fd), clients_.end());
  close(fd);
}

}  // namespace nb::sim
