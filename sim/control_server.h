// The control socket: a Unix stream socket; each client sends command lines
// and gets one reply line per command. Several clients may be connected at
// once; each is served by a thread of its own.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nb::sim {

class ControlServer {
 public:
  // Longest command line taken; a longer one gets an error and the
  // connection is closed.
  static constexpr size_t kMaxLine = 64 * 1024;
  // Connections served at once; one more is told so and closed.
  static constexpr size_t kMaxClients = 64;

  using Handler = std::function<std::string(const std::string& line)>;

  // Binds and listens at `path` (a stale socket file there is replaced;
  // anything else is refused). Null with *error set on failure.
  // `after_reply`, when given, runs after each reply has been written.
  static std::unique_ptr<ControlServer> Create(const std::string& path, Handler handler,
                                               std::function<void()> after_reply,
                                               std::string* error);
  ~ControlServer();  // stops and removes the socket file

  void Start();
  // Stops accepting, closes every connection and joins the threads.
  void Stop();

 private:
  ControlServer(int fd, std::string path, Handler handler, std::function<void()> after_reply);
  void AcceptLoop();
  void Serve(int fd);

  const int listen_fd_;
  const std::string path_;
  const Handler handler_;
  const std::function<void()> after_reply_;
  int stop_pipe_[2] = {-1, -1};
  std::thread acceptor_;
  std::mutex mu_;
  bool stopping_ = false;
  std::vector<int> clients_;
  struct Client {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Client> threads_;
};

}  // namespace nb::sim
