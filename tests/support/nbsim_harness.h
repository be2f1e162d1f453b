// Starts nbsim, the simulated telephone system, for a test and talks to its
// control socket.
//
//   nb::testing::NbSim sim;
//   std::string error;
//   ASSERT_TRUE(sim.Start({}, &error)) << error;
//   sim.MapTo(1);                                  // COM1 is the simulator
//   ASSERT_EQ(sim.Command("ring 1 0123"), "ok");
//   nb::Json state = sim.State();
//
// The pseudo-terminal and the control socket lie in a folder of their own
// inside the private world (PrivateWorld::Root()). The simulator is stopped
// by Stop() or the destructor, killed if it does not quit in time, and killed
// at the latest when the test program exits (also when it crashes: the child
// gets SIGKILL when the thread that started it ends, so start it from a
// thread that outlives it, normally the test's own).
//
// The binary is the one the build made (NBSIM_PATH compiled in); the
// environment variable NBSIM_PATH overrides it. The child inherits the
// environment, except NBCAPI_TIME_SCALE: it runs at Options::time_scale, or
// else at this process's Clock::Scale() (Clock::SetScaleForTesting included),
// so the library under test and the simulator keep the same time.
//
// Threads: one NbSim object is used from one thread at a time.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "nbcapi/common/json.h"

namespace nb::testing {

class NbSim {
 public:
  struct Options {
    std::string name;        // folder below the world's root; empty: "nbsim-<n>"
    std::string ident;       // --ident; empty: the simulator's default
    std::string msns;        // --msns; empty: the simulator's default
    std::string state_file;  // --state; empty: none
    int baud = 0;            // --baud; 0: no pacing
    int restart_ms = -1;     // --restart-ms; negative: the default
    int confirm_ms = 0;      // --confirm-ms; 0: the default (2000)
    double time_scale = 0;   // NBCAPI_TIME_SCALE for the child; 0: this process's scale
    // Also an ISDN controller for libcapi20's rcapi module on 127.0.0.1
    // (--capi-listen 127.0.0.1:0); CapiPort() gives the port it chose.
    bool capi = false;
    std::vector<std::string> extra_args;
  };

  // How long Start waits for "ready" and Command for a reply (real time).
  static constexpr int kReadyWaitMs = 10000;
  static constexpr int kReplyWaitMs = 30000;

  NbSim() = default;
  ~NbSim();  // Stop()
  NbSim(const NbSim&) = delete;
  NbSim& operator=(const NbSim&) = delete;

  // The nbsim binary used.
  static std::string BinaryPath();

  // Starts the simulator and waits for its "ready PATH" line. False with
  // *error set (the child is then gone) when it could not start.
  bool Start(const Options& options, std::string* error);

  const std::string& Dir() const { return dir_; }
  const std::string& PtyPath() const { return pty_path_; }
  const std::string& ControlPath() const { return control_path_; }
  // The CAPI controller's TCP port on 127.0.0.1 (0 unless Options::capi).
  int CapiPort() const { return capi_port_; }
  pid_t Pid() const { return pid_; }
  // True while the child has not exited.
  bool Running();

  // Maps COM<com> of the world's per-user hive to the simulator's
  // pseudo-terminal (all other COM numbers keep their dead paths).
  void MapTo(int com) const;

  // Sends one control command and returns the reply line ("ok", "error: ..."
  // or JSON). A connection failure or a missing reply gives "error: ..." too.
  std::string Command(const std::string& line);
  // The parsed `state` reply; a null value when it could not be had.
  Json State();

  // Sends quit and waits up to `wait_ms` for the child to end; kills it
  // otherwise. Returns true when it ended by itself with status 0.
  bool Stop(int wait_ms = 5000);
  // Kills the child at once (SIGKILL) and reaps it.
  void Kill();

 private:
  bool Connect(std::string* error);
  std::string CommandOnce(const std::string& line, bool* closed_without_reply);
  void CloseControl();
  bool Reap(int wait_ms, int* status);

  std::string dir_;
  std::string pty_path_;
  std::string control_path_;
  int capi_port_ = 0;
  pid_t pid_ = -1;
  int control_fd_ = -1;
  std::string pending_;  // bytes after the last reply line
};

}  // namespace nb::testing
