// Run by serial_unprivileged_test under another user: opens the device named
// on the command line the way the COM link does, then tries a second opener,
// and prints what happened as "open=<result> errno=<n> second=<result>".
#include <cerrno>
#include <cstdio>

#include "nbcapi/serial/serial_port.h"

namespace {

class NoReceiver : public nb::CSerialReceiver {
 public:
  int DecodeByte(uint8_t, uint32_t*) override { return -1; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: serial_open_helper DEVICE\n");
    return 2;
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
  std::printf("open=%d errno=%d second=%d\n", opened, open_errno, second_result);
  return 0;
}
