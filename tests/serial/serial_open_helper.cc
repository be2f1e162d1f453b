// Run by serial_unprivileged_test under another user: opens the device named
// on the command line the way the COM link does, then tries a second opener,
// and prints what happened as
//   "open=<result> errno=<n> second=<result> refused=<device> group=<group>"
// With a second argument the debug log goes to that file (and its lines to
// standard error).
#include <cerrno>
#include <cstdio>

#include "nbcapi/common/debug_log.h"
#include "nbcapi/serial/serial_port.h"

namespace {

class NoReceiver : public nb::CSerialReceiver {
 public:
  int DecodeByte(uint8_t, uint32_t*) override { return -1; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: serial_open_helper DEVICE [LOG]\n");
    return 2;
  }
  nb::CDebugLog log;
  if (argc == 3) {
    if (log.Open(argv[2]) != 0) return 1;
    nb::SetGlobalDebugLog(&log);
  }
  NoReceiver receiver;
  nb::CSerialPort first(1, 19200, 1, &receiver);
  first.set_device_path(argv[1]);
  errno = 0;
  int opened = first.Open();
  int open_errno = opened == 0 ? 0 : errno;
  int second_result = -1;
  if (opened == 0) {
    nb::CSerialPort second(1, 19200, 1, &receiver);
    second.set_device_path(argv[1]);
    second_result = second.Open();
    first.Close();
  }
  std::fflush(stderr);
  std::printf("open=%d errno=%d second=%d refused=%s group=%s\n", opened, open_errno,
              second_result, first.permission_refusal().device.c_str(),
              first.permission_refusal().group.c_str());
  nb::SetGlobalDebugLog(nullptr);
  return 0;
}
