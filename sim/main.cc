// nbsim: the simulated telephone system.
//
//   nbsim --pty PATH [--control SOCKET] [--state FILE] [--ident TEXT]
//         [--msns LIST] [--baud N] [--restart-ms N] [--confirm-ms N]
//         [--capi-listen ADDR:PORT]
//   nbsim --ctl SOCKET COMMAND...
//
// The first form creates a pseudo-terminal pair, links PATH to its slave
// side, prints "ready PATH" once it listens and runs until killed (SIGTERM,
// SIGINT, SIGHUP) or told to quit. With --capi-listen it is also an ISDN
// controller for libcapi20's rcapi module on that address (port 0: a free
// one), and the line reads "ready PATH capi 127.0.0.1:PORT"; the control
// command `capi` then shows that side's counters as JSON. The second form
// sends one control command to a running simulator and prints the reply
// (exit 1 for an error reply).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/capi_server.h"
#include "sim/commands.h"
#include "sim/control_server.h"
#include "sim/device_state.h"
#include "sim/line_io.h"
#include "sim/link_switch.h"
#include "sim/protocol_engine.h"
#include "sim/pty.h"
#include "sim/state_file.h"

namespace nb::sim {
namespace {

constexpr const char* kUsage =
    "usage: nbsim --pty PATH [--control SOCKET] [--state FILE] [--ident TEXT]\n"
    "             [--msns LIST] [--baud N] [--restart-ms N] [--confirm-ms N]\n"
    "             [--capi-listen ADDR:PORT]\n"
    "       nbsim --ctl SOCKET COMMAND...\n";
constexpr const char* kDefaultMsns = "5551001,5551002,5551003";

int Usage(const std::string& why) {
  std::fprintf(stderr, "nbsim: %s\n%s", why.c_str(), kUsage);
  return 2;
}

bool ParseInt(const char* s, long lo, long hi, long* out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 10);
  if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The client form: one command, one reply.
int RunClient(int argc, char** argv) {
  if (argc < 4) return Usage("--ctl needs a socket and a command");
  std::string path = argv[2];
  std::string line;
  for (int i = 3; i < argc; ++i) {
    std::string word = argv[i];
    if (i > 3) line.push_back(' ');
    bool quote = word.empty() || word.find_first_of(" \t") != std::string::npos;
    line += quote ? "\"" + word + "\"" : word;
  }
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return Usage("socket path too long");
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::fprintf(stderr, "nbsim: cannot connect to %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  line.push_back('\n');
  if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
    std::fprintf(stderr, "nbsim: cannot send to %s\n", path.c_str());
    return 1;
  }
  std::string reply;
  char c;
  while (recv(fd, &c, 1, 0) == 1 && c != '\n') reply.push_back(c);
  close(fd);
  std::printf("%s\n", reply.c_str());
  return reply.rfind("error:", 0) == 0 || reply.empty() ? 1 : 0;
}

int Run(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--ctl") == 0) return RunClient(argc, argv);
  std::string pty_path, control_path, state_path, capi_listen, msns = kDefaultMsns;
  EngineConfig config;
  long baud = 0;
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      std::printf("%s", kUsage);
      return 0;
    }
    if (i + 1 >= argc) return Usage("missing value after " + opt);
    const char* value = argv[++i];
    long n = 0;
    if (opt == "--pty") {
      pty_path = value;
    } else if (opt == "--control") {
      control_path = value;
    } else if (opt == "--state") {
      state_path = value;
    } else if (opt == "--ident") {
      config.ident = value;
    } else if (opt == "--msns") {
      msns = value;
    } else if (opt == "--baud") {
      if (!ParseInt(value, 1, 4000000, &baud)) return Usage("--baud needs a number from 1 to 4000000");
    } else if (opt == "--capi-listen") {
      capi_listen = value;
    } else if (opt == "--restart-ms") {
      if (!ParseInt(value, 0, 3600000, &n)) return Usage("--restart-ms needs a number from 0 to 3600000");
      config.restart_ms = n;
    } else if (opt == "--confirm-ms") {
      if (!ParseInt(value, 1, 3600000, &n)) return Usage("--confirm-ms needs a number from 1 to 3600000");
      config.confirm_wait_ms = n;
    } else {
      return Usage("unknown option " + opt);
    }
  }
  if (pty_path.empty()) return Usage("--pty PATH is required");
  for (const std::string& m : SplitMsnList(msns)) {
    if (m.size() > 20) return Usage("an MSN has at most 20 characters: " + m);
  }

