// How much CPU an open, idle serial link costs: opens a link on a
// pseudo-terminal, sleeps for a few seconds and reads the process's CPU time
// and voluntary context switches (each one a wake-up of some thread) before
// and after. The reader and writer should sleep the whole time.
//
// Usage: serial_idle [seconds]   (default 3). Exit 1 when the link used more
// than 1 ms of CPU per second idle.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "nbcapi/serial/serial_port.h"

namespace {

class NoReceiver : public nb::CSerialReceiver {
 public:
  int DecodeByte(uint8_t, uint32_t*) override { return -1; }
};

struct Usage {
  double cpu_ms;
  long wakeups;
};

Usage Now() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  double ms = (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 +
              (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
  return {ms, r.ru_nvcsw};
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 3;
  if (seconds < 1) seconds = 1;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  char name[128];
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, name, sizeof name) != 0) {
    std::perror("pseudo-terminal");
    return 2;
  }
  NoReceiver receiver;
  nb::CSerialPort port(1, 19200, 1, &receiver);
  port.set_device_path(name);
  if (port.Open() != 0) {
    std::perror("open");
    return 2;
  }
  // Let both threads reach their waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Usage before = Now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  Usage after = Now();
  port.Close();
  close(master);
  double cpu = after.cpu_ms - before.cpu_ms;
  // The main thread's own sleep accounts for one voluntary switch.
  long wakeups = after.wakeups - before.wakeups - 1;
  std::printf("idle open link: %.3f ms CPU in %d s (%.4f %% of one core), %ld wake-ups\n", cpu,
              seconds, cpu / (seconds * 10.0), wakeups);
  return cpu > seconds * 1.0 ? 1 : 0;
}
