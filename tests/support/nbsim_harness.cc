/*
 * Runs the simulator as a child process and talks to it over a Unix socket, one line per command
 * and one per reply. Start prepares arguments and environment, forks, and reads the child's
 * standard output through a pipe until the ready line comes or the wait ends. Command connects on
 * first use and keeps bytes read beyond a reply in pending_ for the next one. Stop asks the child
 * to quit and falls back to Kill. A pid stays in the process-wide set, guarded by g_mu, from Start
 * until the child is reaped, so the exit handler can kill what is left.
 */
#include "tests/support/nbsim_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "nbcapi/platform/clock.h"
#include "tests/support/private_world.h"

extern char** environ;

#ifndef NBSIM_PATH
// execve does not search PATH, so this plain name is looked up in the current folder.
#define NBSIM_PATH "nbsim"
#endif

namespace nb::testing {
namespace {

// Children still alive, killed when the test program exits. The set is
// made before the exit handler is registered, so it outlives the handler.
std::mutex g_mu;

// Callers hold g_mu while they use the returned set.
std::set<pid_t>& Live() {
  static std::set<pid_t> live;
  return live;
}

void KillLeftovers() {
  std::lock_guard<std::mutex> lock(g_mu);
  for (pid_t pid : Live()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  Live().clear();
}

void Track(pid_t pid) {
  std::lock_guard<std::mutex> lock(g_mu);
  static bool registered = false;
  if (!registered) {
    // The bare call constructs the set. Exit runs handlers and static destructors in reverse
    // order, so this has to come before atexit.
    Live();
    std::atexit(KillLeftovers);
    registered = true;
  }
  Live().insert(pid);
}

void Untrack(pid_t pid) {
  std::lock_guard<std::mutex> lock(g_mu);
  Live().erase(pid);
}

std::atomic<int> g_counter{0};

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait forever". Fractions are cut off,
// so 0.9 ms left counts as 0.
int RemainingMs(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

NbSim::~NbSim() { Stop(); }

std::string NbSim::BinaryPath() {
  const char* env = std::getenv("NBSIM_PATH");
  // An empty variable counts as unset.
  return env != nullptr && *env != '\0' ? env : NBSIM_PATH;
}

bool NbSim::Start(const Options& options, std::string* error) {
  // A child that exited by itself still counts as started until Running, Stop or Kill has reaped
  // it.
  if (pid_ > 0) {
    *error = "already started";
    return false;
  }
  std::string name = options.name.empty() ? "nbsim-" + std::to_string(++g_counter) : options.name;
  dir_ = PrivateWorld::Dir(name);
  pty_path_ = dir_ + "/tty";
  control_path_ = dir_ + "/ctl";

  std::vector<std::string> args = {BinaryPath(), "--pty", pty_path_, "--control", control_path_};
  if (!options.ident.empty()) args.insert(args.end(), {"--ident", options.ident});
  if (!options.msns.empty()) args.insert(args.end(), {"--msns", options.msns});
  if (!options.state_file.empty()) args.insert(args.end(), {"--state", options.state_file});
  if (options.baud > 0) args.insert(args.end(), {"--baud", std::to_string(options.baud)});
  // Zero is a real value here and is passed on, unlike for the options where zero means the
  // default.
  if (options.restart_ms >= 0) {
    args.insert(args.end(), {"--restart-ms", std::to_string(options.restart_ms)});
  }
  if (options.confirm_ms > 0) {
    args.insert(args.end(), {"--confirm-ms", std::to_string(options.confirm_ms)});
  }
  if (options.capi) args.insert(args.end(), {"--capi-listen", "127.0.0.1:0"});
  args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());
  // The pointers go into the strings of args, so args must not change from here until the fork.
  // The lists are built before the fork because the child may not allocate memory.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The simulator keeps the test's time: the scale given, else the one this
  // process runs at (Clock::SetScaleForTesting included).
  double scale = options.time_scale > 0 ? options.time_scale : nb::Clock::Scale();
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    // The 18 characters include the equals sign, so a longer variable name with the same beginning
    // is kept. Dropping the inherited entry leaves the child exactly one scale.
    if (std::strncmp(*e, "NBCAPI_TIME_SCALE=", 18) == 0) continue;
    env_strings.push_back(*e);
  }
  char scale_text[64];
  std::snprintf(scale_text, sizeof scale_text, "NBCAPI_TIME_SCALE=%.9g", scale);
  env_strings.push_back(scale_text);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both ends out of any program started meanwhile. The copy dup2 makes on
  // standard output lacks the flag, so it survives the exec.
  if (pipe2(out, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    close(out[0]);
    close(out[1]);
    return false;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, its death signal will never come. The changed
    // parent pid shows this, and the child ends by itself.
    if (getppid() != parent) _exit(127);
    dup2(out[1], STDOUT_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // With the parent's write end closed, read returns 0 as soon as the child dies, instead of the
  // loop waiting out the full time.
  close(out[1]);
  pid_ = pid;
  Track(pid);

  // Wait for "ready PATH" (with CAPI: "ready PATH capi 127.0.0.1:PORT").
  capi_port_ = 0;
  std::string text;
  // Clock is the steady_clock alias here, not nb::Clock, so the limit is in real time whatever the
  // scale.
  auto end = Clock::now() + std::chrono::milliseconds(kReadyWaitMs);
  bool ready = false;
  while (!ready) {
    pollfd pfd{out[0], POLLIN, 0};
    int r = poll(&pfd, 1, RemainingMs(end));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[256];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    // The line may arrive in pieces, so text collects them until the newline is there.
    size_t nl = text.find('\n');
    if (nl != std::string::npos) {
      std::string line = text.substr(0, nl);
      std::string expected = "ready " + pty_path_;
      const std::string capi_prefix = expected + " capi 127.0.0.1:";
      if (options.capi && line.rfind(capi_prefix, 0) == 0) {
        capi_port_ = std::atoi(line.c_str() + capi_prefix.size());
        ready = capi_port_ > 0;
      } else {
        ready = !options.capi && line == expected;
      }
      // The first full line decides; a different one ends the wait at once.
      if (!ready) break;
    }
  }
  close(out[0]);
  if (!ready) {
    *error = "nbsim (" + BinaryPath() + ") did not report ready" +
             (text.empty() ? std::string() : ": \"" + text + "\"");
    Kill();
    return false;
  }
  return true;
}

// More than a query: it reaps an exited child and forgets its pid, so that no later signal goes to
// another process that got the same number.
bool NbSim::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    Untrack(pid_);
    pid_ = -1;
    return false;
  }
  return true;
}

// This rewrites the whole mapping, so a COM number mapped for another simulator before goes back
// to its dead path.
void NbSim::MapTo(int com) const { PrivateWorld::MapComPorts({{com, pty_path_}}); }

bool NbSim::Connect(std::string* error) {
  if (control_fd_ >= 0) return true;
  sockaddr_un addr{};
  // One byte must remain for the terminating zero, which the zeroed addr supplies.
  if (control_path_.size() >= sizeof addr.sun_path) {
    *error = "control socket path too long: " + control_path_;
    return false;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, control_path_.data(), control_path_.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = "cannot connect to " + control_path_ + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  control_fd_ = fd;
  // Bytes left from an old connection must not pass for a reply on the new one.
  pending_.clear();
  return true;
}

void NbSim::CloseControl() {
  if (control_fd_ >= 0) close(control_fd_);
  control_fd_ = -1;
  pending_.clear();
}

std::string NbSim::Command(const std::string& line) {
  // A connection the simulator has closed (after an over-long line, say) is
  // replaced; a command it closed on without a reply is sent once more on a
  // new connection, since the simulator always replies to what it ran.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (control_fd_ >= 0) {
      // The zero timeout asks for the present state without waiting.
      pollfd pfd{control_fd_, POLLRDHUP, 0};
      if (poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR))) CloseControl();
    }
    bool closed_without_reply = false;
    // CommandOnce has closed the socket whenever it sets the flag, so the second attempt connects
    // anew. A failed connect leaves the flag false and is not repeated.
    std::string reply = CommandOnce(line, &closed_without_reply);
    if (!closed_without_reply) return reply;
  }
  return "error: the control connection closed";
}