  // Signals are taken by a descriptor in the main loop; no thread sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  int sig_fd = signalfd(-1, &signals, SFD_CLOEXEC);
  int quit_pipe[2];
  if (sig_fd < 0 || pipe2(quit_pipe, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "nbsim: %s\n", std::strerror(errno));
    return 1;
  }

  DeviceState state;
  if (!state_path.empty()) {
    bool existed = false;
    std::string error;
    if (!LoadStateFile(state_path, &state, &existed, &error)) {
      std::fprintf(stderr, "nbsim: state file %s\n", error.c_str());
      return 2;
    }
    config.state_file = state_path;
  }

  std::string error;
  std::unique_ptr<Pty> pty = Pty::Create(pty_path, &error);
  if (!pty) {
    std::fprintf(stderr, "nbsim: %s\n", error.c_str());
    return 1;
  }
  // With CAPI the device's bytes go to whichever link the PC uses.
  ProtocolEngine* engine_for_capi = nullptr;
  std::unique_ptr<CapiServer> capi;
  std::unique_ptr<LinkSwitch> link_switch;
  Transport* transport = pty.get();
  if (!capi_listen.empty()) {
    capi = CapiServer::Create(
        capi_listen,
        [&engine_for_capi](const uint8_t* d, size_t n) { engine_for_capi->OnBytes(d, n); },
        [&engine_for_capi] { return engine_for_capi->IsRestarting(); }, &error);
    if (!capi) return Usage(error);
    link_switch = std::make_unique<LinkSwitch>(pty.get(), capi.get());
    transport = link_switch.get();
  }
  LineIo line(transport, static_cast<int>(baud));
  ProtocolEngine engine(&line, std::move(state), config);
  engine_for_capi = &engine;
  engine.SetMsns(SplitMsnList(msns));
  std::atomic<bool> quit{false};
  CommandExecutor executor(&engine, [&quit] { quit.store(true); });
  auto execute = [&executor, &capi](const std::string& l) {
    if (capi && (l == "capi" || l.rfind("capi ", 0) == 0)) {
      if (l.find_first_not_of(' ', 4) != std::string::npos) return std::string("error: usage: capi");
      return capi->Stats().Dump();
    }
    return executor.Execute(l);
  };
  std::unique_ptr<ControlServer> control;
  if (!control_path.empty()) {
    control = ControlServer::Create(
        control_path, execute,
        [&quit, &quit_pipe] {
          if (quit.load()) {
            char b = 1;
            (void)!write(quit_pipe[1], &b, 1);
          }
        },
        &error);
    if (!control) {
      std::fprintf(stderr, "nbsim: %s\n", error.c_str());
      return 1;
    }
  }
  engine.Start();
  if (!line.Start([&engine](const uint8_t* d, size_t n) { engine.OnBytes(d, n); })) {
    std::fprintf(stderr, "nbsim: cannot start the line: %s\n", std::strerror(errno));
    return 1;
  }
  if (control) control->Start();
  if (capi) capi->Start();
  if (capi) {
    std::printf("ready %s capi %s\n", pty_path.c_str(), capi->Address().c_str());
  } else {
    std::printf("ready %s\n", pty_path.c_str());
  }
  std::fflush(stdout);

  pollfd fds[2] = {{sig_fd, POLLIN, 0}, {quit_pipe[0], POLLIN, 0}};
  while (poll(fds, 2, -1) < 0 && errno == EINTR) {
  }
  // Stop CAPI (no more bytes in from there), end an XOFF, stop the line (no
  // more bytes in), then the engine (every waiting command is released),
  // then the control connections.
  if (capi) capi->Stop();
  // The PC's side gets the XON before the line hangs up.
  if (engine.EndXoff(1000)) pty->WaitUntilTaken(1000);
  line.Stop();
  engine.Stop();
  if (control) control->Stop();
  close(quit_pipe[0]);
  close(quit_pipe[1]);
  close(sig_fd);
  return 0;
}

}  // namespace
}  // namespace nb::sim

int main(int argc, char** argv) { return nb::sim::Run(argc, argv); }