std::string NbSim::CommandOnce(const std::string& line, bool* closed_without_reply) {
  std::string error;
  if (pid_ <= 0) return "error: nbsim is not running";
  if (!Connect(&error)) return "error: " + error;
  std::string out = line + "\n";
  size_t done = 0;
  while (done < out.size()) {
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the test
    // program. A short send is continued from done.
    ssize_t n = send(control_fd_, out.data() + done, out.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      CloseControl();
      *closed_without_reply = true;
      return "error: cannot send to the control socket";
    }
    done += static_cast<size_t>(n);
  }
  auto end = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
  for (;;) {
    // Looks in pending_ before polling, as one recv may have brought more than a line: "ok\nab"
    // returns "ok" and keeps "ab".
    size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string reply = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return reply;
    }
    pollfd pfd{control_fd_, POLLIN, 0};
    int r = poll(&pfd, 1, RemainingMs(end));
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) {
      CloseControl();  // a late reply must not answer the next command
      return "error: no reply within " + std::to_string(kReplyWaitMs) + " ms";
    }
    char buf[4096];
    ssize_t n = r < 0 ? -1 : recv(control_fd_, buf, sizeof buf, 0);
    // Part of a reply shows that the command ran, so it must not be sent twice. An empty buffer is
    // what permits the retry. A failed poll ends here too.
    if (n <= 0) {
      *closed_without_reply = pending_.empty();
      CloseControl();
      return "error: the control connection closed";
    }
    pending_.append(buf, static_cast<size_t>(n));
  }
}

Json NbSim::State() {
  std::string reply = Command("state");
  Json state;
  std::string error;
  // Error replies are not JSON and so fail to parse; a new value is returned, not one the parser
  // may have half filled.
  if (!Json::Parse(reply, &state, &error)) return Json();
  return state;
}

// Polls, because waitpid has no timeout of its own. It checks at least once, even with a wait of
// 0.
bool NbSim::Reap(int wait_ms, int* status) {
  auto end = Clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    pid_t r = waitpid(pid_, status, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      Untrack(pid_);
      pid_ = -1;
      return r == pid_ || r > 0;
    }
    // pid_ is kept on a timeout, so that Kill can still reach the child.
    if (RemainingMs(end) == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool NbSim::Stop(int wait_ms) {
  if (pid_ <= 0) return false;
  std::string reply = Command("quit");
  CloseControl();
  int status = 0;
  // Waiting makes sense only after the simulator has accepted quit; any other reply leads straight
  // to Kill.
  if (reply == "ok" && Reap(wait_ms, &status)) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  Kill();
  return false;
}

void NbSim::Kill() {
  // Comes before the pid check because the socket may still be open after Running has reaped the
  // child.
  CloseControl();
  // This check is vital: kill with pid -1 would signal every process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  // May block without a limit, since SIGKILL cannot be caught or ignored.
  waitpid(pid_, &status, 0);
  Untrack(pid_);
  pid_ = -1;
}

}  // namespace nb::testing
